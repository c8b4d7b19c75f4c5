/*
 * Waiting bytes for PlaceHoldingOutput are kept in a temporary file that only grows: Write always
 * appends at length_, while Read may fetch any range written before. Create picks a fresh name
 * beside the target and opens it exclusively with delete-on-close, so the system removes the file
 * once its handle is closed. Every system refusal is thrown as a StreamFailure that names the
 * target.
 */
#include "outputs/spill_file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "outputs/export_phase_times.h"

namespace {

// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t kMaxTransfer = std::size_t{64} << 20;

} // namespace

Result<std::unique_ptr<SpillFile>> SpillFile::Create(const std::wstring& target)
{
    // The process id and a counter shared by all threads keep names apart within and across
    // processes. A clash with a leftover file is retried, up to 16 times.
    static std::atomic<unsigned> counter{0};
    DWORD error = ERROR_FILE_EXISTS;
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        const std::wstring name = target + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(counter++) + L".rigsmith-spill";
        UniqueHandle file(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (file) {
            return std::unique_ptr<SpillFile>(new SpillFile(target, std::move(file)));
        }
        error = ::GetLastError();
        // Any error other than a name clash is final, since trying again would only repeat it.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    return SystemFailure("make a temporary file beside", target, error);
}

void SpillFile::Fail(const char* action, std::uint32_t systemError) const
{
    throw StreamFailure(SystemFailure(action, target_ + L" (its temporary file)", systemError));
}

void SpillFile::Seek(std::uint64_t offset)
{
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(file_.Get(), position, nullptr, FILE_BEGIN)) {
        Fail("write", ::GetLastError());
    }
}

void SpillFile::Write(std::span<const std::uint8_t> bytes)
{
    const PhaseScope writing(ExportPhase::kWriting);
    // Seeking to length_ before each write keeps writes appending, even after a Read has moved the
    // file pointer.
    Seek(length_);
    while (!bytes.empty()) {
        const auto wanted = static_cast<DWORD>(std::min(kMaxTransfer, bytes.size()));
        DWORD written = 0;
        if (!::WriteFile(file_.Get(), bytes.data(), wanted, &written, nullptr)) {
            Fail("write", ::GetLastError());
        }
        // A write that reports success but takes nothing is treated as a full disk, so the loop
        // cannot spin forever.
        if (written == 0) {
            Fail("write", ERROR_DISK_FULL);
        }
        bytes = bytes.subspan(written);
        length_ += written;
    }
}

void SpillFile::Read(std::uint64_t offset, std::span<std::uint8_t> into)
{
    const PhaseScope writing(ExportPhase::kWriting);
    Seek(offset);
    while (!into.empty()) {
        const auto wanted = static_cast<DWORD>(std::min(kMaxTransfer, into.size()));
        DWORD read = 0;
        if (!::ReadFile(file_.Get(), into.data(), wanted, &read, nullptr)) {
            Fail("read", ::GetLastError());
        }
        // Reading past what was written returns zero bytes. That is reported as end of file
        // instead of looping.
        if (read == 0) {
            Fail("read", ERROR_HANDLE_EOF);
        }
        into = into.subspan(read);
    }
}
