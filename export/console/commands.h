#pragma once

#include "console/console_arguments.h"

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1; // the work failed, or a file is malformed or its signature fails
inline constexpr int kExitUsage = 2;   // the command line is wrong
// rigsmith check: the check could not run to its end (for example out of
// memory), so a machine may have problems it did not find; the same code as a
// wrong command line, since either way nothing was checked completely.
inline constexpr int kExitCheckIncomplete = 2;

int RunExport(const CommandLine& line);
int RunInstall(const CommandLine& line);
int RunInspect(const CommandLine& line);
int RunUnpack(const CommandLine& line);
int RunCheck(const CommandLine& line);
int RunPicture(const CommandLine& line);
