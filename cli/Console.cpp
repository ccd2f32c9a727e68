/*
 * Console writes text to its two streams under one mutex, flushing each write, and remembers once
 * the output stream has failed. Questions go to the error stream, and the answer comes from the
 * platform's line reader. ProgressBar redraws a carriage-return bar on the console's error stream,
 * limits how often it redraws, and Finish ends its line.
 */
#include "cli/Console.h"

#include <algorithm>
#include <ostream>

#include "platform/Platform.h"

namespace rm::cli {

Console::Console(std::ostream& out, std::ostream& err) : fOut(out), fErr(err) {}

void Console::Out(const std::string& text) {
    // The lock guards both streams, so texts written by parallel database workers never
    // interleave.
    const std::lock_guard<std::mutex> hold(fLock);
    fOut << text << std::flush;
    fOutFailed = fOutFailed || !fOut;
}

void Console::Err(const std::string& text) {
    const std::lock_guard<std::mutex> hold(fLock);
    fErr << text << std::flush;
}

bool Console::CanAsk() const {
    return platform::IsTerminal(0);
}

bool Console::ShowsProgress() const {
    return platform::IsTerminal(2);
}

bool Console::Ask(const std::string& question) {
    Err(question + " (да/нет): ");
    std::string answer;
    // A failed read counts as "no", and the newline ends the prompt's line.
    if (!platform::ReadAnswerLine(answer)) {
        Err("\n");
        return false;
    }
    while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\t')) {
        answer.pop_back();
    }
    for (const char* yes : {"да", "Да", "ДА", "д", "Д", "yes", "Yes", "YES", "y", "Y"}) {
        if (answer == yes) {
            return true;
        }
    }
    return false;
}

ProgressBar::ProgressBar(Console& console, int total) : fConsole(console), fTotal(total) {}

void ProgressBar::Show(int position) {
    // 100LL keeps the product from overflowing int. For example, position 3 of 8 gives 300/8 = 37
    // percent, and 37*30/100 = 11 hashes.
    const int percent = fTotal > 0 ? static_cast<int>(100LL * position / fTotal) : 100;
    const auto now = std::chrono::steady_clock::now();
    // The bar is redrawn only on a percent change after 100 ms have passed, but the final position
    // is always drawn.
    if (fShown && (percent == fShownPercent || now - fLast < std::chrono::milliseconds(100)) &&
        position != fTotal) {
        return;
    }
    constexpr int kWidth = 30;
    const int filled = percent * kWidth / 100;
    std::string bar = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                      std::string(static_cast<std::size_t>(kWidth - filled), ' ') + "] ";
    const std::string p = std::to_string(percent);
    bar += std::string(3 - std::min<std::size_t>(3, p.size()), ' ') + p + "% " +
           std::to_string(position) + "/" + std::to_string(fTotal);
    fConsole.Err(bar);
    fShown = true;
    fShownPercent = percent;
    fLast = now;
}

void ProgressBar::Finish() {
    if (fShown) {
        fConsole.Err("\n");
        fShown = false;
    }
}

}  // namespace rm::cli
