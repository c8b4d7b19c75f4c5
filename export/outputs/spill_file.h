#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/status.h"
#include "common/unique_handle.h"
#include "format/place_holding_output.h"

// A temporary file beside `target` for the bytes of a file being made that
// wait for an earlier part of it (PlaceHoldingOutput): the system deletes it
// once it is closed, whatever becomes of the program, and keeps it in memory
// while it can.
class SpillFile final : public SpillStore {
public:
    // Fails (kSystem, with the system's reason) when the file cannot be made.
    static Result<std::unique_ptr<SpillFile>> Create(const std::wstring& target);

    // Throw StreamFailure (kSystem) when the system refuses.
    void Write(std::span<const std::uint8_t> bytes) override;
    void Read(std::uint64_t offset, std::span<std::uint8_t> into) override;

private:
    SpillFile(std::wstring target, UniqueHandle file) : target_(std::move(target)), file_(std::move(file)) {}
    void Seek(std::uint64_t offset);
    [[noreturn]] void Fail(const char* action, std::uint32_t systemError) const;

    std::wstring target_;
    UniqueHandle file_;
    std::uint64_t length_ = 0;
};
