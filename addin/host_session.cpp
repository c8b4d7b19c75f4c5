/*
 * Forwards the metric-units and version queries to the host view.
 */
#include "addin/host_session.h"

#include "addin/host/host_view.h"

bool HostIsMetric()
{
    return host::IsMetric();
}

int HostVersionAnswer(int hostVersion)
{
    return host::AnswerVersion(hostVersion);
}
