/*
 * Runs another program for a test with standard input from the null device and its standard output
 * and error written to run.out and run.err in its working folder, then reads both files back into
 * a ProgramRun. On Windows RunProgram does all of it through CreateProcessW. On POSIX, Spawn
 * starts the process and RunningProgram owns its id, polls for its end and kills it when
 * destroyed; RunProgram there is a RunningProgram waited on once. The output is read only after
 * the child has ended or been given up on.
 */
#include "tests/support/ChildProcess.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/Platform.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace rm::test {

namespace {

// A file that cannot be opened yields an empty string.
std::string Slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

#ifdef _WIN32

namespace {

// Wraps the widened argument in double quotes and puts a backslash before each quote inside it;
// for example a"b becomes "a\"b".
std::wstring Quoted(const std::string& arg) {
    std::wstring w = platform::Widen(arg);
    std::wstring q = L"\"";
    for (wchar_t c : w) {
        if (c == L'"') {
            q += L'\\';
        }
        q += c;
    }
    return q + L"\"";
}

// The TRUE in the security attributes makes the handle inheritable, which the child needs to take
// it as a standard handle.
HANDLE Inheritable(const std::wstring& file, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramRun RunProgram(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& dir, int timeoutSeconds) {
    ProgramRun run;
    // Both files go into dir, which is also the child's working folder; CREATE_ALWAYS empties any
    // left from an earlier run.
    const std::string outFile = dir + "\\run.out";
    const std::string errFile = dir + "\\run.err";
    HANDLE in = Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = Inheritable(platform::Widen(outFile), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = Inheritable(platform::Widen(errFile), GENERIC_WRITE, CREATE_ALWAYS);
    std::wstring line = Quoted(exe);
    for (const auto& a : args) {
        line += L" " + Quoted(a);
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    const std::wstring wdir = platform::Widen(dir);
    // Why a run has no status, for the failing test's message (under Wine a start has failed
    // now and then without any output).
    std::string runner;
    // Handle inheritance is switched on so the child receives in, out and err; CREATE_NO_WINDOW
    // keeps a console window from opening.
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       wdir.c_str(), &si, &pi)) {
        // On timeout the process is terminated with code 255, but run.status stays -1 and the
        // reason goes into runner.
        if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000) ==
            WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(pi.hProcess, &code);
            run.status = static_cast<int>(code);
        } else {
            TerminateProcess(pi.hProcess, 255);
            runner = "killed after " + std::to_string(timeoutSeconds) + " s";
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    } else {
        runner = "CreateProcessW failed, error " + std::to_string(GetLastError()) +
                 (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE
                      ? " (an output file could not be made)"
                      : "");
    }
    // These handles are closed in this process before the files are read back.
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    run.out = Slurp(outFile);
    run.err = Slurp(errFile);
    // The note is appended to the captured standard error, so a failing test shows why there is no
    // status.
    if (!runner.empty()) {
        run.err += "[test runner: " + runner + "]\n";
    }
    return run;
}

#else

int Spawn(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
          const std::vector<std::string>& env, const std::string& out, const std::string& err) {
    // argv[0] is exe itself; both arrays point into strings that outlive the posix_spawn call and
    // end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    // Descriptor 0 is opened read-only on /dev/null, so the child never reads a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!out.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    if (!err.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // An empty mask and default dispositions for the four stop signals are applied in the child,
    // so a mask or ignored signals inherited from the test never reach it.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        sigaddset(&defaults, sig);
    }
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // An empty env gives the child this process's environment; a non-empty one replaces it
    // entirely.
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, &attr, argv.data(),
                               env.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns an error number instead of setting errno; any nonzero result becomes -1.
    return rc == 0 ? pid : -1;
}

RunningProgram::RunningProgram(const std::string& exe, const std::vector<std::string>& args,
                               const std::string& dir)
    : fPid(Spawn(exe, args, dir, {}, dir + "/run.out", dir + "/run.err")),
      fOut(dir + "/run.out"),
      fErr(dir + "/run.err") {}

// A child not yet reaped by Wait is killed and then reaped, so no zombie is left.
RunningProgram::~RunningProgram() {
    if (fPid > 0) {
        kill(fPid, SIGKILL);
        waitpid(fPid, nullptr, 0);
    }
}

void RunningProgram::Signal(int sig) {
    if (fPid > 0) {
        kill(fPid, sig);
    }
}

// Polls every 20 ms with WNOHANG until the child ends or the deadline passes. An end by a signal
// gives status -1, and so does a timeout. fPid is reset only once the child is reaped, so a
// timed-out child is left for the destructor and Signal does nothing after a reap.
ProgramRun RunningProgram::Wait(int timeoutSeconds) {
    ProgramRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    while (fPid > 0) {
        if (waitpid(fPid, &status, WNOHANG) == fPid) {
            fPid = -1;
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            break;  // the destructor kills it
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.out = Slurp(fOut);
    run.err = Slurp(fErr);
    return run;
}

ProgramRun RunProgram(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& dir, int timeoutSeconds) {
    RunningProgram program(exe, args, dir);
    return program.Wait(timeoutSeconds);
}

#endif

}  // namespace rm::test
