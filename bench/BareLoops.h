// What the window benchmarks measure against and drive the window logic with, on every system
// (no toolkit here; the Qt window's part is QtBench.h):
//  - bare loops straight over the client library's OO API (no layer, no goods list, no window),
//    running the very statement texts the window runs;
//  - a light window surface that keeps nothing (the window logic alone);
//  - a server, clocks and medians.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "form/Design.h"
#include "form/WindowSurface.h"

namespace Firebird {
class IAttachment;
}

namespace rm::bench {

// --- bare loops ----------------------------------------------------------------------------

// One attachment through the client library (loaded at the first use, as the layer loads it),
// with the window's login and character set. Errors throw std::runtime_error with the library's
// text.
class BareDb {
  public:
    explicit BareDb(const std::string& target);
    ~BareDb();
    BareDb(const BareDb&) = delete;
    BareDb& operator=(const BareDb&) = delete;
    Firebird::IAttachment* Attachment() const { return fAtt; }

  private:
    Firebird::IAttachment* fAtt = nullptr;
};

// A select with one integer parameter, prepared once (as the window prepares once per
// connection). Run() opens the cursor in a read committed read-only transaction started for
// the run, fetches every row into one message buffer, closes, commits, and returns the rows.
class BareFetch {
  public:
    // sql: the window's text, parameters written as :"Name"; it is turned into the same "?" text
    // the data-access layer prepares.
    BareFetch(BareDb& db, std::string sql);
    ~BareFetch();
    BareFetch(const BareFetch&) = delete;
    BareFetch& operator=(const BareFetch&) = delete;
    int Run(std::int32_t param);

  private:
    struct Impl;
    Impl* fImpl;
};

// The apply run without the window: prepares the update (three integer parameters: the new
// rate, the item, the rate the item has now), then for each item starts a write transaction,
// executes, reads how many rows it changed, and commits it fully. Returns the number of rows
// changed. With builtLayout the parameters are passed in a message layout built by the caller
// (64-bit integers, as the data-access layer does) instead of the statement's own. afterItem,
// when given, is called after each item's commit.
int BareUpdateLoop(BareDb& db, std::string sql, std::int32_t newRate, std::int32_t sourceRate,
                   const std::vector<std::int32_t>& itemIds, bool builtLayout = false,
                   const std::function<void()>& afterItem = {});

// Rows of a query with no parameters whose first column is an integer (a count, say).
std::int64_t BareScalar(BareDb& db, const std::string& sql);

// The keys of the goods of a rate in the order the goods query lists them, in which the window
// moves them, read through the data-access layer: a bare loop over them does the very same
// writes.
std::vector<std::int32_t> GoodsInListOrder(const std::string& target, std::int32_t rate);

// --- a server ------------------------------------------------------------------------------

// A Firebird server for a benchmark: the one named ("localhost/PORT"), or else the tests'
// private server (scripts/test-server.sh, run on the machine itself also from under Wine)
// started in a folder of the build for the benchmark's run and stopped when it ends.
class BenchServer {
  public:
    explicit BenchServer(const std::string& named);
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;
    const std::string& Host() const { return fHost; }
    // The target of a database file of this process (by the server's path of it).
    std::string Target(const std::string& path) const;

  private:
    std::string fHost;
    bool fStarted = false;
};

// --- clocks and memory ---------------------------------------------------------------------

inline double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Runs fn once untimed, then `runs` times timed; returns the median in milliseconds.
double MedianMs(int runs, const std::function<void()>& fn, bool warmUp = true);

// The middle value (the upper of the two middle ones for an even count); values not empty.
double Median(std::vector<double> values);

// Rounds that time a subject and its baseline side by side, the baseline first in the even
// rounds and second in the odd ones: a shared machine makes a run's time wander, and what ran
// just before changes it, so the ratio is taken round by round. Each function returns its time
// in milliseconds.
struct SideBySide {
    std::vector<double> subject;
    std::vector<double> baseline;
    std::vector<double> ratios;  // subject / baseline, round by round
};
SideBySide RunSideBySide(int rounds, const std::function<double()>& subject,
                         const std::function<double()>& baseline);

// "12.3"
std::string Fixed(double value, int decimals = 1);

// Fills a product database: three rates, 50 groups, `rateZeroGoods` goods of rate 0 (ids from 1)
// and `otherGoods` of rate 10, with names of a realistic length (Cyrillic, two bytes a letter).
std::string FillSql(int rateZeroGoods, int otherGoods);

// One figure line: "what: a N ms, b M ms, ratio R (goal G)"; with a goal "<= X", "met" or
// "NOT MET" after it.
void Line(const std::string& what, const std::string& a, double aMs, const std::string& b,
          double bMs, const char* goal);
// "met" or "NOT MET" for a figure against a goal "<= X" ("" when the goal is "-").
std::string Verdict(double value, const char* goal);

// A benchmark that does not do the work it times is no benchmark: stop with a message.
void Expect(bool ok, const std::string& what);

// --- surfaces ------------------------------------------------------------------------------

// A surface that keeps only the enabled state (the logic reads it back) and answers OK.
class LightSurface : public IWindowSurface {
  public:
    void SetEnabled(Control c, bool enabled) override { fEnabled[Index(c)] = enabled; }
    bool IsEnabled(Control c) const override { return fEnabled[Index(c)]; }
    void SetVisible(Control, bool) override {}
    void SetCaption(Control, const std::string&) override {}
    void SetLeft(Control, int) override {}
    void SetWidth(Control, int) override {}
    void SetProgressMin(int) override {}
    void SetProgressMax(int) override {}
    void SetProgressStep(int) override {}
    void SetProgressPosition(int) override {}
    void SetFocus(Control) override {}
    void SetMinHeight(int) override {}
    void SetMinWidth(int) override {}
    int MessageBox(const std::string&, const std::string&, unsigned) override { return mb::IDOK; }
    void ShowMessage(const std::string&) override {}
    void ProcessMessages(MessagePace) override {}
    bool ExecuteFileDialog(std::string&) override { return false; }
    void SetLookupItems(Control, const std::vector<std::string>&) override {}
    void SetLookupShown(Control, int) override {}
    void SetGridSource(MemTable*) override {}
    void ShowGoodsLoading(int) override {}

  private:
    static std::size_t Index(Control c) { return static_cast<std::size_t>(c); }
    bool fEnabled[design::kControlCount] = {};
};

// Makes `dir` the working directory with Net/ConnectionInfo.ini naming `dbPath` (a path or a
// server target), as the window expects at start-up; the previous working directory comes back
// on destruction.
class WorkingDir {
  public:
    WorkingDir(const std::string& dir, const std::string& dbPath);
    ~WorkingDir();
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

  private:
    std::filesystem::path fOld;
};

}  // namespace rm::bench
