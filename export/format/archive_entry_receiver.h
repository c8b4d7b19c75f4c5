#pragma once

#include <cstdint>
#include <span>
#include <string>

// Hears an archive's entries as they are decompressed, one after the other.
// Every method may refuse (false, with the reason in `error`), which stops reading.
class ArchiveEntryReceiver {
public:
    virtual ~ArchiveEntryReceiver() = default;
    // An entry begins; its name is in order after the previous one and its data
    // is `length` bytes long, which arrive in pieces through EntryBytes.
    virtual bool BeginEntry(const std::string& name, std::uint64_t length, std::string& error) = 0;
    virtual bool EntryBytes(std::span<const std::uint8_t> bytes, std::string& error) = 0;
    virtual bool EndEntry(std::string& error) = 0;
};
