// The window logic on a product database ready for the apply command: the goods of rate 0
// (101..105) listed, the target box on "НДС 20%" (key 20). The database is reached through the
// embedded engine (under Wine, where the engine does not run, through the private server), or
// through the private test server where another attachment must work on it at the same time.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "journal/ApplyJournal.h"
#include "tests/form/FormFixture.h"
#include "tests/form/GoodsData.h"
#include "tests/support/HostMachine.h"

namespace rm::test {

using Ids = std::vector<std::int64_t>;

inline const char* const kSecondConfirm =
    "Внимание|Выполнение данной операции не обратимо.\n\r Продолжить?|0x111";

inline std::string FirstConfirm(const std::string& from, const std::string& to, int n) {
    return "Внимание|Выполнить смену ставки НДС cо ставки " + from + " на ставку " + to + " для " +
           std::to_string(n) + " позиций товаров|0x131";
}

enum class Via { Embedded, Server };

// Records what the apply command tells its journal.
struct RecordingJournal : IApplyJournal {
    void RunStarted(const std::string& db, const JournalRate&, const JournalRate&, int) override {
        database = db;
    }
    bool ItemSaving(const JournalItem& item) override {
        saving.push_back(item.itemId);
        return true;
    }
    bool ItemDone(const JournalItem& item) override {
        items.push_back(std::to_string(item.itemId) + ":" + OutcomeName(item.outcome));
        return true;
    }
    void RunEnded(const RunSummary& summary) override { ended = summary; }
    static const char* OutcomeName(ItemOutcome o) {
        switch (o) {
            case ItemOutcome::Moved:
                return "moved";
            case ItemOutcome::Skipped:
                return "skipped";
            case ItemOutcome::Failed:
                return "failed";
            case ItemOutcome::Unknown:
                return "unknown";
        }
        return "?";
    }
    std::vector<std::string> items;
    std::vector<std::int64_t> saving;  // ItemSaving, in order
    RunSummary ended;                  // RunEnded
    std::string database;              // RunStarted
};

struct ApplyFixture : FormFixture {
    // server: the server of Via::Server, "localhost/PORT"; tag: the start of the folder's name.
    explicit ApplyFixture(Via via = Via::Embedded, const std::string& sql = GoodsSql(),
                          const std::string& server = TestServer(),
                          const std::string& tag = "apply")
        : FormFixture(sql, tag) {
        target = dbTarget;
        std::string connect = LocalConnectLines(dbPath);
        if (via == Via::Server) {
            EXPECT_FALSE(server.empty()) << "RATEMEND_TEST_SERVER is not set";
            target = server + ":" + HostPath(dbPath);
            connect = "Server=" + server + "\nDatabase=" + HostPath(dbPath) + "\n";
        }
        WriteSettings(rmtest::SystemBytes("[Connect]\n" + connect));
        form.FormCreate();
        form.LookupChosen(Control::cblNDSSelectTarget,
                          EntryOf(Control::cblNDSSelectTarget, "НДС 20%"));
        s.calls.clear();
    }
    void Tick(std::initializer_list<int> rows) {
        for (int row : rows) {
            form.GridToggleCheck(row);
        }
        form.GridRowSelected(0);
    }
    Ids Rate(std::int64_t nds) { return IdsOfRate(target, nds); }
    // The run ended with an error box after the two confirmations: three boxes, the third
    // captioned "Ошибка" with the stop icon, its text starting with `head`.
    ::testing::AssertionResult ErrorBoxStartsWith(const std::string& head) const {
        if (s.boxes.size() != 3u) {
            return ::testing::AssertionFailure() << s.boxes.size() << " boxes, expected 3";
        }
        const auto& box = s.boxes[2];
        if (box.caption != "Ошибка") {
            return ::testing::AssertionFailure() << "caption: " << box.caption;
        }
        if (box.flags != 0x10u) {
            return ::testing::AssertionFailure() << "flags: 0x" << std::hex << box.flags;
        }
        if (box.text.substr(0, head.size()) != head) {
            return ::testing::AssertionFailure() << "text: " << box.text;
        }
        return ::testing::AssertionSuccess();
    }

    std::string target;  // how the window reaches the database
};

}  // namespace rm::test
