// rigsmith inspect: a signed file as a tree, checked down into its payloads.
#include <cryptopp/rsa.h>

#include <string>

#include "common/text_encoding.h"
#include "console/command_support.h"
#include "console/commands.h"
#include "console/console_output.h"
#include "format/signed_file_inspection.h"
#include "format/signing_key.h"

int RunInspect(const CommandLine& line)
{
    if (!CheckCommandLine(line, 1, {}, {})) {
        return kExitUsage;
    }
    const std::wstring path = FullPath(line.arguments[0]);
    Bytes bytes;
    if (!ReadInputFile(path, bytes)) {
        return kExitFailure;
    }
    CryptoPP::RSAFunction publicKey;
    if (!LoadVerificationKey(publicKey)) {
        ReportError(L"this build's key cannot be loaded");
        return kExitFailure;
    }
    WriteToStandardOutput(path + L": " + std::to_wstring(bytes.size()) + L" bytes\n");
    const InspectionResult result =
        InspectSignedFile(bytes, publicKey, [](int depth, const std::string& text, bool) {
            WriteToStandardOutput(std::wstring(static_cast<size_t>(depth) * 2, L' ') + Utf8ToWide(text) + L"\n");
        }, 1);
    // Any problem fails the command, and the summary goes to standard error while the tree stays
    // on standard output. The count of signed payloads nested too deep to check is added only when
    // it is nonzero.
    if (result.problems > 0) {
        std::wstring summary = path + L": " + std::to_wstring(result.problems) +
                               (result.problems == 1 ? L" problem" : L" problems") + L" found";
        if (result.unchecked > 0) {
            summary += L", among them " + std::to_wstring(result.unchecked) +
                       (result.unchecked == 1 ? L" signed payload" : L" signed payloads") +
                       L" nested too deep to be checked";
        }
        ReportError(summary);
        return kExitFailure;
    }
    // Success is reported only when no problem was found, and it gives the number of verified
    // signatures in singular or plural wording.
    WriteToStandardOutput(L"OK: well formed, " + std::to_wstring(result.signatures) +
                          (result.signatures == 1 ? L" signature" : L" signatures") + L" verified\n");
    return kExitSuccess;
}
