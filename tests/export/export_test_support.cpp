/*
 * Gives the export tests a scratch folder that removes itself and is addressed with UTF-8 relative
 * paths, plus helpers that lean on Crypto++ directly. The helpers read the build's RSA public key
 * from its PEM file, open and verify a signed container, gunzip, make repeatable noise, and build
 * a gzip archive of one all-zero entry in 1 MiB pieces. OpenSignedFile reports problems through
 * GoogleTest expectations instead of throwing. A malformed container therefore fails the current
 * test and still returns whatever could be read.
 */
#include "tests/export/export_test_support.h"

#include <gtest/gtest.h>

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/gzip.h>

#include <fstream>
#include <random>
#include <sstream>

#include "format/signed_container_reader.h"

namespace {

// Test paths are written in UTF-8, whatever the system's code page.
std::filesystem::path Relative(std::string_view relative)
{
    // make_preferred turns '/' into the native separator, so "sub/b.txt" becomes sub\b.txt on
    // Windows and stays as it is elsewhere.
    return std::filesystem::path(std::u8string(relative.begin(), relative.end())).make_preferred();
}

} // namespace

PortableScratchFolder::PortableScratchFolder()
{
    std::random_device random;
    // Two random numbers in the name keep test processes running at the same time out of each
    // other's folders; create_directories throws if the folder cannot be made.
    const std::string name = "rigsmith-export-test-" + std::to_string(random()) + "-" + std::to_string(random());
    root_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(root_);
}

PortableScratchFolder::~PortableScratchFolder()
{
    // Errors are swallowed so the destructor never throws, even when something inside cannot be
    // removed.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void PortableScratchFolder::Write(std::string_view relative, std::string_view content) const
{
    const std::filesystem::path path = root_ / Relative(relative);
    // Parent folders are made first, so a nested path such as "target/a.txt" is written in one
    // call.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Checked only after the write, so a failed open and a failed write both end in this
    // exception.
    if (!out) {
        throw std::runtime_error("cannot write a test file");
    }
}

void PortableScratchFolder::Write(std::string_view relative, const Bytes& content) const
{
    Write(relative, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

std::string PortableScratchFolder::Read(std::string_view relative) const
{
    std::ifstream in(root_ / Relative(relative), std::ios::binary);
    std::ostringstream text;
    // A missing file yields an empty string rather than an error, because nothing is inserted from
    // a stream that failed to open.
    text << in.rdbuf();
    return text.str();
}

bool PortableScratchFolder::Exists(std::string_view relative) const
{
    return std::filesystem::exists(root_ / Relative(relative));
}

std::wstring PortableScratchFolder::Path(std::string_view relative) const
{
    std::filesystem::path path = root_;
    // An empty relative path, the default argument, gives the root itself.
    if (!relative.empty()) {
        path /= Relative(relative);
    }
    return path.wstring();
}

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string ToText(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

CryptoPP::RSAFunction BuildPublicKey()
{
    std::ifstream in(RIGSMITH_SIGNING_PUBLIC_KEY_PEM);
    std::string line;
    std::string base64;
    while (std::getline(in, line)) {
        // Dropping a trailing carriage return lets CRLF files decode alike; lines starting with
        // dashes are the PEM BEGIN and END markers and are skipped.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.starts_with("-----")) {
            base64 += line;
        }
    }
    if (base64.empty()) {
        throw std::runtime_error("no public key in " RIGSMITH_SIGNING_PUBLIC_KEY_PEM);
    }
    std::string der;
    CryptoPP::StringSource decode(base64, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(der)));
    CryptoPP::RSA::PublicKey key;
    CryptoPP::StringSource source(der, true);
    // Load decodes the DER bytes and throws on malformed input, ending the test with an exception.
    key.Load(source);
    return key;
}

std::map<std::string, std::string> OpenSignedFile(std::span<const std::uint8_t> container)
{
    std::map<std::string, std::string> entries;
    std::string error;
    const std::optional<SignedContainerView> view = ParseSignedContainer(container, error);
    // Expectations rather than assertions, because ASSERT macros only work in functions returning
    // void; a failed parse returns the empty map.
    EXPECT_TRUE(view) << error;
    if (!view) {
        return entries;
    }
    // A bad signature fails the test, but the entries are still extracted and returned.
    EXPECT_TRUE(VerifyContainerSignature(BuildPublicKey(), *view));
    const std::optional<ExtractedArchive> archive = ExtractFileSetArchive(view->data, error);
    EXPECT_TRUE(archive) << error;
    if (archive) {
        for (const ArchiveEntry& entry : archive->entries) {
            // Assignment into the map means a repeated name keeps the content of its last entry.
            entries[entry.name] = ToText(archive->DataOf(entry));
        }
    }
    return entries;
}

std::string Noise(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        // A linear congruential step; the top byte is taken because the low bits of such a
        // generator repeat with short periods.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

std::string Gunzip(std::span<const std::uint8_t> archive)
{
    std::string content;
    CryptoPP::StringSource source(archive.data(), archive.size(), true,
                                  new CryptoPP::Gunzip(new CryptoPP::StringSink(content)));
    return content;
}

Bytes ArchiveOfZeros(const std::string& name, std::uint32_t zeros)
{
    std::string archive;
    // The record header is built by hand in the file set layout: a 4-byte little-endian record
    // length, a 4-byte name length, the name with its zero byte, then the data.
    CryptoPP::Gzip gzip(new CryptoPP::StringSink(archive), CryptoPP::Gzip::MAX_DEFLATE_LEVEL);
    std::uint8_t header[8];
    // Counts the 8 header bytes, the name's zero byte and the data. For "bomb.stl" and 100 MiB
    // that is 9 + 8 + 104857600 = 104857617; only the low four bytes are stored.
    const std::uint64_t recordLength = 9 + name.size() + std::uint64_t{zeros};
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<std::uint8_t>(recordLength >> (8 * i));
        header[4 + i] = static_cast<std::uint8_t>(name.size() >> (8 * i));
    }
    gzip.Put(header, sizeof(header));
    gzip.Put(reinterpret_cast<const std::uint8_t*>(name.c_str()), name.size() + 1);
    // One zeroed MiB is reused for every Put, so memory stays bounded however many zeros are asked
    // for; the last piece is cut to what is left.
    const Bytes piece(1 << 20, 0);
    for (std::uint64_t left = zeros; left > 0;) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
        gzip.Put(piece.data(), size);
        left -= size;
    }
    gzip.MessageEnd();
    return ToBytes(archive);
}
