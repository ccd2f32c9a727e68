// The INI reader on a huge settings file: time and peak memory of one read of the key in the
// file's last section, against a bare loop that only reads the file piece by piece and counts
// its line ends, and against reading the whole file into memory first (as the reader once did).
// Each runs in a child process of its own, so that each peak is its own.
//   bench_ini [MiB]   (default 1024: a 1 GiB file in the system's temporary folder)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "settings/IniSettings.h"
#include "settings/IniText.h"

namespace {

namespace fs = std::filesystem;

struct Figures {
    double seconds = 0;
    long peakKiB = 0;  // the child's peak resident size
    bool ok = false;
};

// Runs fn in a child process; its time comes back through a pipe, its peak from the kernel.
Figures InChild(const std::function<bool()>& fn) {
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = fn();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (write(fds[1], &s, sizeof s) != sizeof s) {
            _exit(3);
        }
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    Figures f;
    if (read(fds[0], &f.seconds, sizeof f.seconds) != sizeof f.seconds) {
        f.seconds = -1;
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    f.peakKiB = usage.ru_maxrss;
    f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return f;
}

// Ordinary sections up to the size asked for, then the section the read looks for.
void WriteFile(const fs::path& path, std::uint64_t bytes) {
    std::string block;
    for (int i = 0; block.size() < (1u << 20); ++i) {
        block += "[Section" + std::to_string(i) +
                 "]\r\nServer=srv1\r\nDatabase=D:\\Base\\main.fdb\r\nComment=\"" +
                 std::string(40, 'x') + "\"\r\n";
    }
    std::ofstream out(path, std::ios::binary);
    for (std::uint64_t written = 0; written < bytes; written += block.size()) {
        out << block;
    }
    out << "[Connect]\r\nServer=srv-last\r\n";
}

void Print(const char* what, const Figures& f, const Figures& bare) {
    std::printf("%-34s %8.2f s  %9.1f MiB peak   x%.2f time, +%.1f MiB over the bare loop%s\n",
                what, f.seconds, f.peakKiB / 1024.0,
                bare.seconds > 0 ? f.seconds / bare.seconds : 0,
                (f.peakKiB - bare.peakKiB) / 1024.0, f.ok ? "" : "  (FAILED)");
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const fs::path dir = fs::temp_directory_path() / ("rm-bench-ini-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "huge.ini";
    WriteFile(file, mib << 20);
    std::printf("settings file: %.1f MiB, the key in its last section\n",
                fs::file_size(file) / 1048576.0);

    const Figures bare = InChild([&] {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (f == nullptr) {
            return false;
        }
        static char piece[64 * 1024];
        std::uint64_t lines = 0;
        std::size_t n;
        while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) {
            for (std::size_t i = 0; i < n; ++i) {
                lines += piece[i] == '\n';
            }
        }
        std::fclose(f);
        return lines > 0;
    });
    const Figures reader = InChild([&] {
        rm::TIniSettingsLoad settings(file.string());
        return settings.GetValue("Connect", "Server", "") == "srv-last" && settings.Error().empty();
    });
    const Figures whole = InChild([&] {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        const auto value = rm::ini::FindValue(bytes, "Connect", "Server");
        return value && *value == "srv-last";
    });

    std::printf("%-34s %8.2f s  %9.1f MiB peak\n", "bare loop (read, count lines)", bare.seconds,
                bare.peakKiB / 1024.0);
    Print("reader (TIniSettingsLoad)", reader, bare);
    Print("whole file in memory, then scan", whole, bare);
    fs::remove_all(dir);
    return bare.ok && reader.ok && whole.ok ? 0 : 1;
}
