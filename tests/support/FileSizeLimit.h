// A full disk as far as this process can tell (POSIX only): every file it writes may grow only
// to a given size while the limit lives (RLIMIT_FSIZE), and a write that would go beyond fails
// instead of ending the process (SIGXFSZ ignored).
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace rm::test {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &fOld);
        fOldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = fOld;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fOldSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit fOld{};
    void (*fOldSignal)(int) = nullptr;
};

}  // namespace rm::test
