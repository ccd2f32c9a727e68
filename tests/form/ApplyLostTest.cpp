// The connection lost: a server of this test's own is killed while an item's commit waits in the
// database, so the reply never comes and whether the item was moved cannot be known; or between
// two commands. Either way the window says so once, lets the connection go and can connect again
// through "..." (a plain "host:path" reaches the shared private server here).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "form/Texts.h"
#include "settings/ConnectionTarget.h"
#include "tests/form/ApplyFixture.h"
#include "tests/form/ConnectChecks.h"
#include "tests/support/HostMachine.h"
#include "tests/support/ScopedEnv.h"

using rm::Control;
using rm::test::ApplyFixture;
using rm::test::EnvOrEmpty;
using rm::test::GoodsSql;
using rm::test::Ids;
using rm::test::IdsOfRate;
using rm::test::Via;

static const bool kDefaultPortIsTheServers = rm::test::UseServerPortForDefault();

namespace {

// A second private server, on a port of its own beside the shared one, started and stopped by
// the test server script and killed as a crash would end it: programs of the machine that runs
// the server (under Wine started through it).
class SpareServer {
  public:
    SpareServer()
        : fScript(EnvOrEmpty("RATEMEND_TEST_SERVER_SCRIPT")),
          fDir(EnvOrEmpty("RATEMEND_SPARE_SERVER_DIR")),
          fPort(EnvOrEmpty("RATEMEND_SPARE_SERVER_PORT")) {
        started = !fScript.empty() && !fDir.empty() && !fPort.empty() && Run("start");
    }
    ~SpareServer() { Stop(); }
    SpareServer(const SpareServer&) = delete;
    SpareServer& operator=(const SpareServer&) = delete;

    std::string Address() const { return "localhost/" + fPort; }
    void Kill() const { rm::test::RunOnHost("kill -KILL $(cat '" + fDir + "/server.pid')"); }
    void Stop() {
        if (started) {
            Run("stop");
            started = false;
        }
    }
    bool started = false;

  private:
    bool Run(const std::string& command) const {
        return rm::test::RunOnHost(fScript + " " + command + " '" + fDir + "' " + fPort + " >'" +
                                   fDir + ".log' 2>&1") == 0;
    }
    std::string fScript, fDir, fPort;
};

// Once the commit that carries item 103's move to rate 20 is in the database, it waits there,
// busy, far longer than the test does; the sequence tells another attachment that it has begun.
const char* const kCommitWaits =
    "create sequence \"gInCommit\";\n"
    "create trigger \"trCommitWaits\" on transaction commit as declare i bigint = 0; begin "
    "if (exists(select 1 from \"dcItems\" where \"ItemID\" = 103 and \"NdsID\" = 20)) then begin "
    "i = gen_id(\"gInCommit\", 1); while (i < 20000000000) do i = i + 1; end end;\n";

}  // namespace

TEST(FormApplyLost, AConnectionLostDuringACommitNamesTheItemInDoubt) {
    SpareServer server;
    if (!server.started) {
        GTEST_SKIP() << "no spare server (RATEMEND_SPARE_SERVER_* and the script are set by ctest)";
    }
    ApplyFixture f(Via::Server, GoodsSql() + kCommitWaits, server.Address());
    rm::test::RecordingJournal journal;
    f.form.SetJournal(&journal);
    f.Tick({0, 1, 2, 3});

    // Watches the sequence through an attachment of its own, and kills the server once the
    // commit of item 103 waits.
    std::atomic<bool> done{false};
    std::atomic<bool> killed{false};
    std::thread watch([&] {
        try {
            rm::fb::Database db("Test.Watch");
            rm::OpenAsTheWindow(db, f.target);
            rm::fb::Transaction tr(db, "Test.Tr", rm::ParamLines(rm::sql::kTrWriteParams));
            rm::fb::Dataset ds(db, tr, "Test.ds",
                               "select gen_id(\"gInCommit\", 0) as \"N\" from rdb$database");
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!done && std::chrono::steady_clock::now() < deadline) {
                ds.Open();
                const auto n = ds.FieldAsInteger("N");
                ds.Close();
                if (n > 0) {
                    server.Kill();
                    killed = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << "watching the commit: " << e.what();
        }
    });
    f.form.bApplyChangeNDSClick();
    done = true;
    watch.join();
    ASSERT_TRUE(killed);

    EXPECT_EQ(journal.items, (std::vector<std::string>{"101:moved", "102:moved", "103:unknown"}));
    ASSERT_TRUE(f.ErrorBoxStartsWith(
        "Смена ставки НДС прервана: связь с базой данных потеряна во время сохранения позиции "
        "«Соль полное» (код 103). Изменена ли эта позиция, неизвестно: проверьте её ставку НДС "
        "после нового подключения. Изменено позиций до неё: 2 из 4.\r\n"
        "EFIBInterBaseError:RatemendForm.TrDefWrite:"));
    EXPECT_NE(f.s.boxes[2].text.find(rm::texts::kConnectionLost), std::string::npos);
    EXPECT_FALSE(f.form.IsRunProcess());
    // The write transaction went with the connection: nothing of it is left for a next run.
    EXPECT_FALSE(f.form.Components().TrDefWrite.Active());
    // Nothing is left of the connection: no rates, no goods to tick and move, "..." usable.
    rm::test::ExpectDisconnected(f);
    EXPECT_FALSE(f.form.GoodsList().Active());
    EXPECT_EQ(f.s.gridSource, nullptr);

    // With the server gone, the file is read as it was left: the two items before the one in
    // doubt are moved, and that one's commit did not finish.
    server.Stop();
    EXPECT_EQ(IdsOfRate(f.dbTarget, 20), (Ids{101, 102, 301, 302}));
    EXPECT_EQ(IdsOfRate(f.dbTarget, 0), (Ids{103, 104, 105}));
}

// The server goes away between two commands: the next request that fails tells the operator once,
// the window is disconnected, and "..." connects again without a restart.
TEST(FormApplyLost, ALostConnectionDisconnectsTheWindowAndDotsConnectsAgain) {
    ASSERT_TRUE(kDefaultPortIsTheServers);
    SpareServer server;
    if (!server.started) {
        GTEST_SKIP() << "no spare server (RATEMEND_SPARE_SERVER_* and the script are set by ctest)";
    }
    ApplyFixture f(Via::Server, GoodsSql(), server.Address());
    f.Tick({0, 1});
    server.Kill();
    f.s.boxes.clear();
    f.form.LookupChosen(Control::cblNDSSelectSource,
                        f.EntryOf(Control::cblNDSSelectSource, "  НДС 10%  "));
    ASSERT_EQ(f.s.boxes.size(), 1u);
    EXPECT_EQ(f.s.boxes[0].caption, "Ошибка");
    EXPECT_EQ(f.s.boxes[0].flags, 0x10u);
    EXPECT_EQ(f.s.boxes[0].text.rfind(rm::texts::kConnectionLost, 0), 0u) << f.s.boxes[0].text;
    rm::test::ExpectDisconnected(f);
    EXPECT_FALSE(f.form.GoodsList().Active());

    // Nothing of the old connection gets in the way: the file, now served by the shared
    // server, is picked with "..." and the window is connected again, its rates and goods read.
    server.Stop();
    f.s.boxes.clear();
    f.s.fileAnswers = {rm::test::HostPath(f.dbPath)};
    f.form.bDBChangePathClick();
    EXPECT_TRUE(f.s.boxes.empty()) << f.s.BoxLines().front();
    rm::test::ExpectConnected(f, rm::GetComputerNetName() + ":" + rm::test::HostPath(f.dbPath));
    EXPECT_EQ(f.ListedIds(), (Ids{101, 102, 103, 104, 105}));
}

// The connection goes while another rate's goods load, and a command on the list given during
// the load waits for its end: the window says once that the connection is lost, and the waiting
// command, with no list left, is dropped rather than failing in a second box.
TEST(FormApplyLost, ACommandWaitingForALoadThatLosesItsConnectionIsDropped) {
    ASSERT_TRUE(kDefaultPortIsTheServers);
    SpareServer server;
    if (!server.started) {
        GTEST_SKIP() << "no spare server (RATEMEND_SPARE_SERVER_* and the script are set by ctest)";
    }
    const std::string many =
        "execute block as declare i integer = 1001; begin while (i <= 3000) do begin insert "
        "into \"dcItems\" (\"ItemID\", \"Name\", \"FullName\", \"NdsID\", \"ItemsGrpID\", "
        "\"UnitID\") values (:i, 'Товар', 'Товар ' || :i, 10, 1, 1); i = i + 1; end end;\n";
    ApplyFixture f(Via::Server, GoodsSql() + many, server.Address());
    f.s.boxes.clear();
    bool killed = false;
    f.s.onProcessMessages = [&] {
        if (f.form.IsLoading() && !killed) {
            f.form.bbSelAllClick();  // waits for the load
            server.Kill();
            killed = true;
        }
    };
    f.form.LookupChosen(Control::cblNDSSelectSource,
                        f.EntryOf(Control::cblNDSSelectSource, "  НДС 10%  "));
    ASSERT_TRUE(killed) << "the load handled no messages";
    ASSERT_EQ(f.s.boxes.size(), 1u) << f.s.BoxLines().back();
    EXPECT_EQ(f.s.boxes[0].text.rfind(rm::texts::kConnectionLost, 0), 0u) << f.s.boxes[0].text;
    rm::test::ExpectDisconnected(f);
}
