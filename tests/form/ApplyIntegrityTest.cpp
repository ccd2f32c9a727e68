// The apply command where the database does not simply take every update: a commit refused by
// the database, items changed by someone else since the list was loaded, a target rate deleted
// meanwhile, item keys wider than 32 bits, an update that would touch more than its row, keys
// that are not whole numbers.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/form/ApplyFixture.h"

using rm::Control;
using rm::test::ApplyFixture;
using rm::test::ExecSql;
using rm::test::GoodsSql;
using rm::test::Ids;
using rm::test::IdsOfRate;
using rm::test::RefuseOneCommitOf;
using rm::test::Via;

TEST(FormApplyIntegrity, ARefusedCommitLeavesTheItemWhereItWasAlsoAfterTheNextRun) {
    ApplyFixture f(Via::Embedded, GoodsSql() + RefuseOneCommitOf(103));
    rm::test::RecordingJournal journal;
    f.form.SetJournal(&journal);
    f.Tick({0, 1, 2, 3});
    f.form.bApplyChangeNDSClick();

    EXPECT_EQ(journal.items, (std::vector<std::string>{"101:moved", "102:moved", "103:failed"}));
    ASSERT_EQ(f.s.boxes.size(), 3u);
    const std::string& text = f.s.boxes[2].text;
    EXPECT_EQ(text.rfind("Смена ставки НДС прервана из-за ошибки. Изменено позиций: 2 из 4.\r\n"
                         "EFIBInterBaseError:RatemendForm.TrDefWrite:",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("Commit refused."), std::string::npos) << text;
    EXPECT_FALSE(f.form.Components().TrDefWrite.Active());
    EXPECT_EQ(f.ListedIds(), (Ids{103, 104, 105}));

    // A second run, for other items: the refused move is not committed with them.
    f.Tick({1, 2});
    f.form.bApplyChangeNDSClick();
    EXPECT_EQ(f.s.boxes.size(), 5u);
    EXPECT_EQ(f.Rate(0), (Ids{103}));
    EXPECT_EQ(f.Rate(20), (Ids{101, 102, 104, 105, 301, 302}));
}

// Keys wider than 32 bits: a product whose keys are BIGINT. Item 4294967301 (2^32 + 5) and rate
// 4294967296 (2^32) share their low 32 bits with item 5 and rate 0: a key cut to 32 bits would
// list, or move, the other one.
TEST(FormApplyIntegrity, WideKeysMoveExactlyTheTickedItems) {
    const std::string wideSchema =
        "recreate table \"dcNds\" (\"NdsID\" bigint not null primary key, \"Name\" varchar(50), "
        "\"Tax\" numeric(15, 2));\n"
        "recreate table \"dcItems\" (\"ItemID\" bigint not null primary key, \"Name\" "
        "varchar(100), \"FullName\" varchar(255), \"NdsID\" bigint, \"ItemsGrpID\" integer, "
        "\"UnitID\" integer);\n"
        "insert into \"dcNds\" values (0, 'Без НДС', 0);\n"
        "insert into \"dcNds\" values (20, 'НДС 20%', 20);\n"
        "insert into \"dcNds\" values (4294967296, 'НДС 2^32', 0);\n"
        "insert into \"dcItemsGrps\" values (1, 'Продукты');\n"
        "insert into \"dcItems\" values (5, 'Хлеб', 'Хлеб', 0, 1, 1);\n"
        "insert into \"dcItems\" values (4294967301, 'Соль', 'Соль', 0, 1, 1);\n"
        "insert into \"dcItems\" values (7, 'Сок', 'Сок', 4294967296, 1, 1);\n";
    struct Case {
        const char* source;
        std::int64_t sourceKey;
        Ids listed;  // sorted
        std::int64_t tick;
    };
    const Case cases[] = {
        {"Без НДС", 0, {5, 4294967301}, 4294967301},
        {"НДС 2^32", 4294967296, {7}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ApplyFixture f(Via::Embedded, wideSchema);
        f.form.LookupChosen(Control::cblNDSSelectSource,
                            f.EntryOf(Control::cblNDSSelectSource, c.source));
        Ids listed = f.ListedIds();
        std::sort(listed.begin(), listed.end());
        ASSERT_EQ(listed, c.listed);
        const Ids shown = f.ListedIds();
        const auto row = std::find(shown.begin(), shown.end(), c.tick) - shown.begin();
        f.Tick({static_cast<int>(row)});
        f.form.bApplyChangeNDSClick();

        EXPECT_EQ(f.s.boxes.size(), 2u) << f.s.BoxLines().back();
        EXPECT_EQ(f.Rate(20), (Ids{c.tick}));
        Ids rest = c.listed;
        rest.erase(std::find(rest.begin(), rest.end(), c.tick));
        EXPECT_EQ(f.Rate(c.sourceKey), rest);
        EXPECT_EQ(f.Rate(0).size() + f.Rate(4294967296).size() + f.Rate(20).size(), 3u);
    }
}

// Another user works on the same goods through the server: item 104 is deleted after the list
// was loaded, and item 102 is moved to a third rate while the run goes on. Neither is touched;
// the run goes on and says what it skipped.
TEST(FormApplyIntegrity, ItemsChangedMeanwhileAreSkippedAndTheRunGoesOn) {
    ApplyFixture f(Via::Server);
    rm::test::RecordingJournal journal;
    f.form.SetJournal(&journal);
    f.Tick({0, 1, 2, 3, 4});
    ExecSql(f.target, "delete from \"dcItems\" where \"ItemID\" = 104;");
    int item = 0;
    f.s.onProcessMessages = [&] {
        if (++item == 1) {
            ExecSql(f.target, "update \"dcItems\" set \"NdsID\" = 10 where \"ItemID\" = 102;");
        }
    };
    f.form.bApplyChangeNDSClick();

    EXPECT_EQ(journal.items, (std::vector<std::string>{"101:moved", "102:skipped", "103:moved",
                                                       "104:skipped", "105:moved"}));
    EXPECT_EQ(f.Rate(20), (Ids{101, 103, 105, 301, 302}));
    EXPECT_EQ(f.Rate(10), (Ids{102, 201, 202, 203}));
    EXPECT_EQ(f.Rate(0), Ids{});
    ASSERT_EQ(f.s.boxes.size(), 3u);
    EXPECT_EQ(f.s.BoxLines()[2],
              "Внимание|Смена ставки НДС выполнена не для всех позиций. Изменено позиций: 3 из "
              "5.\r\nПропущено позиций: 2 — после загрузки списка их изменил или удалил другой "
              "пользователь.|0x30");
    // The box comes after the layout is down and the list reloaded.
    EXPECT_FALSE(f.s.State(Control::pbChangeProgress).visible);
    EXPECT_EQ(f.ListedIds(), Ids{});
}

// An item skipped (deleted meanwhile) whose outcome the journal cannot take stops the run for
// the journal, but it changed nothing: the box must not name it as changed and unrecorded.
TEST(FormApplyIntegrity, ASkippedItemTheJournalCannotTakeIsNotCalledChanged) {
    ApplyFixture f(Via::Server);
    struct RefusingSkipped : rm::test::RecordingJournal {
        bool ItemDone(const rm::JournalItem& item) override {
            RecordingJournal::ItemDone(item);
            return item.outcome != rm::ItemOutcome::Skipped;
        }
    } journal;
    f.form.SetJournal(&journal);
    f.Tick({0, 1, 2});
    ExecSql(f.target, "delete from \"dcItems\" where \"ItemID\" = 102;");
    f.form.bApplyChangeNDSClick();

    EXPECT_EQ(journal.items, (std::vector<std::string>{"101:moved", "102:skipped"}));
    EXPECT_EQ(journal.ended.ending, rm::RunEnding::StoppedForJournal);
    EXPECT_EQ(f.Rate(20), (Ids{101, 301, 302}));
    ASSERT_EQ(f.s.boxes.size(), 3u);
    const std::string& text = f.s.boxes[2].text;
    EXPECT_EQ(text.rfind("Смена ставки НДС остановлена: журнал", 0), 0u) << text;
    EXPECT_NE(text.find("Изменено позиций: 1 из 3."), std::string::npos) << text;
    EXPECT_EQ(text.find("не записана"), std::string::npos) << text;
}

// The target rate is deleted by another user after the rate lists were loaded: a box says so
// before anything is written, and the goods list is reloaded.
TEST(FormApplyIntegrity, ADeletedTargetRateStopsTheRunBeforeItStarts) {
    ApplyFixture f(Via::Server);
    f.Tick({0, 2});
    ExecSql(f.target, "delete from \"dcNds\" where \"NdsID\" = 20;");
    f.form.bApplyChangeNDSClick();

    EXPECT_EQ(f.s.BoxLines(),
              (std::vector<std::string>{
                  rm::test::FirstConfirm("Без НДС", "НДС 20%", 2), rm::test::kSecondConfirm,
                  "Ошибка|Новая ставка НДС «НДС 20%» не найдена в базе данных: возможно, её "
                  "удалил другой пользователь. Ни одна позиция не изменена.|0x10"}));
    EXPECT_EQ(f.Rate(0), (Ids{101, 102, 103, 104, 105}));
    EXPECT_EQ(f.Rate(20), (Ids{301, 302}));
    EXPECT_EQ(std::count(f.s.calls.begin(), f.s.calls.end(), "SetVisible(pbChangeProgress,1)"), 0);
    EXPECT_EQ(f.Ticks(), (Ids{0, 0, 0, 0, 0}));  // reloaded
    EXPECT_FALSE(f.form.IsRunProcess());
}

// A goods table without its primary key holds item 105 twice, once in a group the list does not
// show. Ticking the listed one must not move the other: the update touches two rows, so it is
// rolled back and the item fails with a text that says why.
TEST(FormApplyIntegrity, AnUpdateOfMoreThanOneRowIsRolledBack) {
    const std::string noKey =
        "recreate table \"dcItems\" (\"ItemID\" integer, \"Name\" varchar(100), \"FullName\" "
        "varchar(255), \"NdsID\" integer, \"ItemsGrpID\" integer, \"UnitID\" integer);\n" +
        GoodsSql() +
        "insert into \"dcItems\" values (105, 'Сахар', 'Сахар на складе', 0, 99, 1);\n";
    ApplyFixture f(Via::Embedded, noKey);
    rm::test::RecordingJournal journal;
    f.form.SetJournal(&journal);
    ASSERT_EQ(f.ListedIds(), (Ids{101, 102, 103, 104, 105}));
    f.Tick({3, 4});
    f.form.bApplyChangeNDSClick();

    EXPECT_EQ(journal.items, (std::vector<std::string>{"104:moved", "105:failed"}));
    ASSERT_TRUE(
        f.ErrorBoxStartsWith("Смена ставки НДС прервана из-за ошибки. Изменено позиций: 1 из 2.\r\n"
                             "EDatabaseError:qApplyNDS: изменение отменено: затронуто строк: 2"));
    EXPECT_EQ(f.Rate(20), (Ids{104, 301, 302}));
    EXPECT_EQ(f.Rate(0), (Ids{101, 102, 103, 105, 105}));
    EXPECT_FALSE(f.form.Components().TrDefWrite.Active());
}

// Keys that are not whole numbers, of a rate or of an item: a list holding one is refused when it
// loads, with a box that names it, so that no key is ever read, listed or written rounded.
TEST(FormApplyIntegrity, KeysThatAreNotWholeNumbersAreRefusedWhenTheListsLoad) {
    const std::string numericRates =
        "recreate table \"dcNds\" (\"NdsID\" numeric(9, 1) not null primary key, \"Name\" "
        "varchar(50), \"Tax\" numeric(15, 2));\n"
        "insert into \"dcNds\" values (0, 'Без НДС', 0);\n"
        "insert into \"dcNds\" values (10, 'НДС 10%', 10);\n"
        "insert into \"dcNds\" values (10.5, 'НДС 10,5%', 10.5);\n"
        "insert into \"dcItemsGrps\" values (1, 'Продукты');\n"
        "insert into \"dcItems\" values (101, 'Хлеб', 'Хлеб', 10, 1, 1);\n";
    const std::string numericItems =
        "recreate table \"dcItems\" (\"ItemID\" numeric(9, 1) not null primary key, \"Name\" "
        "varchar(100), \"FullName\" varchar(255), \"NdsID\" integer, \"ItemsGrpID\" integer, "
        "\"UnitID\" integer);\n"
        "insert into \"dcNds\" values (0, 'Без НДС', 0);\n"
        "insert into \"dcNds\" values (20, 'НДС 20%', 20);\n"
        "insert into \"dcItemsGrps\" values (1, 'Продукты');\n"
        "insert into \"dcItems\" values (5, 'Соль', 'Соль', 0, 1, 1);\n"
        "insert into \"dcItems\" values (5.5, 'Хлеб', 'Хлеб', 0, 1, 1);\n";
    struct Case {
        const char* what;
        std::string sql;
        std::string box;  // the start of the one box after connecting
        bool ratesListed;
    };
    const Case cases[] = {
        {"a rate key of 10.5", numericRates,
         "Ratemend|Список ставок НДС не загружен: у ставки «НДС 10,5%» код 10.5 — не целое число",
         false},
        {"an item key of 5.5", numericItems,
         "Ratemend|Список товаров не загружен: у товара «Хлеб» код 5.5 — не целое число", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rm::test::FormFixture f(c.sql, "keys");
        f.StartLocal();
        const auto lines = f.s.BoxLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(c.box, 0), 0u) << lines[0];
        EXPECT_EQ(!f.s.lookupItems[Control::cblNDSSelectSource].empty(), c.ratesListed);
        // No goods to tick: the apply and selection buttons stay off or do nothing.
        if (f.form.GoodsList().Active()) {
            EXPECT_EQ(f.form.GoodsList().RecordCount(), 0);
            EXPECT_FALSE(f.s.State(Control::bApplyChangeNDS).enabled);
        }
        EXPECT_EQ(IdsOfRate(f.dbTarget, 20).size() + IdsOfRate(f.dbTarget, 0).size() +
                      IdsOfRate(f.dbTarget, 10).size(),
                  c.ratesListed ? 2u : 1u);
    }
}
