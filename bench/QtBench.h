// What the benchmarks on the Qt window add to BareLoops.h: the real window with its boxes answered,
// and the process's resident size (Linux).
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "bench/BareLoops.h"
#include "qt/EventLoop.h"
#include "qt/QtWindow.h"

namespace rm::bench {

// The real window, with every message box answered OK and plain messages dismissed at once.
class AnsweringWindow : public QtWindow {
  public:
    using QtWindow::QtWindow;
    int MessageBox(const std::string&, const std::string&, unsigned) override { return mb::IDOK; }
    void ShowMessage(const std::string&) override {}
};

// getrusage ru_maxrss
inline double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// /proc/self/statm
inline double CurrentRssMb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

}  // namespace rm::bench
