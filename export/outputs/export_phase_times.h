#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// Where an export's time goes, for the benchmark (rigsmith export prints it
// when RIGSMITH_PHASE_TIMES is set). The phases overlap in time: the workers
// compress while the exporting thread reads, hashes and writes; what is
// counted is the exporting thread's own time in each, so that their sum is
// about the whole export and the largest one is what holds it up.
enum class ExportPhase {
    kCheck,        // the check before the export
    kReading,      // reading documents and geometry files
    kPayload,      // compressing the machine's payload (including waiting for its workers)
    kOuterArchive, // compressing the bundle around the payloads
    kSigning,      // hashing and signing
    kWriting,      // writing, flushing and moving files in place
};
inline constexpr std::size_t kExportPhaseCount = 6;

// "check", "reading", "payload", "outer archive", "signing", "writing".
std::string_view ExportPhaseName(ExportPhase phase);

// Counts the time from its making to its end to `phase`, less the time of the
// scopes opened inside it on the same thread, which count theirs to their own.
class PhaseScope {
public:
    explicit PhaseScope(ExportPhase phase) noexcept;
    ~PhaseScope();
    PhaseScope(const PhaseScope&) = delete;
    PhaseScope& operator=(const PhaseScope&) = delete;

private:
    int outer_; // the phase around this scope, or -1
};

// Seconds counted to each phase so far, by all threads, in ExportPhase order.
std::array<double, kExportPhaseCount> ExportPhaseSeconds();
