// The window logic without a toolkit, on the light surface (BareLoops.h), against bare loops over
// the same client library in the same run, through a Firebird server:
//  - the reload of the goods list (ChangeSelectedNDS: the goods query and the copy into the goods
//    list) with 100,000 goods of one rate, against a bare fetch of the same query (goal: at most
//    1.10 times the bare fetch);
//  - the apply command over 2,000 ticked goods (both confirmations answered OK, one update and one
//    full commit per item, the reload at the end) on a database with forced writes off, against
//    the bare loop of the same update with a transaction started and committed for each item
//    (goal: at most 1.15 times the bare loop).
// Built for Linux and for Windows. The Windows build runs under Wine against the tests' private
// Linux server, through the fbclient.dll built for the tests: what it shows is the logic's cost
// over that client under Wine on this machine, which is not a Windows workstation. The ratios are
// medians of rounds that time the logic and the bare loop side by side. Prints each figure with
// its goal; fails only when something breaks.
//
// Usage: bench_logic [--goods N] [--items N] [HOST/PORT]: the goods of the reload (default
// 100000), the ticked goods of the apply (default 2000), the server (default: the tests' private
// server, started for the run).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BareLoops.h"
#include "form/Components.h"
#include "form/RatemendForm.h"
#include "form/Statements.h"
#include "tests/support/HostMachine.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace rm;
using namespace rm::bench;
namespace fs = std::filesystem;

constexpr int kOtherGoods = 10000;  // goods of another rate, which the goods query leaves out
constexpr int kReloadRounds = 15;
constexpr int kApplyRounds = 15;
constexpr int kTargetRate = 20;
constexpr int kTargetEntry = 2;  // its place in the target box's list (rates 0, 10, 20)
const char* const kReloadGoal = "<= 1.10";
const char* const kApplyGoal = "<= 1.15";

struct Figure {
    double logicMs = 0;
    double bareMs = 0;
    double ratio = 0;            // the median of the rounds' ratios
    std::vector<double> ratios;  // each round's
};

Figure Medians(const SideBySide& rounds) {
    return {Median(rounds.subject), Median(rounds.baseline), Median(rounds.ratios), rounds.ratios};
}

void PrintFigure(const std::string& what, const char* bareName, const Figure& f, const char* goal) {
    std::printf(
        "%s: logic %s ms, %s %s ms (medians); ratio %s, the median of the rounds' (goal "
        "%s): %s\n",
        what.c_str(), Fixed(f.logicMs).c_str(), bareName, Fixed(f.bareMs).c_str(),
        Fixed(f.ratio, 2).c_str(), goal, Verdict(f.ratio, goal).c_str());
    std::string rounds;
    for (double r : f.ratios) {
        rounds += (rounds.empty() ? "" : ", ") + Fixed(r, 2);
    }
    std::printf("the rounds' ratios: %s\n", rounds.c_str());
    std::fflush(stdout);
}

// The logic on a light surface, started in a working directory whose settings name `target`.
struct Logic {
    Logic(const std::string& dir, const std::string& target) : wd(dir, target) {
        form.FormCreate();
    }
    ~Logic() { form.FormDestroy(); }
    WorkingDir wd;
    LightSurface surface;
    TRatemendForm form{surface, "Ratemend"};
};

Figure Reload(const BenchServer& server, int goods) {
    const std::string dir = test::MakeTempDir("bench-logic-reload");
    const std::string db = dir + "/product.fdb";
    auto start = std::chrono::steady_clock::now();
    test::CreateProductDb(db, FillSql(goods, kOtherGoods));
    const std::string target = server.Target(db);
    std::printf("\n== reload: %d goods of one rate, %d of another (database made in %s ms) ==\n",
                goods, kOtherGoods, Fixed(MsSince(start)).c_str());
    std::fflush(stdout);

    Figure f;
    {
        BareDb bare(target);
        BareFetch fetch(bare, sql::kListItems);
        Logic logic(dir + "/wd", target);
        Expect(logic.form.GoodsList().RecordCount() == goods, "goods loaded at start-up");
        Expect(fetch.Run(0) == goods, "bare fetch row count");
        auto reload = [&] {
            const auto t = std::chrono::steady_clock::now();
            logic.form.ChangeSelectedNDS();
            return MsSince(t);
        };
        auto bareRun = [&] {
            const auto t = std::chrono::steady_clock::now();
            fetch.Run(0);
            return MsSince(t);
        };
        reload();  // warm-up
        f = Medians(RunSideBySide(kReloadRounds, reload, bareRun));
        Expect(logic.form.GoodsList().RecordCount() == goods, "goods after a reload");
    }
    PrintFigure("reload " + std::to_string(goods) + " goods", "bare fetch", f, kReloadGoal);
    std::error_code ec;
    fs::remove_all(rmtest::PathOf(dir), ec);
    return f;
}

class ApplyBench {
  public:
    ApplyBench(const BenchServer& server, int items)
        : fServer(server), fItems(items), fDir(test::MakeTempDir("bench-logic-apply")) {
        fTemplate = fDir + "/template.fdb";
        test::CreateProductDb(fTemplate, FillSql(items, items), test::ForcedWrites::Off);
        fIds = GoodsInListOrder(fServer.Target(fTemplate), 0);
        Expect(fIds.size() == static_cast<std::size_t>(items), "goods of the source rate");
    }
    ~ApplyBench() {
        std::error_code ec;
        fs::remove_all(rmtest::PathOf(fDir), ec);
    }

    double BareRun() {
        const std::string db = FreshCopy();
        double ms = 0;
        {
            BareDb bare(fServer.Target(db));
            // The logic's start-up reads the goods before its run; the bare loop reads them too,
            // so that both find the same pages in the server's cache.
            Expect(BareFetch(bare, sql::kListItems).Run(0) == fItems, "goods read before the run");
            const auto start = std::chrono::steady_clock::now();
            Expect(BareUpdateLoop(bare, sql::kApplyNDS, kTargetRate, 0, fIds) == fItems,
                   "bare loop moves");
            ms = MsSince(start);
        }
        Done(db);
        return ms;
    }

    // The whole apply command; the start-up, the choice of the target rate and the ticks are
    // not timed.
    double LogicRun() {
        const std::string db = FreshCopy();
        double ms = 0;
        {
            Logic logic(fDir + "/wd-" + std::to_string(fCopies), fServer.Target(db));
            Expect(logic.form.GoodsList().RecordCount() == fItems, "goods of the source rate");
            logic.form.LookupChosen(Control::cblNDSSelectTarget, kTargetEntry);
            Expect(logic.form.Components().dsNDSSelectTarget.FieldAsInteger("NdsID") == kTargetRate,
                   "target rate");
            logic.form.bbSelAllClick();
            const auto start = std::chrono::steady_clock::now();
            logic.form.bApplyChangeNDSClick();
            ms = MsSince(start);
            Expect(logic.form.GoodsList().Active() && logic.form.GoodsList().RecordCount() == 0,
                   "the reloaded list is empty");
        }
        Done(db);
        return ms;
    }

  private:
    // A fresh copy of the template, written out to the disk before the run starts so that the
    // writing back of earlier runs' pages does not fall into the next run's time.
    std::string FreshCopy() {
        const std::string path = fDir + "/run-" + std::to_string(++fCopies) + ".fdb";
        fs::copy_file(rmtest::PathOf(fTemplate), rmtest::PathOf(path));
        test::RunOnHost("sync");
        return path;
    }
    void Done(const std::string& db) {
        BareDb check(fServer.Target(db));
        Expect(BareScalar(check, "select count(*) from \"dcItems\" where \"NdsID\" = " +
                                     std::to_string(kTargetRate)) == fItems,
               "every ticked item moved");
    }
    const BenchServer& fServer;
    int fItems;
    std::string fDir;
    std::string fTemplate;
    std::vector<std::int32_t> fIds;
    int fCopies = 0;
};

Figure Apply(const BenchServer& server, int items) {
    auto start = std::chrono::steady_clock::now();
    ApplyBench bench(server, items);
    std::printf("\n== apply: %d ticked goods, forced writes off (database made in %s ms) ==\n",
                items, Fixed(MsSince(start)).c_str());
    std::fflush(stdout);
    bench.BareRun();  // warm-up: the engine, the file cache
    const Figure f = Medians(RunSideBySide(
        kApplyRounds, [&] { return bench.LogicRun(); }, [&] { return bench.BareRun(); }));
    PrintFigure("apply " + std::to_string(items) + " ticked items",
                "bare loop (start, execute, commit)", f, kApplyGoal);
    std::printf("per item: bare loop %s us, logic %s us\n", Fixed(f.bareMs * 1000 / items).c_str(),
                Fixed(f.logicMs * 1000 / items).c_str());
    std::fflush(stdout);
    return f;
}

int Run(int goods, int items, const std::string& named) {
    BenchServer server(named);
    // Where there is no embedded engine the test support makes its databases through a server:
    // this one.
    std::optional<test::ScopedEnv> through;
    if (!test::kEmbeddedEngine) {
        through.emplace("RATEMEND_TEST_SERVER", server.Host().c_str());
    }
    const bool wine = test::UnderWine();
    std::printf("window logic benchmark (light surface, no toolkit): %s, server %s\n",
                wine ? "Windows build under Wine" : "native build", server.Host().c_str());
    if (wine) {
        std::printf(
            "Wine is not Windows: these figures are the logic's cost over the Windows client "
            "library under Wine on this machine, against a Linux server; a Windows workstation "
            "may differ either way.\n");
    }
    const Figure reload = Reload(server, goods);
    const Figure apply = Apply(server, items);

    std::printf("\n-- the window logic against the bare loops (%s) --\n",
                wine ? "Windows build under Wine" : "native build");
    std::printf("| figure | bare | logic | ratio | goal |\n|---|---|---|---|---|\n");
    std::printf("| reload %d goods | %s s | %s s | %s | %s: %s |\n", goods,
                Fixed(reload.bareMs / 1000, 2).c_str(), Fixed(reload.logicMs / 1000, 2).c_str(),
                Fixed(reload.ratio, 2).c_str(), kReloadGoal,
                Verdict(reload.ratio, kReloadGoal).c_str());
    std::printf("| apply %d items, forced writes off | %s s | %s s | %s | %s: %s |\n", items,
                Fixed(apply.bareMs / 1000, 2).c_str(), Fixed(apply.logicMs / 1000, 2).c_str(),
                Fixed(apply.ratio, 2).c_str(), kApplyGoal,
                Verdict(apply.ratio, kApplyGoal).c_str());
    std::fflush(stdout);  // before the server's script writes its own lines
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int goods = 100000;
    int items = 2000;
    std::string server;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--goods") == 0 && i + 1 < argc) {
            goods = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--items") == 0 && i + 1 < argc) {
            items = std::atoi(argv[++i]);
        } else {
            server = argv[i];
        }
    }
    if (goods < 1 || items < 1) {
        std::fprintf(stderr, "usage: bench_logic [--goods N] [--items N] [HOST/PORT]\n");
        return 2;
    }
    try {
        return Run(goods, items, server);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_logic: %s\n", e.what());
        return 1;
    }
}
