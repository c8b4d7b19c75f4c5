#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/status.h"
#include "common/unique_handle.h"
#include "format/compressed_output.h"
#include "format/file_set.h"

// A file written as its bytes are made, which replaces `target` only once it
// is complete: the bytes go into a new file beside the target (gathered into
// large writes), and Commit flushes it to the disk and moves it over the
// target (as WriteFileReplacing does). Without Commit (a cancelled or failed
// export) the new file is removed when the object goes, with the folders that
// were made for it, and the target stays as it was.
class StreamedOutputFile final : public RereadableOutput {
public:
    // Makes the folders above `target` and the new file beside it; fails
    // (kSystem, with the system's reason and the path) as WriteFileReplacing does.
    static Result<std::unique_ptr<StreamedOutputFile>> Create(const std::wstring& target);
    ~StreamedOutputFile() override;

    // Throw StreamFailure (kSystem) when the system refuses.
    void Append(std::span<const std::uint8_t> bytes) override;
    void Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] std::uint64_t Length() const noexcept override { return written_ + buffer_.size(); }
    // What was appended (and overwritten) so far, from the file or the bytes not yet written to it.
    void Reread(std::uint64_t offset, std::span<std::uint8_t> into) override;

    // Flushes, closes and moves the file over the target.
    Status Commit();

    [[nodiscard]] const std::wstring& Target() const noexcept { return target_; }

private:
    StreamedOutputFile(std::wstring target, std::wstring temporary, std::wstring firstMadeFolder, UniqueHandle file);

    void Seek(std::uint64_t offset);
    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    void WriteBuffered();
    [[noreturn]] void Fail(std::uint32_t systemError, const char* action = "write") const;
    void Abandon() noexcept;

    std::wstring target_;
    std::wstring temporary_;
    std::wstring firstMadeFolder_; // the topmost folder made for the file, or empty
    UniqueHandle file_;
    Bytes buffer_;
    std::uint64_t written_ = 0; // bytes in the file, the buffer not included
    bool committed_ = false;
};
