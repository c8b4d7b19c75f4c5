/*
 * Runs the whole export across processes. The distributed generic machines are copied into
 * scratch, and TEMP, TMP and APPDATA are pointed into it. A script makes the scripted editor
 * inside the wrapper program export one machine document and then close. The test fills the
 * wrapper's export dialog through its window, presses OK, and expects the success message and a
 * zero exit code. The bundle is then checked twice: by the command-line tool's inspect command,
 * and by opening its signed entries here.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/text_encoding.h"
#include "framewright_environment.h"
#include "machine/json_document.h"
#include "resources/wrapper_resource.h"
#include "tests/export/export_test_support.h"
#include "tests/support/build_tree.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/window_driver.h"

namespace {

namespace fs = std::filesystem;

// The GUID compared against the exported one below; the export must not keep it.
constexpr char kOriginalGuid[] = "EC474930-B25B-4256-915A-CA0C0A97CC7F";

// The editor (scripted) exports a generic machine; the user fills the export
// dialog of the editor host program and presses OK.
TEST(ExportEndToEnd, EditorExportBecomesAVerifiedBundleWithTheDialogsGuid)
{
    ScratchFolder scratch;
    const fs::path machines = scratch.MakeFolder(L"Machines");
    // A recursive copy, so each machine's part files come along with its document.
    fs::copy(DistFile("Generic Machines"), machines, fs::copy_options::recursive);
    const fs::path document = machines / L"Generic 3-Axis Mill.mcfg";
    const fs::path bundle = fs::path(scratch.Path()) / L"out" / L"Generic 3-Axis Mill.TorlaSimBundle";

    const std::wstring temp = scratch.MakeFolder(L"Temp");
    // TEMP and TMP both point into scratch, so temporary files of the child process land there
    // too.
    ScopedEnvironmentVariable tempVariable(L"TEMP", temp);
    ScopedEnvironmentVariable tmpVariable(L"TMP", temp);
    ScopedEnvironmentVariable appData(L"APPDATA", scratch.MakeFolder(L"Roaming"));
    // Each script line is a command with a tab-separated argument: export this document, then
    // close.
    const std::wstring script =
        scratch.WriteFile(L"script.txt", "export\t" + WideToUtf8(document.wstring()) + "\nclose\n");
    ScopedEnvironmentVariable scriptVariable(kFramewrightScriptVariable, script);
    ScopedEnvironmentVariable logVariable(kFramewrightLogVariable, scratch / L"calls.log");

    ChildProcess wrapper(DistFile("TorlaRigsmithWrapper.exe").wstring(), L"");
    ASSERT_TRUE(wrapper.Started());
    // Waits up to 30 seconds for a dialog titled Export that belongs to the child process.
    HWND dialog = WaitForWindow(L"Export", wrapper.Id(), 30000, L"#32770");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WindowText(::GetDlgItem(dialog, IDC_EXPORT_BUNDLE_PATH)), L"");
    const std::wstring output = bundle.wstring();
    ::SendMessageW(::GetDlgItem(dialog, IDC_EXPORT_BUNDLE_PATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(output.c_str()));
    PressButton(dialog, IDOK);
    HWND box = WaitForOwnedDialog(dialog);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), L"Success!");
    PressButton(box, IDOK);
    // Dismissing the success message lets the program finish, and it must exit with code 0.
    EXPECT_EQ(wrapper.WaitForExit(), std::optional<DWORD>(0));

    ASSERT_TRUE(fs::exists(bundle));
    // A zero exit code from inspect is what confirms the signatures.
    ChildProcess inspect(DistFile("rigsmith.exe").wstring(), L"inspect \"" + output + L"\"");
    EXPECT_EQ(inspect.WaitForExit(), std::optional<DWORD>(0)) << "rigsmith inspect verifies every signature";

    std::ifstream in(bundle, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto entries = OpenSignedFile(ToBytes(bytes));
    // Exactly two entries, the machine package and the cfg package; below, the cfg package's
    // config.json must match the machine package's copy.
    ASSERT_EQ(entries.size(), 2u);
    const auto payload = OpenSignedFile(ToBytes(entries.at("Generic 3-Axis Mill.TorlaSim")));
    // All four geometry files of the generic mill are packed.
    for (const char* geometry : {"base.stl", "column.stl", "vise.stl", "spindle.stl"}) {
        EXPECT_EQ(payload.count(geometry), 1u) << geometry;
    }
    const auto definition = ParseJsonDocument(ToBytes(payload.at("config.json")));
    ASSERT_TRUE(definition);
    const std::string guid = (*definition)["MachineDefinition"]["Header"]["GUID"].asString();
    // 36 characters, the hyphenated GUID form.
    EXPECT_EQ(guid.size(), 36u);
    EXPECT_NE(guid, kOriginalGuid) << "the export's own GUID replaces the document's";
    EXPECT_EQ(OpenSignedFile(ToBytes(entries.at("Generic 3-Axis Mill.TorlaSimCfg"))).at("config.json"),
              payload.at("config.json"));
    // The geometry assigned in the machine's user configuration is merged in.
    EXPECT_NE(payload.at("config.json").find("vise.stl"), std::string::npos);
}

} // namespace
