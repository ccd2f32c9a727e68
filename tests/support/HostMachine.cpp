#include "tests/support/HostMachine.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/Platform.h"
#include "tests/support/TestFiles.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace rm::test {

namespace fs = std::filesystem;

#ifdef _WIN32

namespace {

// A procedure Wine adds to kernel32 or ntdll; nullptr on Windows itself.
template <typename Fn>
Fn WineProcedure(const wchar_t* module, const char* name) {
    const HMODULE m = GetModuleHandleW(module);
    if (m == nullptr) {
        return nullptr;
    }
    // Through void (*)(), to which any procedure's type may be cast without a warning.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

// Wine's own conversions between its Windows paths and the paths of the machine. Both return
// memory of the process heap.
using UnixFileNameFn = char*(CDECL*)(const wchar_t*);
using DosFileNameFn = wchar_t*(CDECL*)(const char*);

}  // namespace

bool UnderWine() {
    return WineProcedure<void (*)()>(L"ntdll.dll", "wine_get_version") != nullptr;
}

std::string HostPath(const std::string& path) {
    if (!UnderWine()) {
        return path;
    }
    const auto toUnix = WineProcedure<UnixFileNameFn>(L"kernel32.dll", "wine_get_unix_file_name");
    char* unixPath = toUnix != nullptr ? toUnix(platform::Widen(path).c_str()) : nullptr;
    if (unixPath == nullptr) {
        throw std::runtime_error("no path of the machine for " + path);
    }
    std::string out = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    // Wine names a drive's files through the prefix's link of the drive, PREFIX/dosdevices/c:/...,
    // which the server cannot take: Firebird reads what comes before a ':' as a host name. The
    // links of a prefix as Wine makes it: c: to PREFIX/drive_c, z: to the root.
    const std::string links = "/dosdevices/";
    const auto at = out.find(links);
    if (at != std::string::npos && out.size() >= at + links.size() + 2 &&
        out[at + links.size() + 1] == ':') {
        const char drive = static_cast<char>(std::tolower(out[at + links.size()]));
        const std::string rest = out.substr(at + links.size() + 2);
        if (drive == 'c') {
            return out.substr(0, at) + "/drive_c" + rest;
        }
        if (drive == 'z') {
            return rest.empty() ? "/" : rest;
        }
        throw std::runtime_error("drive " + std::string(1, drive) + ": of " + path +
                                 " is not one Wine makes");
    }
    return out;
}

std::string LocalPath(const std::string& hostPath) {
    if (!UnderWine()) {
        return hostPath;
    }
    const auto toDos = WineProcedure<DosFileNameFn>(L"kernel32.dll", "wine_get_dos_file_name");
    wchar_t* dosPath = toDos != nullptr ? toDos(hostPath.c_str()) : nullptr;
    if (dosPath == nullptr) {
        throw std::runtime_error("no Windows path for " + hostPath);
    }
    std::string out = platform::Narrow(dosPath);
    HeapFree(GetProcessHeap(), 0, dosPath);
    return out;
}

// Wine starts a program of the machine given by its path, but the handle it returns does not
// wait for it: the command writes its exit status into a file, renamed into place when whole,
// which this side waits for.
int RunOnHost(const std::string& shellCommand, int timeoutSeconds) {
    if (!UnderWine() || shellCommand.find('"') != std::string::npos) {
        return -1;
    }
    static std::atomic<int> counter{0};
    const fs::path folder = fs::temp_directory_path();
    const std::string name = "ratemend-host-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(counter++) + ".status";
    const fs::path status = folder / name;
    const std::string hostStatus = HostPath(rmtest::Utf8(folder)) + "/" + name;
    std::wstring line =
        platform::Widen("/bin/sh -c \"(" + shellCommand + "); echo $? >'" + hostStatus +
                        ".part' && mv '" + hostStatus + ".part' '" + hostStatus + "'\"");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        return -1;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    std::error_code ec;
    while (!fs::exists(status, ec)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int code = -1;
    std::ifstream(status) >> code;
    fs::remove(status, ec);
    return code;
}

#else

bool UnderWine() {
    return false;
}

std::string HostPath(const std::string& path) {
    return path;
}

std::string LocalPath(const std::string& hostPath) {
    return hostPath;
}

int RunOnHost(const std::string& shellCommand, int) {
    const int status = std::system(shellCommand.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

}  // namespace rm::test
