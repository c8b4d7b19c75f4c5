/*
 * Process-wide state, created on first use with the default pipe name.
 */
#include "wrapper/program_state.h"

#include "common/geometry_pipe_protocol.h"

ProgramState& Program()
{
    static ProgramState state{nullptr, kDefaultPipeName};
    return state;
}
