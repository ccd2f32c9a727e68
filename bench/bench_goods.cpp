// The goods list with 100,000 and with 1,000,000 goods of one rate, on a real database, driven
// through the window's logic on the real Qt window (offscreen):
//  - reload (ChangeSelectedNDS: the goods query, the copy into the goods list, the grid's
//    refresh and repaint) against a bare fetch of the same query over the client library, both
//    through the embedded engine (goal: at most 1.03 times the bare fetch);
//  - the resident size of the whole process once the goods are loaded at start-up, measured in
//    a process of its own that does only that, as the operator runs it: through a server (goal:
//    at most 60 MB with 100,000 goods, 150 MB with 1,000,000); the same through the embedded
//    engine, whose page cache then lives in the process too, for comparison;
//  - ticking every row (bbSelAllClick) against the reload, and scrolling the grid.
// The same reload and tick run again on a surface without Qt, to show what the logic costs
// alone. Prints each figure with its goal; fails only when something breaks.
//
// Usage: bench_goods [COUNT...] [--server HOST/PORT]: the sizes (default 100000 1000000) and
// the server to measure through (default: the tests' private server, started for the run).
// bench_goods --profile COUNT: one reload and one bare fetch, each once warm, for a profile that
// counts instructions (README).
// At 1,000,000 goods a size takes a few minutes.
#include <QApplication>
#include <QProcess>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/QtBench.h"
#include "form/Components.h"
#include "form/RatemendForm.h"
#include "form/Statements.h"
#include "qt/GoodsGridView.h"
#include "tests/support/TestDb.h"

namespace {

using namespace rm;
using namespace rm::bench;
namespace fs = std::filesystem;

constexpr int kOtherGoods = 10000;  // goods of another rate, which the query leaves out
constexpr int kRuns = 7;

int CountTicked(MemTable& t) {
    const int f = t.FieldIndex("SelField");
    int n = 0;
    for (int i = 0; i < t.ShownCount(); ++i) {
        n += ValueAsInt64(t.ShownCell(i, f)) == 1 ? 1 : 0;
    }
    return n;
}

const char* ResidentGoal(int goods) {
    return goods <= 100000 ? "<= 60" : "<= 150";
}

// The Qt window shown (offscreen), then, on Connect, the window logic on it started in a working
// folder whose settings name the database: as the program starts. Ends the logic on the way out.
class ShownWindow {
  public:
    ShownWindow() : window(QStringLiteral("Ratemend")) {
        window.ShowCentred();
        QCoreApplication::processEvents();
    }
    ~ShownWindow() {
        if (form) {
            form->FormDestroy();
        }
        window.SetEvents(nullptr);
        window.SetGridSource(nullptr);
    }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;

    // Connects, opens the rate lists, loads the goods of rate 0 and paints them.
    TRatemendForm& Connect(const std::string& dir, const std::string& target) {
        wd.emplace(dir, target);
        form.emplace(window, "Ratemend");
        window.SetEvents(&*form);
        form->FormCreate();
        QCoreApplication::processEvents();
        return *form;
    }

    AnsweringWindow window;

  private:
    std::optional<WorkingDir> wd;
    std::optional<TRatemendForm> form;
};

// --- the resident size, in a process of its own -----------------------------------------------

struct Resident {
    double beforeMb = 0;  // the window shown, nothing connected
    double afterMb = 0;   // the goods loaded at start-up and painted
    double peakMb = 0;
    double storeMb = 0;  // what the goods list's rows hold
};

// The child: the window as the program makes it, the start-up load, the resident size.
int ResidentChild(const std::string& dir, const std::string& target, int goods) {
    ShownWindow shown;
    const double before = CurrentRssMb();
    TRatemendForm& form = shown.Connect(dir, target);
    Expect(form.GoodsList().RecordCount() == goods, "goods loaded at start-up");
    std::printf("RESIDENT %f %f %f %f\n", before, CurrentRssMb(), PeakRssMb(),
                static_cast<double>(form.GoodsList().RowBytes()) / (1024.0 * 1024.0));
    return 0;
}

Resident MeasureResident(const std::string& dir, const std::string& target, int goods) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--resident"), QString::fromStdString(dir),
                 QString::fromStdString(target), QString::number(goods)});
    Expect(child.waitForFinished(-1) && child.exitCode() == 0, "the resident size measured");
    std::istringstream out(child.readAllStandardOutput().toStdString());
    std::string line;
    while (std::getline(out, line)) {
        if (line.rfind("RESIDENT ", 0) == 0) {
            Resident r;
            std::istringstream(line.substr(9)) >> r.beforeMb >> r.afterMb >> r.peakMb >> r.storeMb;
            return r;
        }
    }
    throw std::runtime_error("no resident size from the child");
}

// --- the data-access layer alone -------------------------------------------------------------

// On a connection of its own, the goods query walked row by row `walks` times, nothing copied;
// the median time of a walk.
double LayerWalks(const std::string& db, int goods, int walks) {
    RatemendComponents layer;
    layer.Database.SetDBName(db);
    layer.Database.Open();
    fb::Dataset& ds = layer.dsListItems;
    ds.SetUnidirectional(true);
    ds.SetParamInt("NdsID", 0);
    const double ms = MedianMs(walks, [&] {
        int rows = 0;
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            ++rows;
        }
        ds.Close();
        Expect(rows == goods, "layer row count");
    });
    layer.Database.Close();
    return ms;
}

// --- one size ------------------------------------------------------------------------------

struct SizeResult {
    int goods = 0;
    double bareMs = 0;
    double reloadMs = 0;
    double ratio = 0;  // the median of the rounds' ratios
    Resident server;
    Resident embedded;
};

SizeResult RunSize(int goods, const BenchServer& server) {
    SizeResult result;
    result.goods = goods;
    const std::string dir = test::MakeTempDir("bench-goods");
    const std::string db = dir + "/product.fdb";
    std::printf("\n== %d goods of one rate, %d of another ==\n", goods, kOtherGoods);
    auto start = std::chrono::steady_clock::now();
    test::CreateProductDb(db, FillSql(goods, kOtherGoods));
    std::printf("database made and filled in %s ms\n", Fixed(MsSince(start)).c_str());
    std::fflush(stdout);

    // The bare fetch: the same query text, prepared once, every row fetched into one buffer. It
    // runs round by round beside the window's reload below.
    auto bare = std::make_unique<BareDb>(db);
    auto fetch = std::make_unique<BareFetch>(*bare, sql::kListItems);
    Expect(fetch->Run(0) == goods, "bare fetch row count");

    // The data-access layer alone: the same query walked row by row, nothing copied.
    const double layerMs = LayerWalks(db, goods, kRuns);

    // The utility: the Qt window shown offscreen, the window logic on it.
    std::vector<double> gridMs;
    double tickMs = 0;
    double firstLoadMs = 0;
    std::vector<double> frames;
    long long widgets = 0;
    {
        ShownWindow shown;
        AnsweringWindow& window = shown.window;
        start = std::chrono::steady_clock::now();
        TRatemendForm& form = shown.Connect(dir, db);
        firstLoadMs = MsSince(start);
        Expect(form.GoodsList().RecordCount() == goods, "goods loaded at start-up");
        Expect(window.Model()->rowCount() == goods, "rows in the grid");

        // The reload and the bare fetch side by side in every round, in turns first: a shared
        // machine makes a run's time wander, so the ratio is taken round by round and its median
        // reported.
        auto reload = [&] {
            const auto t = std::chrono::steady_clock::now();
            form.ChangeSelectedNDS();
            const auto paint = std::chrono::steady_clock::now();
            QCoreApplication::processEvents();  // the grid's reset and repaint
            gridMs.push_back(MsSince(paint));
            return MsSince(t);
        };
        auto bareRun = [&] {
            const auto t = std::chrono::steady_clock::now();
            fetch->Run(0);
            return MsSince(t);
        };
        reload();  // warm-up
        const SideBySide rounds = RunSideBySide(kRuns, reload, bareRun);
        result.bareMs = Median(rounds.baseline);
        result.reloadMs = Median(rounds.subject);
        result.ratio = Median(rounds.ratios);
        Expect(form.GoodsList().RecordCount() == goods, "goods after a reload");

        tickMs = MedianMs(kRuns, [&] {
            form.bbSelAllClick();
            QCoreApplication::processEvents();
        });
        Expect(CountTicked(form.GoodsList()) == goods, "every row ticked");

        // Scrolling: jump through the grid in 400 steps, repainting each one.
        GoodsGridView* grid = window.Grid();
        QScrollBar* bar = grid->verticalScrollBar();
        constexpr int kSteps = 400;
        for (int i = 0; i <= kSteps; ++i) {
            bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * i / kSteps));
            const auto f = std::chrono::steady_clock::now();
            grid->viewport()->repaint();
            frames.push_back(MsSince(f));
        }
        std::sort(frames.begin(), frames.end());
        widgets = static_cast<long long>(grid->findChildren<QWidget*>().size());
    }

    // The window logic alone, on a surface that keeps nothing.
    double lightReloadMs = 0;
    double lightTickMs = 0;
    {
        WorkingDir wd(dir, db);
        LightSurface light;
        TRatemendForm logic(light, "Ratemend");
        logic.FormCreate();
        Expect(logic.GoodsList().RecordCount() == goods, "goods loaded on the light surface");
        lightReloadMs = MedianMs(kRuns, [&] { logic.ChangeSelectedNDS(); });
        lightTickMs = MedianMs(kRuns, [&] { logic.bbSelAllClick(); });
        Expect(CountTicked(logic.GoodsList()) == goods, "every row ticked on the light surface");
        logic.FormDestroy();
    }

    // The resident size, each in a process of its own, which must find the database free; the
    // server gets a copy of its own.
    fetch.reset();
    bare.reset();
    const std::string served = dir + "/served.fdb";
    fs::copy_file(db, served);
    result.server = MeasureResident(dir + "/wd-server", server.Target(served), goods);
    result.embedded = MeasureResident(dir + "/wd-embedded", db, goods);

    const std::string n = std::to_string(goods);
    std::printf("-- the utility (window logic on the Qt window, offscreen, embedded engine) --\n");
    std::printf(
        "reload %d goods: window %s ms, bare fetch %s ms (medians); ratio %s, the median of "
        "the rounds' (goal <= 1.03): %s\n",
        goods, Fixed(result.reloadMs).c_str(), Fixed(result.bareMs).c_str(),
        Fixed(result.ratio, 2).c_str(), Verdict(result.ratio, "<= 1.03").c_str());
    Line("tick all " + n + " rows", "window", tickMs, "window reload", result.reloadMs, "<= 0.5");
    const std::string goal = ResidentGoal(goods);
    std::printf(
        "resident with %d goods loaded, through the server: %s MB, peak %s MB (goal %s MB): "
        "%s; before connecting %s MB; the list's rows hold %s MB\n",
        goods, Fixed(result.server.afterMb).c_str(), Fixed(result.server.peakMb).c_str(),
        goal.c_str(), Verdict(result.server.afterMb, goal.c_str()).c_str(),
        Fixed(result.server.beforeMb).c_str(), Fixed(result.server.storeMb).c_str());
    std::printf(
        "resident with %d goods loaded, embedded engine (its page cache in the process): %s MB, "
        "peak %s MB (goal -)\n",
        goods, Fixed(result.embedded.afterMb).c_str(), Fixed(result.embedded.peakMb).c_str());
    std::printf("first load at start-up (connect, rate lists, goods, paint): %s ms\n",
                Fixed(firstLoadMs).c_str());
    std::printf(
        "scrolling %d rows in %zu steps: repaint median %s ms, max %s ms; %lld widgets inside "
        "the grid\n",
        goods, frames.size() - 1, Fixed(Median(frames), 2).c_str(), Fixed(frames.back(), 2).c_str(),
        widgets);
    std::printf("-- where the time goes --\n");
    Line("fetch " + n + " goods", "data-access layer", layerMs, "bare fetch", result.bareMs, "-");
    Line("reload " + n + " goods", "logic alone", lightReloadMs, "bare fetch", result.bareMs, "-");
    std::printf("grid repaint after a reload (pending messages handled once): median %s ms\n",
                Fixed(Median(gridMs)).c_str());
    Line("tick all " + n + " rows", "logic alone", lightTickMs, "window reload", result.reloadMs,
         "-");
    std::fflush(stdout);

    std::error_code ec;
    fs::remove_all(dir, ec);
    return result;
}

// --- a profile ------------------------------------------------------------------------------

// One reload on the Qt window (with its repaint) and one bare fetch, embedded engine, for a
// profile that counts instructions. Each is run once before, to warm the caches; the measured
// ones go through the functions below, which the profiler is told to count in (README).
[[gnu::noinline]] void ProfiledReload(TRatemendForm& form) {
    form.ChangeSelectedNDS();
    QCoreApplication::processEvents();
}

[[gnu::noinline]] int ProfiledFetch(BareFetch& fetch) {
    return fetch.Run(0);
}

int Profile(int goods) {
    const std::string dir = test::MakeTempDir("bench-goods-profile");
    const std::string db = dir + "/product.fdb";
    test::CreateProductDb(db, FillSql(goods, kOtherGoods));
    BareDb bare(db);
    BareFetch fetch(bare, sql::kListItems);
    Expect(fetch.Run(0) == goods, "bare fetch row count");
    // The same order as the timed rounds: the layer's walks, then the window. (A read
    // transaction started right after the database was filled pays the engine more a row for
    // as long as it lives, and the window's read transaction lives as long as its connection.)
    LayerWalks(db, goods, 2);
    {
        ShownWindow shown;
        TRatemendForm& form = shown.Connect(dir, db);
        form.ChangeSelectedNDS();
        QCoreApplication::processEvents();
        auto t = std::chrono::steady_clock::now();
        ProfiledReload(form);
        std::printf("profile: reload %s ms\n", Fixed(MsSince(t)).c_str());
        t = std::chrono::steady_clock::now();
        Expect(ProfiledFetch(fetch) == goods, "bare fetch row count");
        std::printf("profile: bare fetch %s ms\n", Fixed(MsSince(t)).c_str());
        Expect(form.GoodsList().RecordCount() == goods, "goods after a reload");
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}

int Run(const std::vector<int>& sizes, const std::string& named) {
    BenchServer server(named);
    std::printf("goods list benchmark: sizes");
    for (int n : sizes) {
        std::printf(" %d", n);
    }
    std::printf("; reloads through the embedded engine, medians of %d; server %s\n", kRuns,
                server.Host().c_str());
    std::vector<SizeResult> results;
    for (int n : sizes) {
        results.push_back(RunSize(n, server));
    }

    std::printf("\n-- the goods list: reload against the bare fetch, resident size --\n");
    std::printf(
        "| goods | bare fetch | reload | ratio (goal <= 1.03) | resident, through a server "
        "(goal) | resident, embedded engine |\n|---|---|---|---|---|---|\n");
    for (const SizeResult& r : results) {
        const double ratio = r.ratio;
        std::printf("| %d | %s s | %s s | %s: %s | %s MB (%s MB): %s | %s MB |\n", r.goods,
                    Fixed(r.bareMs / 1000, 2).c_str(), Fixed(r.reloadMs / 1000, 2).c_str(),
                    Fixed(ratio, 2).c_str(), Verdict(ratio, "<= 1.03").c_str(),
                    Fixed(r.server.afterMb).c_str(), ResidentGoal(r.goods),
                    Verdict(r.server.afterMb, ResidentGoal(r.goods)).c_str(),
                    Fixed(r.embedded.afterMb).c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ChooseQtEventLoop();  // as the program does
    QApplication app(argc, argv);
    try {
        if (argc == 5 && std::strcmp(argv[1], "--resident") == 0) {
            return ResidentChild(argv[2], argv[3], std::atoi(argv[4]));
        }
        if (argc == 3 && std::strcmp(argv[1], "--profile") == 0) {
            return Profile(std::atoi(argv[2]));
        }
        std::vector<int> sizes;
        std::string server;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--server") == 0 && i + 1 < argc) {
                server = argv[++i];
            } else {
                sizes.push_back(std::atoi(argv[i]));
            }
        }
        if (sizes.empty()) {
            sizes = {100000, 1000000};
        }
        return Run(sizes, server);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_goods: %s\n", e.what());
        return 1;
    }
}
