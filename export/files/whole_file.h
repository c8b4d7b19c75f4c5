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

// Reads a file whole into `bytes` (left empty unless the result is kWholeFileRead).
int ReadWholeFile(const std::wstring& path, Bytes& bytes);

// ReadWholeFile, also saying why when the result is not kWholeFileRead: the
// system's own text for a file that could not be opened or read, otherwise
// what the result means ("the file is empty"). `why` is left alone on success.
int ReadWholeFile(const std::wstring& path, Bytes& bytes, std::string& why);

// The largest piece ReadFileInPieces hands on.
inline constexpr std::size_t kFilePieceSize = std::size_t{1} << 20;

// Reads a file from start to end without holding it: `begin` receives its size
// first, then `consume` its bytes in order, in pieces of at most 1 MiB; either
// may answer false to stop reading early (still kWholeFileRead). Results as
// for ReadWholeFile, except that no size is too large and an empty file gives
// kWholeFileEmpty after `begin(0)`.
int ReadFileInPieces(const std::wstring& path, const std::function<bool(std::uint64_t size)>& begin,
                     const std::function<bool(std::span<const std::uint8_t> piece)>& consume);

// Why a read gave `result` (not kWholeFileRead): the system's own text for
// `systemError` (LastSystemError right after the read) when the file could not
// be opened or read and the system said why, otherwise what the result means
// ("the file cannot be opened", "it is empty", ...).
std::string WhyNotRead(int result, std::uint32_t systemError);

// True when the path names a file that can be opened for reading (a folder is not one).
bool IsReadableFile(const std::wstring& path);

// "cannot read <path>: <why>", in UTF-8, for a result other than kWholeFileRead.
std::string DescribeReadFailure(int result, const std::wstring& path);
