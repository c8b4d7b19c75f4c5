/*
 * Starts the built wrapper program as a child process and checks how it drives the editor library.
 * The library follows a script and writes a call log, and the test reads that log to see the
 * calls, options and geometry answers. A GeometryChannelServer with a RecordingPicker receives the
 * announced work folder and returns STL paths over the pipe. The fixture points TEMP, TMP,
 * APPDATA, the script and the log into one scratch folder, so work and machine folders can be
 * checked on disk after each run. Parameterised suites cover an unreachable pipe and a missing or
 * incomplete editor library, where the wrapper shows a message box that the test reads and
 * dismisses.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "addin/geometry_channel_server.h"
#include "common/path_probe.h"
#include "common/text_encoding.h"
#include "framewright_environment.h"
#include "framewright_log_format.h"
#include "tests/support/build_tree.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scratch_registry_key.h"
#include "tests/support/window_driver.h"

namespace {

namespace fs = std::filesystem;

// Answers geometry requests with a fixed list and keeps the folder messages;
// like the add-in, it can leave a generated file in the announced folder.
class RecordingPicker : public GeometryPicker {
public:
    explicit RecordingPicker(std::wstring answer, bool writesIntoFolder = false)
        : answer_(std::move(answer)), writesIntoFolder_(writesIntoFolder)
    {
    }
    // Takes a copy of the announced folders first, so the file is written into the most recently
    // announced folder, as it stood when the request came in.
    Result<std::wstring> RequestStlPaths() override
    {
        const auto folders = Folders();
        // Nothing is written when no folder was announced, so the answer alone must then stand for
        // the geometry.
        if (writesIntoFolder_ && !folders.empty()) {
            std::ofstream(fs::path(folders.back()) / L"Base.stl") << "generated";
        }
        return answer_;
    }
    // Every announcement is kept in order, duplicates included, so a test can check that exactly
    // one folder was announced.
    void SetOutputDirectory(const std::wstring& directory) override
    {
        std::lock_guard lock(mutex_);
        folders_.push_back(directory);
    }
    void Shutdown() override {}
    // Returns a copy taken under the lock, so the caller can hold it while further announcements
    // arrive.
    std::vector<std::wstring> Folders() const
    {
        std::lock_guard lock(mutex_);
        return folders_;
    }

private:
    std::wstring answer_;
    bool writesIntoFolder_;
    // Every read and write of folders_ holds this lock; mutable lets the const Folders take it.
    mutable std::mutex mutex_;
    std::vector<std::wstring> folders_;
};

// A file that cannot be opened gives an empty string, which the log parser then sees as a log with
// no records.
std::string ReadFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs the editor host program with the scripted stand-in editor, with its
// temporary folder, APPDATA, script and log inside a scratch folder.
class WrapperProcessTest : public testing::Test {
protected:
    // Members are initialised in declaration order: scratch_ must exist before the folders and
    // paths made from it, and those before the variables that name them.
    ScratchFolder scratch_;
    std::wstring temp_ = scratch_.MakeFolder(L"Temp");
    std::wstring appData_ = scratch_.MakeFolder(L"Roaming");
    std::wstring script_ = scratch_ / L"script.txt";
    std::wstring log_ = scratch_ / L"calls.log";
    // These set the variables in the test process, so the child started afterwards runs with its
    // temporary files, APPDATA, script and log inside the scratch folder.
    ScopedEnvironmentVariable tempVariable_{L"TEMP", temp_};
    ScopedEnvironmentVariable tmpVariable_{L"TMP", temp_};
    ScopedEnvironmentVariable appDataVariable_{L"APPDATA", appData_};
    ScopedEnvironmentVariable scriptVariable_{kFramewrightScriptVariable, script_};
    ScopedEnvironmentVariable logVariable_{kFramewrightLogVariable, log_};

    void WriteScript(const std::string& lines) const { scratch_.WriteFile(L"script.txt", lines); }
    // Parsed afresh on each call, so it should be read only after the child has ended.
    std::vector<FramewrightLogRecord> Log() const { return ParseFramewrightLog(ReadFileBytes(log_)); }

    static std::wstring Wrapper() { return DistFile("TorlaRigsmithWrapper.exe").wstring(); }

    // Runs the program to its end; fails the test when it does not end or ends badly.
    void Run(const std::wstring& program, const std::wstring& arguments) const
    {
        // A failed ASSERT here returns from Run only, not from the test, so the caller goes on to
        // read the log and reports its own failures too.
        ChildProcess wrapper(program, arguments);
        ASSERT_TRUE(wrapper.Started());
        EXPECT_EQ(wrapper.WaitForExit(), std::optional<DWORD>(0));
    }

    // Returns the first record with that event, or nullptr when there is none; the pointer is into
    // log and is valid only while that vector lives.
    static const FramewrightLogRecord* Find(const std::vector<FramewrightLogRecord>& log, const std::string& event)
    {
        for (const auto& record : log) {
            if (record.event == event) {
                return &record;
            }
        }
        return nullptr;
    }
};

TEST_F(WrapperProcessTest, BindsTheEditorInOrderAndAnswersGeometryThroughThePipe)
{
    GeometryChannelServer server;
    // The answer holds a path with a non-ASCII character and a second path after ";", to show that
    // the text reaches the editor unchanged and correctly encoded.
    auto picker = std::make_shared<RecordingPicker>(L"C:\\W\\Base.stl@0x00b700;D:\\Caf\u00E9.stl");
    server.SetPicker(picker);
    WriteScript("request-geometry\nclose\n");

    // The leading token is no option and is ignored. The machine directory ends in a backslash
    // just before its closing quote, and that backslash must be kept.
    Run(Wrapper(), L"junk\\with blanks.exe --defaultUnit=1 --pipeName=\"" + Utf8ToWide(server.PipeName()) +
                       L"\" --language=\"de-DE\" --machineDirectory=\"C:\\Machines\\\"");

    const auto log = Log();
    std::vector<std::string> events;
    for (const auto& record : log) {
        events.push_back(record.event);
    }
    // The three setters must come before RunFramewright, and the geometry request arrives while
    // the editor runs, before RunFramewright returns.
    EXPECT_EQ(events, (std::vector<std::string>{"SetCreateSTLFunc", "SetExportFunc", "SetPreconfiguredMachineDirectory",
                                                "RunFramewright", "GeometryCallback", "RunFramewrightReturns"}));
    const auto* run = Find(log, "RunFramewright");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->Field("machineDirectory"), std::optional<std::string>("C:\\Machines\\"));
    // The lengths are byte counts without a terminator: "C:\Machines\" is 12 bytes and "de-DE" is
    // 5.
    EXPECT_EQ(run->Field("machineDirectoryLength"), std::optional<std::string>("12"));
    EXPECT_EQ(run->Field("language"), std::optional<std::string>("de-DE"));
    EXPECT_EQ(run->Field("languageLength"), std::optional<std::string>("5"));
    EXPECT_EQ(run->Field("defaultUnit"), std::optional<std::string>("1"));
    // The reserved arguments are passed as an empty string, a length of 0 and a null pointer.
    EXPECT_EQ(run->Field("arg3"), std::optional<std::string>(""));
    EXPECT_EQ(run->Field("arg4"), std::optional<std::string>("0"));
    EXPECT_EQ(run->Field("arg8"), std::optional<std::string>("null"));

    const auto* list = Find(log, "SetPreconfiguredMachineDirectory");
    ASSERT_NE(list, nullptr);
    // With no editor product installed, the list holds only the generic machines folder.
    EXPECT_EQ(list->Field("list"),
              std::optional<std::string>("C:\\Program Files\\Torla AS\\Torla Rigsmith for Mastercam\\Generic Machines"));

    const auto* geometry = Find(log, "GeometryCallback");
    ASSERT_NE(geometry, nullptr);
    // The é sent by the picker as a wide character reaches the editor as its two UTF-8 bytes, and
    // the whole text fits the editor's buffer.
    EXPECT_EQ(geometry->Field("text"), std::optional<std::string>("C:\\W\\Base.stl@0x00b700;D:\\Caf\xC3\xA9.stl"));
    EXPECT_EQ(geometry->Field("overrun"), std::optional<std::string>("no"));

    // The work folder was announced with its final backslash and is gone after the run.
    EXPECT_EQ(picker->Folders(), std::vector<std::wstring>{temp_ + L"\\Rigsmith\\"});
    // The folder was announced with a trailing backslash but is checked here without one; it is
    // gone either way.
    EXPECT_FALSE(PathExists(temp_ + L"\\Rigsmith"));
}

TEST_F(WrapperProcessTest, WorkFolderSkipsTakenNamesAndIsDeletedWithItsFiles)
{
    GeometryChannelServer server;
    const std::wstring workFolder = temp_ + L"\\Rigsmith2";
    // true makes the picker leave Base.stl in the announced folder, so the removal must also take
    // folders that are not empty.
    auto picker = std::make_shared<RecordingPicker>(workFolder + L"\\Base.stl@0x000000", true);
    server.SetPicker(picker);
    // Rigsmith exists as a folder and Rigsmith1 as a file: both names count as taken, so the first
    // free name is Rigsmith2.
    scratch_.MakeFolder(L"Temp\\Rigsmith");
    scratch_.WriteFile(L"Temp\\Rigsmith1", "taken");
    WriteScript("request-geometry\nclose\n");
    Run(Wrapper(), L"--pipeName=\"" + Utf8ToWide(server.PipeName()) + L"\"");
    EXPECT_EQ(picker->Folders(), std::vector<std::wstring>{workFolder + L"\\"});
    const auto log = Log();
    const auto* geometry = Find(log, "GeometryCallback");
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->Field("text"), std::optional<std::string>(WideToUtf8(workFolder) + "\\Base.stl@0x000000"));
    EXPECT_FALSE(PathExists(workFolder));
    // The older folder that was already taken is left in place.
    EXPECT_TRUE(IsExistingFolder(temp_ + L"\\Rigsmith")) << "only its own folder is removed";
}

TEST_F(WrapperProcessTest, WithoutOptionsUsesDefaultsAndTheLocalDialog)
{
    // Only the parent is made here; the wrapper itself must create the Rigsmith folder beneath it.
    scratch_.MakeFolder(L"Roaming\\Torla Pelora");
    WriteScript("request-geometry\nclose\n");
    ChildProcess wrapper(Wrapper(), L"");
    ASSERT_TRUE(wrapper.Started());
    // The default pipe name has no server: the local file dialog answers; cancel it.
    HWND dialog = WaitForWindow(L"Open", wrapper.Id(), 30000, L"#32770");
    ASSERT_NE(dialog, nullptr);
    PressButton(dialog, IDCANCEL);
    EXPECT_EQ(wrapper.WaitForExit(), std::optional<DWORD>(0));

    const auto log = Log();
    const auto* run = Find(log, "RunFramewright");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->Field("language"), std::optional<std::string>("en-US"));
    EXPECT_EQ(run->Field("defaultUnit"), std::optional<std::string>("0"));
    EXPECT_EQ(run->Field("machineDirectory"), std::optional<std::string>(WideToUtf8(appData_ + L"\\Torla Pelora\\Rigsmith\\")));
    EXPECT_TRUE(IsExistingFolder(appData_ + L"\\Torla Pelora\\Rigsmith"));
    const auto* geometry = Find(log, "GeometryCallback");
    ASSERT_NE(geometry, nullptr);
    // A cancelled dialog gives the editor an empty path list.
    EXPECT_EQ(geometry->Field("text"), std::optional<std::string>(""));
}

// Started with a pipe name that does not lead to the add-in: the user is told
// that STL files cannot be made in this session (the add-in's picker would
// otherwise write them into a folder nobody chose), and the editor runs.
struct UnannouncedFolderCase {
    const char* name;
    bool pipeExists;  // a pipe of that name that never reads, or none at all
    std::string reasonStart;
    friend void PrintTo(const UnannouncedFolderCase& c, std::ostream* os) { *os << c.name; }
};

class UnannouncedFolderTest : public WrapperProcessTest, public testing::WithParamInterface<UnannouncedFolderCase> {};

TEST_P(UnannouncedFolderTest, WarnsThatNoFilesCanBeMadeAndRunsTheEditor)
{
    // The process id makes the name unique to this test run, so it cannot meet a real pipe or a
    // pipe left by another run.
    const std::wstring name = L"\\\\.\\pipe\\RigsmithNotTheAddin" + std::to_wstring(::GetCurrentProcessId());
    // Not the add-in's pipe: it takes no message, not even into a buffer.
    const UniqueHandle foreign(GetParam().pipeExists
                                   ? ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
                                                        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0, 0,
                                                        0, nullptr)
                                   : INVALID_HANDLE_VALUE);
    // Checks that the pipe exists exactly when the case wants one, so each case tests the failure
    // it names.
    ASSERT_EQ(foreign.IsValid(), GetParam().pipeExists);
    WriteScript("close\n");
    ChildProcess wrapper(Wrapper(), L"--pipeName=\"" + name + L"\"");
    ASSERT_TRUE(wrapper.Started());
    HWND box = WaitForWindow(L"Torla Rigsmith", wrapper.Id(), 30000, L"#32770");
    ASSERT_NE(box, nullptr) << "no warning";
    // The reason ends in the system's own words where there are any.
    const std::string text = WideToUtf8(MessageBoxText(box));
    const std::string lead =
        "Torla Rigsmith could not tell Mastercam where to put the STL files it makes for the editor: " +
        GetParam().reasonStart;
    const std::string tail = ".\n\nSTL files cannot be made from Mastercam's levels or selections in this session; "
                             "existing STL files can still be chosen. Close the editor and start it again from "
                             "Mastercam to make them.";
    // Only the start and the end of the text are compared, because the system's own error wording
    // in the middle differs between machines and languages.
    EXPECT_EQ(text.rfind(lead, 0), 0u) << text;
    EXPECT_TRUE(text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
        << text;
    PressButton(box, IDOK);
    EXPECT_EQ(wrapper.WaitForExit(), std::optional<DWORD>(0));
    const auto log = Log();
    EXPECT_NE(Find(log, "RunFramewright"), nullptr) << "the editor ran";
    EXPECT_NE(Find(log, "RunFramewrightReturns"), nullptr);
    // Even with no folder announced, the wrapper leaves no work folder behind.
    EXPECT_FALSE(PathExists(temp_ + L"\\Rigsmith"));
}

// The first case expects a five-second timeout on a pipe that never reads. The second expects an
// open failure, whose reason goes on after ": " in the system's own words.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnannouncedFolderTest,
    testing::Values(UnannouncedFolderCase{"PipeThatNeverReads", true,
                                          "the add-in did not take the message on \"\\\\.\\pipe\\RigsmithNotTheAddin" +
                                              std::to_string(::GetCurrentProcessId()) + "\" within 5 seconds"},
                    UnannouncedFolderCase{"NoPipe", false,
                                          "cannot open the add-in's pipe \"\\\\.\\pipe\\RigsmithNotTheAddin" +
                                              std::to_string(::GetCurrentProcessId()) + "\": "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WrapperProcessTest, InstalledEditorProductGivesItsMachinesFirst)
{
    // A Torla Quilra release newer than any real one, registered for this user only during the test.
    const std::wstring quilraKey = L"SOFTWARE\\Torla\\Torla 2029";
    // The key is made under the current user only and is named after a release year beyond any
    // real one, so it cannot meet a real installation.
    ScratchRegistryKey registration(HKEY_CURRENT_USER, quilraKey);
    const std::wstring installation = scratch_.MakeFolder(L"Quilra");
    // The program file has to exist beneath InstallPath for the installation to be found; its
    // content is two bytes only.
    scratch_.WriteFile(L"Quilra\\TorlaQuilra\\TorlaQuilra.exe", "MZ");
    registration.SetString(L"InstallPath", installation);
    // The per-user machine folder of that release, with one machine file in it, becomes the
    // editor's machine directory.
    scratch_.WriteFile(L"Roaming\\Torla 2029\\TorlaQuilra\\MachineCfg\\Shop Mill.mcfg", "{}");
    WriteScript("close\n");

    Run(Wrapper(), L"");

    const auto log = Log();
    const auto* list = Find(log, "SetPreconfiguredMachineDirectory");
    ASSERT_NE(list, nullptr);
    // The installed product's machine folder comes before the generic machines folder, with ";"
    // between them.
    EXPECT_EQ(list->Field("list"),
              std::optional<std::string>(WideToUtf8(installation) +
                                         "\\TorlaQuilra\\MachineCfg;C:\\Program Files\\Torla AS\\Torla Rigsmith for "
                                         "Mastercam\\Generic Machines"));
    const auto* run = Find(log, "RunFramewright");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->Field("machineDirectory"),
              std::optional<std::string>(WideToUtf8(appData_ + L"\\Torla 2029\\TorlaQuilra\\MachineCfg\\")));
}

struct MissingLibraryCase {
    const char* name;
    std::string library;  // empty: none beside the program
    std::wstring message;
    friend void PrintTo(const MissingLibraryCase& c, std::ostream* os) { *os << c.name; }
};

class EditorLibraryProblemTest : public WrapperProcessTest,
                                 public testing::WithParamInterface<MissingLibraryCase> {};

TEST_P(EditorLibraryProblemTest, TellsTheUserAndEndsWithZero)
{
    // The program alone in a folder of its own, maybe with a broken library beside it.
    const fs::path folder = scratch_.MakeFolder(L"Program");
    // The program is copied without its library, so loading by name cannot find the library in the
    // build folder.
    fs::copy_file(Wrapper(), folder / L"TorlaRigsmithWrapper.exe");
    if (!GetParam().library.empty()) {
        // The copy carries the library's usual file name, so the wrapper loads this copy instead.
        fs::copy_file(BuildTreeFile(GetParam().library), folder / L"FramewrightDll.dll");
    }
    WriteScript("close\n");
    ChildProcess wrapper((folder / L"TorlaRigsmithWrapper.exe").wstring(), L"");
    ASSERT_TRUE(wrapper.Started());
    HWND box = WaitForWindow(L"Torla Rigsmith", wrapper.Id(), 30000, L"#32770");
    ASSERT_NE(box, nullptr);
    // The message box shows the failure sentence from RunEditorLibrary word for word.
    EXPECT_EQ(MessageBoxText(box), GetParam().message);
    PressButton(box, IDOK);
    EXPECT_EQ(wrapper.WaitForExit(), std::optional<DWORD>(0));
    EXPECT_FALSE(PathExists(temp_ + L"\\Rigsmith")) << "the work folder is removed all the same";
    // The log is written only by the editor library, so a missing log shows that nothing of it was
    // called.
    EXPECT_FALSE(PathExists(log_)) << "nothing of the editor ran";
}

// NoRunEntry uses a library built without the RunFramewright export, so loading works and only the
// lookup fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorLibraryProblemTest,
    testing::Values(MissingLibraryCase{"NoLibrary", "", L"Failed to load FramewrightDll.dll"},
                    MissingLibraryCase{"NoRunEntry", RIGSMITH_FRAMEWRIGHT_WITHOUT_RUN_FROM_TESTS "/FramewrightDll.dll",
                                       L"RunFramewright was not found in FramewrightDll.dll"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
