#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/bytes.h"

// Results of ReadWholeFile.
enum WholeFileResult : int {
    kWholeFileRead = 0,        // `bytes` holds the whole file
    kWholeFileNotReadable = 1, // the file cannot be opened for reading (IsReadableFile is false)
    kWholeFileReadFailed = 2,  // opened, but its size or bytes could not be read
    kWholeFileTooLarge = 3,    // longer than 0xFFFFFFFF bytes; nothing is read
    kWholeFileEmpty = 4,       // the file has no bytes
};

// How a read ended: its code, and why in the system's words when the system
// refused. The error is taken at the call that failed, so that nothing between
// the read and its caller can change it.
struct FileReadResult {
    WholeFileResult code = kWholeFileRead;
    // GetLastError's or errno's code when opening or reading failed and the system said why; otherwise 0.
    std::uint32_t systemError = 0;
    // Opening failed because there is no file of that name to read: nothing
    // is there, a folder on the way is missing, or a folder has the name. A
    // file that is there but refused (held by another program, access denied)
    // is not absent.
    bool absent = false;

    [[nodiscard]] bool Ok() const noexcept { return code == kWholeFileRead; }
    // The system's own text when it said why, otherwise what the code means
    // ("the file cannot be opened", "it is empty", ...).
    [[nodiscard]] std::string Why() const;

    friend bool operator==(const FileReadResult& result, WholeFileResult code) noexcept { return result.code == code; }
};

// Reads a file whole into `bytes` (left empty unless the result is kWholeFileRead).
FileReadResult ReadWholeFile(const std::wstring& path, Bytes& bytes);

// The largest piece ReadFileInPieces hands on.
inline constexpr std::size_t kFilePieceSize = std::size_t{1} << 20;

// Reads a file from start to end without holding it: `begin` receives its size
// first, then `consume` its bytes in order, in pieces of at most 1 MiB; either
// may answer false to stop reading early (still kWholeFileRead). Results as
// for ReadWholeFile, except that no size is too large and an empty file gives
// kWholeFileEmpty after `begin(0)`. A file that ends before the size it had
// when it was opened gives kWholeFileReadFailed.
FileReadResult ReadFileInPieces(const std::wstring& path, const std::function<bool(std::uint64_t size)>& begin,
                                const std::function<bool(std::span<const std::uint8_t> piece)>& consume);

// True when the path names a file that can be opened for reading (a folder is not one).
bool IsReadableFile(const std::wstring& path);

// Opens the file as the readers do and closes it again, reading nothing: Ok
// when it can be read, otherwise kWholeFileNotReadable with why (and whether
// the file is simply absent).
FileReadResult ProbeFileForReading(const std::wstring& path);

// "cannot read <path>: <why>", in UTF-8, for a result other than kWholeFileRead.
std::string DescribeReadFailure(const FileReadResult& result, const std::wstring& path);
