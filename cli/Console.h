// The console program's side of the terminal: output that threads do not interleave, the one
// question before a change, and a progress bar that redraws itself in place.
#pragma once

#include <chrono>
#include <iosfwd>
#include <mutex>
#include <string>

namespace rm::cli {

class Console {
  public:
    Console(std::ostream& out, std::ostream& err);
    // Whole texts, each written at once (a line end is the caller's).
    void Out(const std::string& text);
    void Err(const std::string& text);
    // Standard input is a terminal: a question can be asked.
    bool CanAsk() const;
    // Standard error is a terminal: a progress bar can redraw itself.
    bool ShowsProgress() const;
    // Asks on standard error and reads the answer: true for "да" ("д", "yes", "y").
    bool Ask(const std::string& question);
    // Something written to standard output did not get there (a full disk, a closed pipe).
    bool OutFailed() const { return fOutFailed; }

  private:
    std::ostream& fOut;
    std::ostream& fErr;
    std::mutex fLock;
    bool fOutFailed = false;
};

// "[#####     ]  45% 450/1000" on standard error, redrawn when the figure changes and at most
// ten times a second.
class ProgressBar {
  public:
    ProgressBar(Console& console, int total);
    void Show(int position);
    void Finish();

  private:
    Console& fConsole;
    int fTotal;
    int fShownPercent = -1;
    bool fShown = false;
    std::chrono::steady_clock::time_point fLast{};
};

}  // namespace rm::cli
