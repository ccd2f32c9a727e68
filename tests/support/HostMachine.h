// The machine the tests run on, as a test program sees it. The Windows build's tests run under
// Wine on the Linux machine that also runs the tests' private Firebird server: a file of the
// test has a Windows path (C:\..., Z:\...) for the test and a Linux path for the server, and the
// machine's own programs (the server script, kill) are started through Wine. Elsewhere the
// test, the server and the programs share one machine and one kind of path, and every function
// here is the identity or the plain call. Paths are UTF-8.
#pragma once

#include <string>

namespace rm::test {

// Whether this process is a Windows program running under Wine.
bool UnderWine();

// The machine's own path of a file or folder of this process (under Wine its Linux path; the
// folder that holds it must exist). Throws std::runtime_error when there is none.
std::string HostPath(const std::string& path);

// A path of the machine (a Linux path from the environment that ctest gives the tests) as this
// process names it (under Wine its Windows path). Throws std::runtime_error when there is none.
std::string LocalPath(const std::string& hostPath);

// Runs a command of the machine's shell (/bin/sh -c) and returns its exit status once it has
// ended; -1 when it could not be started or did not end within the timeout. Under Wine the
// command may hold no double quote (Wine splits its command line by Windows' rules).
int RunOnHost(const std::string& shellCommand, int timeoutSeconds = 180);

}  // namespace rm::test
