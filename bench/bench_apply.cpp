// The apply run over 10,000 ticked goods on a real database, in four modes: through the embedded
// engine and through a server, on a database with forced writes on (as a product database is
// made) and off. In each, the whole "Применить" command of the window (both confirmations
// answered OK, the walk over the ticked rows, one update and one full commit per item, progress,
// pending messages, the reload at the end) against a bare loop of the same update text with a
// transaction started and committed for each item. Every run gets a fresh copy of the same
// database, so each does the same work. The window runs on the real Qt window (offscreen); with
// forced writes off, where the window's own cost shows most, also on a surface without Qt (also
// with the run journal), the layer's statement alone, and the bare loop with Qt's pending messages
// handled once an item (the least the window can cost). Prints each figure with its goal; fails
// only when something breaks. The console program's apply command runs beside them in every
// round, and, through the server, over four databases one after the other and four at a time.
//
// Usage: bench_apply [--mode N]... [HOST/PORT]: only the modes numbered (1 to 4, in the order
// printed); the server to go through (default: the tests' private server, started for the run).
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/QtBench.h"
#include "cli/Commands.h"
#include "form/Components.h"
#include "form/RatemendForm.h"
#include "form/Statements.h"
#include "journal/CsvJournal.h"
#include "tests/support/TestDb.h"

namespace {

using namespace rm;
using namespace rm::bench;
namespace fs = std::filesystem;

constexpr int kTicked = 10000;      // goods of rate 0, every one ticked and moved to rate 20
constexpr int kOtherGoods = 10000;  // goods of rate 10, untouched
// Rounds of a mode: with forced writes off a run takes a second or two, and the rounds' spread
// asks for many; with them on a run takes many seconds.
constexpr int kRunsOff = 15;
constexpr int kRunsOn = 7;
constexpr int kTargetRate = 20;
constexpr int kTargetEntry = 2;  // its place in the target box's list

// The server's host part ("localhost/30552") when a mode goes through a server; empty for the
// embedded engine.
std::string gServer;

std::string Target(const std::string& path) {
    return gServer.empty() ? path : gServer + ":" + path;
}

std::int64_t CountOfRate(const std::string& db, int rate) {
    BareDb bare(Target(db));
    return BareScalar(bare,
                      "select count(*) from \"dcItems\" where \"NdsID\" = " + std::to_string(rate));
}

bool ForcedWritesOn(const std::string& db) {
    BareDb bare(Target(db));
    return BareScalar(bare, "select cast(mon$forced_writes as integer) from mon$database") == 1;
}

// Processor time so far, in ms: of the calling thread, and of the whole process (the engine's own
// threads too). Beside the wall time of a run they tell a machine that runs slower for a while
// (both move with the wall time) from a run that waits (the wall time moves alone).
struct CpuTimes {
    double thread = 0;
    double process = 0;

    static CpuTimes Now() {
        const auto ms = [](clockid_t clock) {
            timespec t{};
            clock_gettime(clock, &t);
            return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
        };
        return {ms(CLOCK_THREAD_CPUTIME_ID), ms(CLOCK_PROCESS_CPUTIME_ID)};
    }
    CpuTimes Since() const {
        const CpuTimes now = Now();
        return {now.thread - thread, now.process - process};
    }
};

// The Qt window with the time spent in its per-item calls of a run added up.
class TimedWindow : public AnsweringWindow {
  public:
    using AnsweringWindow::AnsweringWindow;
    void SetProgressPosition(int value) override {
        const auto start = std::chrono::steady_clock::now();
        AnsweringWindow::SetProgressPosition(value);
        progressMs += MsSince(start);
    }
    void ProcessMessages(MessagePace aPace) override {
        const auto start = std::chrono::steady_clock::now();
        AnsweringWindow::ProcessMessages(aPace);
        messagesMs += MsSince(start);
    }
    double progressMs = 0;
    double messagesMs = 0;
};

class Bench {
  public:
    explicit Bench(test::ForcedWrites forcedWrites)
        : fDir(test::MakeTempDir("bench-apply")), fTemplate(fDir + "/template.fdb") {
        test::CreateProductDb(fTemplate, FillSql(kTicked, kOtherGoods), forcedWrites);
        fIds = GoodsInListOrder(fTemplate, 0);
        Expect(fIds.size() == static_cast<std::size_t>(kTicked), "goods of the source rate");
    }
    ~Bench() {
        std::error_code ec;
        fs::remove_all(fDir, ec);
    }
    const std::string& Template() const { return fTemplate; }

    // A fresh copy of the template database, written out before the run starts so that the
    // writing back of earlier runs' pages does not fall into the next run's time.
    std::string FreshCopy() {
        const std::string path = fDir + "/run-" + std::to_string(++fCopies) + ".fdb";
        fs::copy_file(fTemplate, path);
        ::sync();
        return path;
    }

    // thenFetch: the loop followed by one bare fetch of the goods query of the source rate, the
    // database work of the window's command (whose reload is the first reader of the run's old
    // record versions, and so collects them). handleMessages: Qt's pending messages handled after
    // each item's commit, as the window must (a cancel is seen after the item in progress), with
    // no window shown: what a run costs at the least beside the bare loop.
    double BareRun(bool builtLayout = false, bool thenFetch = false, bool handleMessages = false) {
        const std::string db = FreshCopy();
        const std::vector<std::int32_t>& ids = fIds;
        double ms = 0;
        {
            BareDb bare(Target(db));
            std::unique_ptr<BareFetch> fetch;
            if (thenFetch) {
                fetch = std::make_unique<BareFetch>(bare, sql::kListItems);
            }
            const CpuTimes cpu = CpuTimes::Now();
            const auto start = std::chrono::steady_clock::now();
            double inMessages = 0;
            const auto messages = [&inMessages] {
                const auto handled = std::chrono::steady_clock::now();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                inMessages += MsSince(handled);
            };
            Expect(BareUpdateLoop(bare, sql::kApplyNDS, kTargetRate, 0, ids, builtLayout,
                                  handleMessages ? messages : std::function<void()>{}) == kTicked,
                   "bare loop moves");
            if (fetch) {
                Expect(fetch->Run(0) == 0, "no goods of the source rate left");
            }
            ms = MsSince(start);
            lastCpu = cpu.Since();
            lastMessagesMs = inMessages;
        }
        Expect(CountOfRate(db, kTargetRate) == kTicked, "goods moved by the bare loop");
        fs::remove(db);
        return ms;
    }

    // The whole apply command; the start-up, the choice of the target rate and the ticks are
    // not timed. With the journal, in Logs under the run's working directory.
    double WindowRun(bool onQt, bool journaled = false) {
        const std::string db = FreshCopy();
        double ms = 0;
        {
            WorkingDir wd(fDir + "/wd-" + std::to_string(fCopies), Target(db));
            std::unique_ptr<TimedWindow> window;
            LightSurface light;
            if (onQt) {
                window = std::make_unique<TimedWindow>(QStringLiteral("Ratemend"));
                window->ShowCentred();
                QCoreApplication::processEvents();
            }
            IWindowSurface& surface = onQt ? static_cast<IWindowSurface&>(*window) : light;
            CsvApplyJournal journal(DefaultJournalFolders());
            TRatemendForm form(surface, "Ratemend");
            if (journaled) {
                form.SetJournal(&journal);
            }
            if (window) {
                window->SetEvents(&form);
            }
            form.FormCreate();
            Expect(form.GoodsList().RecordCount() == kTicked, "goods of the source rate");
            // The rates are listed in the order they were made: 0, 10, 20.
            form.LookupChosen(Control::cblNDSSelectTarget, kTargetEntry);
            Expect(form.Components().dsNDSSelectTarget.FieldAsInteger("NdsID") == kTargetRate,
                   "target rate");
            form.bbSelAllClick();
            QCoreApplication::processEvents();

            if (window) {
                window->progressMs = window->messagesMs = 0;
            }
            const CpuTimes cpu = CpuTimes::Now();
            const auto start = std::chrono::steady_clock::now();
            form.bApplyChangeNDSClick();
            QCoreApplication::processEvents();  // the grid's repaint after the reload
            ms = MsSince(start);
            lastCpu = cpu.Since();

            Expect(form.GoodsList().Active() && form.GoodsList().RecordCount() == 0,
                   "the reloaded list is empty");
            // The reload that ends the command, once more on its own.
            const auto reload = std::chrono::steady_clock::now();
            form.ChangeSelectedNDS();
            QCoreApplication::processEvents();
            reloads.push_back(MsSince(reload));
            if (journaled) {
                Expect(journal.TakeNotice().text.empty() && fs::file_size(journal.File()) > 0,
                       "the journal in Logs");
            }
            if (window) {
                progress.push_back(window->progressMs);
                messages.push_back(window->messagesMs);
            }
            form.FormDestroy();
            if (window) {
                window->SetEvents(nullptr);
                window->SetGridSource(nullptr);
            }
        }
        Expect(CountOfRate(db, kTargetRate) == kTicked, "goods moved by the window");
        fs::remove(db);
        return ms;
    }

    // The console program's apply command, as ratemend-cli runs it (the target from the working
    // folder's settings file, the goods list of the source rate loaded, the journal, a line an
    // item to its output), in this process: the program's own start and end are not timed.
    double ConsoleRun() {
        const std::string db = FreshCopy();
        double ms = 0;
        {
            WorkingDir wd(fDir + "/cli-" + std::to_string(fCopies), Target(db));
            std::ostringstream discard;
            cli::Console console(discard, discard);
            const auto start = std::chrono::steady_clock::now();
            Expect(cli::RunCommand(ApplyAll(), console) == cli::kAllDone, "the console's apply");
            ms = MsSince(start);
        }
        Expect(CountOfRate(db, kTargetRate) == kTicked, "goods moved by the console");
        fs::remove(db);
        return ms;
    }

    // The console program over four copies of the database listed in a file, up to `parallel`
    // at a time.
    double ConsoleManyRun(int parallel) {
        const std::string dir = fDir + "/many-" + std::to_string(++fCopies);
        fs::create_directories(dir);
        std::vector<std::string> dbs;
        std::string list;
        for (int i = 0; i < 4; ++i) {
            dbs.push_back(FreshCopy());
            list += Target(dbs.back()) + "\n";
        }
        double ms = 0;
        {
            WorkingDir wd(dir, Target(dbs[0]));
            std::ofstream(dir + "/shops.txt") << list;
            std::ostringstream discard;
            cli::Console console(discard, discard);
            cli::Options o = ApplyAll();
            o.databases = dir + "/shops.txt";
            o.parallel = parallel;
            const auto start = std::chrono::steady_clock::now();
            Expect(cli::RunCommand(o, console) == cli::kAllDone, "the console's apply on four");
            ms = MsSince(start);
        }
        for (const auto& db : dbs) {
            Expect(CountOfRate(db, kTargetRate) == kTicked, "goods moved by the console");
            fs::remove(db);
        }
        return ms;
    }

    static cli::Options ApplyAll() {
        cli::Options o;
        o.command = cli::Command::Apply;
        o.hasFrom = o.hasTo = true;
        o.from = 0;
        o.to = kTargetRate;
        o.all = true;
        o.yes = true;
        return o;
    }

    // The data-access layer's update statement alone, as the window drives it per item.
    double LayerRun() {
        const std::string db = FreshCopy();
        double ms = 0;
        {
            RatemendComponents layer;
            fb::Database& conn = layer.Database;
            conn.SetDBName(Target(db));
            conn.Open();
            fb::AutoCommitStatement& q = layer.qApplyNDS;
            const auto start = std::chrono::steady_clock::now();
            for (const std::int32_t id : fIds) {
                q.SetParamInt("NdsID", kTargetRate);
                q.SetParamInt("ItemID", id);
                q.SetParamInt("SourceNdsID", 0);
                q.ExecQuery();
            }
            ms = MsSince(start);
            conn.Close();
        }
        Expect(CountOfRate(db, kTargetRate) == kTicked, "goods moved by the layer");
        fs::remove(db);
        return ms;
    }

    CpuTimes lastCpu;             // processor time of the last bare or window run
    double lastMessagesMs = 0;    // the last bare run's time handling pending messages
    std::vector<double> reloads;  // the ending reload of each window run, timed again
    // Time of the Qt window's runs spent setting the progress bar and handling messages.
    std::vector<double> progress;
    std::vector<double> messages;

  private:
    std::string fDir;
    std::string fTemplate;
    std::vector<std::int32_t> fIds;
    int fCopies = 0;
};

// The window's per-item surface work alone on a shown window: the progress bar set twice
// (shown, range 0..N, as during a run) and pending messages handled once.
double PumpMs(bool progressShown) {
    AnsweringWindow window(QStringLiteral("Ratemend"));
    window.ShowCentred();
    window.SetVisible(Control::pbChangeProgress, progressShown);
    window.SetProgressMin(0);
    window.SetProgressMax(kTicked);
    window.SetWidth(Control::pbChangeProgress, 883);
    QCoreApplication::processEvents();
    return MedianMs(kRunsOff, [&] {
        for (int i = 0; i < kTicked; ++i) {
            window.SetProgressPosition(i + 1);
            window.SetProgressPosition(i + 1);
            window.ProcessMessages(MessagePace::EveryCall);
        }
    });
}

std::string List(const std::vector<double>& v) {
    std::string s;
    for (double x : v) {
        s += (s.empty() ? "" : ", ") + Fixed(x, x < 10 ? 2 : 1);
    }
    return s;
}

struct Mode {
    const char* name;
    bool server;
    test::ForcedWrites forcedWrites;
    const char* goal;
};

struct ModeResult {
    double bareMs = 0;
    double windowMs = 0;
    double ratio = 0;  // the median of the rounds' ratios
    double consoleMs = 0;
    double consoleRatio = 0;
    double sameWorkRatio = 0;  // window / (bare loop + one bare fetch), median of the rounds
    double threadRatio = 0;    // the same as ratio, in processor time of the running thread
    // With forced writes off: the bare loop with pending messages handled once an item, against
    // the bare loop, and the window against it (medians of the rounds).
    double messagesFloor = 0;
    double beyondFloor = 0;
};

// Round i of the kinds: in their order in even rounds, in the turned order in odd ones.
void RunRound(const std::vector<std::function<void()>>& kinds, int i) {
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        kinds[i % 2 == 0 ? k : kinds.size() - 1 - k]();
    }
}

// One mode: rounds of every kind, the order of the kinds turned round every other round
// (the engine's background work makes a run's time depend on what ran before it). The disk of a
// shared machine makes a commit's time wander by whole seconds, mostly with forced writes on; the
// ratio is therefore taken round by round, window against the bare loop of the same round, and
// its median reported.
ModeResult RunMode(const Mode& mode, const std::string& serverHost) {
    gServer = mode.server ? serverHost : "";
    const bool details = mode.forcedWrites == test::ForcedWrites::Off;
    auto start = std::chrono::steady_clock::now();
    Bench bench(mode.forcedWrites);
    Expect(ForcedWritesOn(bench.Template()) == (mode.forcedWrites == test::ForcedWrites::On),
           "forced writes of the database as asked");
    std::printf("\n== %s (database made in %s ms) ==\n", mode.name, Fixed(MsSince(start)).c_str());
    std::fflush(stdout);

    bench.BareRun();  // warm-up: the engine, the file cache
    std::vector<double> bare, bareFetch, onQt, alone, layer, built, journaled, console,
        messagesLoop;
    // Processor time of the bare loop's and the window's runs: of the thread that runs them, and
    // of the engine's other threads.
    std::vector<CpuTimes> bareCpu, onQtCpu;
    // The runs that the ratios compare stand next to each other in every round: the bare loop,
    // (with forced writes off) the bare loop with pending messages, the window, the same database
    // work; the rest after them.
    std::vector<std::function<void()>> kinds;
    kinds.push_back([&] {
        bare.push_back(bench.BareRun());
        bareCpu.push_back(bench.lastCpu);
    });
    if (details) {
        kinds.push_back([&] { messagesLoop.push_back(bench.BareRun(false, false, true)); });
    }
    kinds.push_back([&] {
        onQt.push_back(bench.WindowRun(true));
        onQtCpu.push_back(bench.lastCpu);
    });
    kinds.push_back([&] { bareFetch.push_back(bench.BareRun(false, true)); });
    kinds.push_back([&] { console.push_back(bench.ConsoleRun()); });
    if (details) {
        kinds.push_back([&] { alone.push_back(bench.WindowRun(false)); });
        kinds.push_back([&] { layer.push_back(bench.LayerRun()); });
        kinds.push_back([&] { built.push_back(bench.BareRun(true)); });
        kinds.push_back([&] { journaled.push_back(bench.WindowRun(false, true)); });
    }
    std::vector<double> ratios, sameWorkRatios, consoleRatios, threadRatios, floorRatios,
        beyondFloorRatios;
    const int runs = details ? kRunsOff : kRunsOn;
    for (int i = 0; i < runs; ++i) {
        RunRound(kinds, i);
        ratios.push_back(onQt.back() / bare.back());
        sameWorkRatios.push_back(onQt.back() / bareFetch.back());
        consoleRatios.push_back(console.back() / bare.back());
        threadRatios.push_back(onQtCpu.back().thread / bareCpu.back().thread);
        if (details) {
            floorRatios.push_back(messagesLoop.back() / bare.back());
            beyondFloorRatios.push_back(onQt.back() / messagesLoop.back());
        }
    }
    ModeResult r;
    r.bareMs = Median(bare);
    r.windowMs = Median(onQt);
    r.ratio = Median(ratios);
    r.consoleMs = Median(console);
    r.consoleRatio = Median(consoleRatios);
    std::printf(
        "apply %d ticked items: window %s ms, bare loop (start, execute, commit) %s ms "
        "(medians); ratio %s, the median of the rounds' (goal %s): %s\n",
        kTicked, Fixed(r.windowMs).c_str(), Fixed(r.bareMs).c_str(), Fixed(r.ratio, 2).c_str(),
        mode.goal, Verdict(r.ratio, mode.goal).c_str());
    const double sameWork = Median(sameWorkRatios);
    const double worst = *std::max_element(sameWorkRatios.begin(), sameWorkRatios.end());
    std::printf(
        "apply %d ticked items against the same database work (the bare loop, then one bare "
        "fetch of the goods query): window %s ms, bare %s ms; ratio %s, the median of the "
        "rounds' (goal <= 1.05): %s; highest round %s\n",
        kTicked, Fixed(r.windowMs).c_str(), Fixed(Median(bareFetch)).c_str(),
        Fixed(sameWork, 2).c_str(), Verdict(sameWork, "<= 1.05").c_str(), Fixed(worst, 2).c_str());
    std::printf("rounds, window / the same database work: %s\n", List(sameWorkRatios).c_str());
    r.sameWorkRatio = sameWork;
    if (details) {
        // What the window keeps an item, on its own: the goal's ratio cannot fall below this.
        r.messagesFloor = Median(floorRatios);
        r.beyondFloor = Median(beyondFloorRatios);
        std::printf(
            "apply %d ticked items, the bare loop with pending messages handled once an item "
            "and no window shown: %s ms; against the bare loop %s, the median of the rounds' "
            "(rounds %s); the window against it %s (rounds %s)\n",
            kTicked, Fixed(Median(messagesLoop)).c_str(), Fixed(r.messagesFloor, 2).c_str(),
            List(floorRatios).c_str(), Fixed(r.beyondFloor, 2).c_str(),
            List(beyondFloorRatios).c_str());
    }
    std::printf(
        "apply %d items through the console program: %s ms, ratio to the bare loop %s, the "
        "median of the rounds' (goal <= 1.05): %s; rounds %s\n",
        kTicked, Fixed(r.consoleMs).c_str(), Fixed(r.consoleRatio, 2).c_str(),
        Verdict(r.consoleRatio, "<= 1.05").c_str(), List(consoleRatios).c_str());
    if (mode.server && details) {
        // Four databases on one server: the console program one after the other, then four at
        // a time; rounds in turned order.
        std::vector<double> one, four;
        for (int i = 0; i < 3; ++i) {
            if (i % 2 == 0) {
                one.push_back(bench.ConsoleManyRun(1));
                four.push_back(bench.ConsoleManyRun(4));
            } else {
                four.push_back(bench.ConsoleManyRun(4));
                one.push_back(bench.ConsoleManyRun(1));
            }
        }
        const double ratio = Median(four) / Median(one);
        std::printf(
            "console over four databases on the server: --parallel 4 %s ms, one after the other "
            "%s ms (medians of 3); ratio %s (goal < 1): %s\n",
            Fixed(Median(four)).c_str(), Fixed(Median(one)).c_str(), Fixed(ratio, 2).c_str(),
            ratio < 1 ? "met" : "NOT met");
    }
    std::printf("per item: bare loop %s us, window %s us\n",
                Fixed(r.bareMs * 1000 / kTicked).c_str(),
                Fixed(r.windowMs * 1000 / kTicked).c_str());
    std::printf(
        "inside the window's runs: setting the progress bar %s ms, handling pending messages %s "
        "ms; the ending reload timed again: %s ms\n",
        Fixed(Median(bench.progress)).c_str(), Fixed(Median(bench.messages)).c_str(),
        Fixed(Median(bench.reloads)).c_str());
    if (details) {
        Line("apply " + std::to_string(kTicked) + " ticked items", "logic alone", Median(alone),
             "bare loop", r.bareMs, "-");
        Line("apply " + std::to_string(kTicked) + " ticked items", "logic alone with the journal",
             Median(journaled), "logic alone", Median(alone), "-");
        Line("update " + std::to_string(kTicked) + " items", "data-access layer", Median(layer),
             "bare loop", r.bareMs, "-");
        Line("update " + std::to_string(kTicked) + " items", "bare loop, parameter layout built",
             Median(built), "bare loop, the statement's layout", r.bareMs, "-");
    }
    std::printf("runs (ms): bare loop %s; window %s; ratios %s\n", List(bare).c_str(),
                List(onQt).c_str(), List(ratios).c_str());
    // The same rounds in processor time: where the machine ran slower for a while, these move
    // with the wall time; where a run waited, the wall time moves alone.
    const auto each = [](const std::vector<CpuTimes>& v, double (*of)(const CpuTimes&)) {
        std::vector<double> ms;
        for (const CpuTimes& c : v) {
            ms.push_back(of(c));
        }
        return ms;
    };
    const auto thread = [](const CpuTimes& c) { return c.thread; };
    const auto others = [](const CpuTimes& c) { return c.process - c.thread; };
    r.threadRatio = Median(threadRatios);
    std::printf(
        "processor time of the running thread (ms): bare loop %s; window %s; ratios %s (median "
        "%s); of the engine's other threads: bare loop %s, window %s (medians)\n",
        List(each(bareCpu, thread)).c_str(), List(each(onQtCpu, thread)).c_str(),
        List(threadRatios).c_str(), Fixed(r.threadRatio, 2).c_str(),
        Fixed(Median(each(bareCpu, others))).c_str(), Fixed(Median(each(onQtCpu, others))).c_str());
    if (details) {
        std::printf("runs (ms): logic alone %s; layer %s\n", List(alone).c_str(),
                    List(layer).c_str());
    }
    std::fflush(stdout);
    return r;
}

const Mode kModes[] = {
    {"embedded, forced writes off", false, test::ForcedWrites::Off, "<= 1.05"},
    {"server, forced writes off", true, test::ForcedWrites::Off, "<= 1.05"},
    {"embedded, forced writes on", false, test::ForcedWrites::On, "<= 1.05"},
    {"server, forced writes on", true, test::ForcedWrites::On, "<= 1.05"},
};

// The fast database's figure, run after run: the median ratio of each run (window / bare loop,
// and window / the same database work), the median of the runs (goal <= 1.05) and the highest
// (goal: no run above 1.10).
int Repeat(const std::string& named, const Mode& mode, int runs) {
    BenchServer server(named);
    std::vector<double> plain, sameWork, thread, messagesFloor, beyondFloor;
    for (int i = 0; i < runs; ++i) {
        const ModeResult r = RunMode(mode, server.Host());
        plain.push_back(r.ratio);
        sameWork.push_back(r.sameWorkRatio);
        thread.push_back(r.threadRatio);
        messagesFloor.push_back(r.messagesFloor);
        beyondFloor.push_back(r.beyondFloor);
    }
    std::printf("\n-- %s, %d runs of %d rounds --\n", mode.name, runs, kRunsOff);
    for (const auto& [name, v] : {std::pair{"window / bare loop", plain},
                                  std::pair{"window / the same database work", sameWork}}) {
        const double median = Median(v);
        const double worst = *std::max_element(v.begin(), v.end());
        std::printf("%s: runs %s; median %s (goal <= 1.05): %s; highest %s (goal <= 1.10): %s\n",
                    name, List(v).c_str(), Fixed(median, 2).c_str(),
                    Verdict(median, "<= 1.05").c_str(), Fixed(worst, 2).c_str(),
                    Verdict(worst, "<= 1.10").c_str());
    }
    std::printf("window / bare loop in the running thread's processor time: runs %s\n",
                List(thread).c_str());
    if (mode.forcedWrites == test::ForcedWrites::Off) {
        std::printf(
            "bare loop with pending messages handled once an item / bare loop: runs %s; the "
            "window against that loop: runs %s\n",
            List(messagesFloor).c_str(), List(beyondFloor).c_str());
    }
    return 0;
}

int Run(const std::string& named, const std::vector<Mode>& modes) {
    BenchServer server(named);
    std::printf(
        "apply benchmark: %d ticked goods moved from rate 0 to rate %d, %d goods of another "
        "rate; a fresh copy of the database for every run; %d rounds with forced writes off, %d "
        "with them on; server %s\n",
        kTicked, kTargetRate, kOtherGoods, kRunsOff, kRunsOn, server.Host().c_str());

    std::vector<ModeResult> results(modes.size());
    for (std::size_t m = 0; m < modes.size(); ++m) {
        results[m] = RunMode(modes[m], server.Host());
    }
    std::printf(
        "\nprogress set twice and pending messages handled, %d times on the Qt window: %s ms "
        "with the progress bar shown, %s ms with it hidden\n",
        kTicked, Fixed(PumpMs(true)).c_str(), Fixed(PumpMs(false)).c_str());

    std::printf("\n-- apply %d ticked items: the window against the bare loop --\n", kTicked);
    std::printf("| mode | bare | window | ratio | goal |\n|---|---|---|---|---|\n");
    for (std::size_t m = 0; m < modes.size(); ++m) {
        const double ratio = results[m].ratio;
        std::printf("| %s | %s s | %s s | %s | %s: %s |\n", modes[m].name,
                    Fixed(results[m].bareMs / 1000, 2).c_str(),
                    Fixed(results[m].windowMs / 1000, 2).c_str(), Fixed(ratio, 2).c_str(),
                    modes[m].goal, Verdict(ratio, modes[m].goal).c_str());
    }
    std::printf("\n-- apply %d items: the console program against the bare loop --\n", kTicked);
    std::printf("| mode | bare | console | ratio | goal |\n|---|---|---|---|---|\n");
    for (std::size_t m = 0; m < modes.size(); ++m) {
        const double ratio = results[m].consoleRatio;
        std::printf("| %s | %s s | %s s | %s | <= 1.05: %s |\n", modes[m].name,
                    Fixed(results[m].bareMs / 1000, 2).c_str(),
                    Fixed(results[m].consoleMs / 1000, 2).c_str(), Fixed(ratio, 2).c_str(),
                    Verdict(ratio, "<= 1.05").c_str());
    }
    return 0;
}

// The window's kept per-item work on its own, in rounds of three runs side by side and nothing
// else: the bare loop, the bare loop with pending messages handled once an item, the window; the
// order turned round every other round.
int MessagesFloor(int rounds) {
    gServer.clear();
    Bench bench(test::ForcedWrites::Off);
    bench.BareRun();  // warm-up: the engine, the file cache
    std::vector<double> bare, loop, window, inLoop, loopRatios, windowRatios, overBare;
    const std::vector<std::function<void()>> kinds = {
        [&] { bare.push_back(bench.BareRun()); },
        [&] {
            loop.push_back(bench.BareRun(false, false, true));
            inLoop.push_back(bench.lastMessagesMs);
        },
        [&] { window.push_back(bench.WindowRun(true)); },
    };
    for (int i = 0; i < rounds; ++i) {
        RunRound(kinds, i);
        loopRatios.push_back(loop.back() / bare.back());
        windowRatios.push_back(window.back() / loop.back());
        overBare.push_back(window.back() / bare.back());
    }
    std::printf("runs (ms): bare loop %s; with pending messages %s; window %s\n",
                List(bare).c_str(), List(loop).c_str(), List(window).c_str());
    std::printf(
        "apply %d ticked items, embedded, forced writes off, %d rounds: the bare loop with "
        "pending messages handled once an item and no window shown / the bare loop %s (rounds "
        "%s); the window / that loop %s (rounds %s); the window / the bare loop %s (goal <= "
        "1.05): %s\n",
        kTicked, rounds, Fixed(Median(loopRatios), 3).c_str(), List(loopRatios).c_str(),
        Fixed(Median(windowRatios), 3).c_str(), List(windowRatios).c_str(),
        Fixed(Median(overBare), 3).c_str(), Verdict(Median(overBare), "<= 1.05").c_str());
    std::printf(
        "handling pending messages, inside the runs (medians): the loop %s ms, the window %s "
        "ms\n",
        Fixed(Median(inLoop)).c_str(), Fixed(Median(bench.messages)).c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

// One run of each kind, embedded engine, forced writes off, for a profile that counts
// instructions rather than time (valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect=... around the timed calls: see the README).
int Profile() {
    gServer.clear();
    Bench bench(test::ForcedWrites::Off);
    bench.BareRun();
    std::printf("profile: bare loop %s ms\n", Fixed(bench.BareRun()).c_str());
    std::printf("profile: window %s ms\n", Fixed(bench.WindowRun(true)).c_str());
    std::printf("profile: console %s ms\n", Fixed(bench.ConsoleRun()).c_str());
    return 0;
}

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ChooseQtEventLoop();  // as the program does
    QApplication app(argc, argv);
    // bench_apply [--mode N]... [HOST/PORT]: only the modes numbered (1 to 4, in the order
    // printed); through the server named instead of the private one.
    std::vector<Mode> modes;
    std::string server;
    int repeat = 0;
    int floorRounds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--repeat" && i + 1 < argc) {
            repeat = std::atoi(argv[++i]);
            continue;
        }
        if (std::string(argv[i]) == "--profile") {
            return Profile();
        }
        if (std::string(argv[i]) == "--messages-floor" && i + 1 < argc) {
            floorRounds = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        if (std::string(argv[i]) == "--mode" && i + 1 < argc) {
            const int n = std::atoi(argv[++i]);
            if (n < 1 || n > static_cast<int>(std::size(kModes))) {
                std::fprintf(stderr, "bench_apply: no mode %s\n", argv[i]);
                return 2;
            }
            modes.push_back(kModes[n - 1]);
        } else {
            server = argv[i];
        }
    }
    if (modes.empty()) {
        modes.assign(std::begin(kModes), std::end(kModes));
    }
    try {
        if (floorRounds > 0) {
            // bench_apply --messages-floor N: N rounds of the window's kept per-item work.
            return MessagesFloor(floorRounds);
        }
        if (repeat > 0) {
            // bench_apply --repeat N [--mode M]: the first mode named (default 1), N times.
            return Repeat(server, modes.size() == std::size(kModes) ? kModes[0] : modes[0], repeat);
        }
        return Run(server, modes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_apply: %s\n", e.what());
        return 1;
    }
}
