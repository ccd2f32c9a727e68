// Another program run by a test: started in a folder of its own with standard input from nowhere
// (never a terminal) and its output gathered; on POSIX also left running to be signalled.
#pragma once

#include <string>
#include <vector>

namespace rm::test {

struct ProgramRun {
    int status = -1;  // the exit status; -1 when it did not start, did not end or was killed
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs exe with args in dir and waits for its end (killed after timeoutSeconds). Paths UTF-8.
ProgramRun RunProgram(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& dir, int timeoutSeconds = 300);

#ifndef _WIN32
// Starts exe in dir with every stop signal at its default and none held back, whatever this
// test holds; env, when given, instead of this process's environment; standard input from
// /dev/null; standard output and error into the files named (empty: this process's). Returns the
// process id, -1 when it could not be started.
int Spawn(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
          const std::vector<std::string>& env = {}, const std::string& out = "",
          const std::string& err = "");

// A program left running: its output goes to files in dir (".out", ".err").
class RunningProgram {
  public:
    RunningProgram(const std::string& exe, const std::vector<std::string>& args,
                   const std::string& dir);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    bool Started() const { return fPid > 0; }
    void Signal(int sig);
    // Waits for its end; the run's status and output as RunProgram gives them.
    ProgramRun Wait(int timeoutSeconds = 120);

  private:
    int fPid = -1;
    std::string fOut;
    std::string fErr;
};
#endif

}  // namespace rm::test
