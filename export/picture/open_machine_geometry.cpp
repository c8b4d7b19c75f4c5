/*
 * Picks the geometry source for a path by its ending. The three signed-file endings, compared
 * without regard to case, first load this build's verification key and then get a
 * SignedFileGeometrySource of the matching kind. Any other path is read at once as a machine
 * document's geometry list, so an unreadable document fails here instead of in Read.
 */
#include "picture/open_machine_geometry.h"

#include <cwctype>

#include "format/signing_key.h"
#include "picture/document_geometry_source.h"
#include "picture/signed_file_geometry_source.h"

namespace {

// Compares the last characters one by one after towlower; text shorter than the ending never
// matches.
bool EndsWithNoCase(std::wstring_view text, std::wstring_view ending)
{
    if (text.size() < ending.size()) {
        return false;
    }
    text = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (std::towlower(text[i]) != std::towlower(ending[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

Result<std::unique_ptr<MachineGeometrySource>> OpenMachineGeometry(const std::wstring& path)
{
    std::optional<SignedFileGeometrySource::Kind> kind;
    if (EndsWithNoCase(path, L".TorlaSimBundle")) {
        kind = SignedFileGeometrySource::Kind::kBundle;
    } else if (EndsWithNoCase(path, L".TorlaSim")) {
        kind = SignedFileGeometrySource::Kind::kMachine;
    } else if (EndsWithNoCase(path, L".TorlaSimCfg")) {
        kind = SignedFileGeometrySource::Kind::kConfiguration;
    }
    if (kind) {
        CryptoPP::RSAFunction publicKey;
        // The key is loaded on every call, and a key that cannot be loaded fails before any file
        // is opened.
        if (!LoadVerificationKey(publicKey)) {
            return Status::Failure(FailureKind::kSigning, "this build's public key cannot be loaded");
        }
        return std::unique_ptr<MachineGeometrySource>(
            std::make_unique<SignedFileGeometrySource>(path, *kind, std::move(publicKey)));
    }
    Result<MachineGeometryList> list = ReadMachineGeometryList(path);
    if (!list) {
        return list.Status();
    }
    return std::unique_ptr<MachineGeometrySource>(std::make_unique<DocumentGeometrySource>(std::move(*list)));
}
