// The console program's commands on one database or many, and the exit status they add up to.
#pragma once

#include <vector>

#include "cli/Console.h"
#include "cli/Options.h"

namespace rm::cli {

// Exit statuses.
inline constexpr int kAllDone = 0;
inline constexpr int kNotAllDone = 1;  // something skipped, failed or stopped
inline constexpr int kUsage = 2;
inline constexpr int kNoConnection = 3;

// Runs the command on its targets and returns the exit status. Throws UsageError.
int RunCommand(const Options& options, Console& console);

}  // namespace rm::cli
