/*
 * Formats a machine problem as one line for the user, leaving out the subject and colon when the
 * subject is empty.
 */
#include "machine_preflight.h"

std::vector<MachineProblem> CheckMachineForExport(const std::wstring& /*documentPath*/,
                                                  const std::wstring& /*postPath*/)
{
    return {};
}

std::string DescribeProblem(const MachineProblem& problem)
{
    return problem.subject.empty() ? problem.reason : problem.subject + ": " + problem.reason;
}
