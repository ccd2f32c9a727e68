// The journal of real apply runs on a real product database, in a folder of Russian letters: each
// item's line is on the disk right after its commit or failure, a failed item is recorded with its
// error, a Logs folder that cannot be written sends the journal to the user's folder and the
// operator is told once, and no item is moved that cannot be put on record anywhere. (A journal
// whose file cannot be written any more: JournalFullDiskTest.cpp.)
#include <gtest/gtest.h>

#include "tests/form/JournalFixture.h"
#include "tests/support/Utf8Locale.h"

using rm::test::Block;
using rm::test::CsvRows;
using rm::test::Ids;
using rm::test::IdsOfRate;
using rm::test::JournalFiles;
using rm::test::JournalFixture;
using rm::test::Outcome;
using rm::test::Outcomes;
using rm::test::ReadJournal;
namespace fs = std::filesystem;

// The folder's name of Russian letters reaches the client library as the program's does.
[[maybe_unused]] static const bool kUtf8 = rm::test::UseUtf8Locale();

TEST(FormJournal, EachItemIsOnTheDiskAfterItsCommitAndAFailureIsRecorded) {
    JournalFixture f;
    rm::test::RowLock lock(f.dbTarget, 103);  // the third ticked row

    // Read the file while the run goes on, right after each item's commit.
    std::vector<std::size_t> linesAfterItem;
    f.s.onProcessMessages = [&] {
        // Less the header and the database's line.
        linesAfterItem.push_back(ReadJournal(f.journal->File()).size() - 2);
    };
    f.TickAndApply({0, 1, 2, 3});
    lock.Release();

    EXPECT_EQ(linesAfterItem, (std::vector<std::size_t>{1, 2}));
    const auto files = JournalFiles(f.Logs());
    ASSERT_EQ(files.size(), 1u);
    const CsvRows rows = ReadJournal(files[0]);
    EXPECT_EQ(Outcomes(rows), (Outcome{{"101", "изменён"}, {"102", "изменён"}, {"103", "ошибка"}}));
    // The database the window is connected to, named before the items.
    EXPECT_EQ(
        (std::vector<std::string>{rows[1][1], rows[1][2]}),
        (std::vector<std::string>{"", "База данных: " + f.form.Components().Database.DBName()}));
    EXPECT_FALSE(f.form.Components().Database.DBName().empty());
    EXPECT_EQ((std::vector<std::string>{rows[2][2], rows[2][3], rows[2][4], rows[2][5], rows[2][6],
                                        rows[2][8]}),
              (std::vector<std::string>{"Хлеб полное", "0", "Без НДС", "20", "НДС 20%", ""}));
    EXPECT_EQ(rows[4][2], "Соль полное");
    EXPECT_EQ(rows[4][8].rfind("EFIBInterBaseError:RatemendForm.qApplyNDS:", 0), 0u) << rows[4][8];
    EXPECT_NE(rows[4][8].find("lock"), std::string::npos);
    EXPECT_EQ(rm::test::Ending(rows), "Смена ставки НДС прервана ошибкой");
    // The journal says what the database holds.
    EXPECT_EQ(IdsOfRate(f.dbTarget, 20), (Ids{101, 102, 301, 302}));
    // The failure box only: the journal is where it belongs, nothing to tell.
    ASSERT_EQ(f.LaterBoxes().size(), 1u);
    EXPECT_EQ(f.LaterBoxes()[0].caption, "Ошибка");

    // The next run has a file of its own.
    f.TickAndApply({0, 1});
    const auto after = JournalFiles(f.Logs());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(Outcomes(ReadJournal(f.journal->File())),
              (Outcome{{"103", "изменён"}, {"104", "изменён"}}));
    EXPECT_EQ(ReadJournal(files[0]).size(), 6u);
    EXPECT_EQ(rm::test::Ending(ReadJournal(f.journal->File())), "Смена ставки НДС завершена");
    EXPECT_FALSE(fs::exists(f.UserLogs()));
}

TEST(FormJournal, UnwritableLogsFolderSendsTheJournalToTheUsersFolderAndTellsOnce) {
    for (bool asFile : {true, false}) {
        SCOPED_TRACE(asFile ? "Logs is a file" : "Logs is a folder nobody may write to");
        if (!asFile && rmtest::kWindows) {
            continue;  // no link to a folder of the kernel's there
        }
        JournalFixture f;
        Block(f.Logs(), asFile);
        f.TickAndApply({0, 1});
        EXPECT_EQ(IdsOfRate(f.dbTarget, 20), (Ids{101, 102, 301, 302}));
        auto files = JournalFiles(f.UserLogs());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(Outcomes(ReadJournal(files[0])),
                  (Outcome{{"101", "изменён"}, {"102", "изменён"}}));
        const auto later = f.LaterBoxes();
        ASSERT_EQ(later.size(), 1u);
        const auto& box = later[0];
        EXPECT_EQ(box.caption, "Внимание");
        EXPECT_EQ(box.flags, 0x40u);
        EXPECT_NE(box.text.find(rmtest::Utf8(files[0])), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(rmtest::Utf8(f.Logs())), std::string::npos) << box.text;

        // The second run goes there too, without a word.
        f.TickAndApply({0});
        EXPECT_TRUE(f.LaterBoxes().empty());
        files = JournalFiles(f.UserLogs());
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(Outcomes(ReadJournal(f.journal->File())), (Outcome{{"103", "изменён"}}));
    }
}

// No item is moved that cannot be put on record: with no folder to write the journal to, a run
// stops before its first item, every time, and says why.
TEST(FormJournal, NoWritableFolderStopsTheRunBeforeItsFirstItem) {
    JournalFixture f;
    Block(f.Logs(), true);
    // The user's folder (XDG_DATA_HOME, on Windows APPDATA) is a file: nothing can be made in it.
    Block(rmtest::PathOf(f.userData), true);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        f.TickAndApply({0, 1, 2});
        EXPECT_EQ(IdsOfRate(f.dbTarget, 20), (Ids{301, 302}));
        EXPECT_EQ(f.ListedIds(), (Ids{101, 102, 103, 104, 105}));
        EXPECT_EQ(f.s.progressMax, 3);
        EXPECT_FALSE(f.form.IsRunProcess());
        EXPECT_TRUE(f.journal->File().empty());
        const auto later = f.LaterBoxes();
        ASSERT_EQ(later.size(), 1u);
        const auto& box = later[0];
        EXPECT_EQ(box.caption, "Ошибка");
        EXPECT_EQ(box.flags, 0x10u);
        EXPECT_EQ(box.text.rfind("Смена ставки НДС остановлена: журнал смены ставки нельзя "
                                 "записать ни в одну из его папок",
                                 0),
                  0u)
            << box.text;
        EXPECT_NE(box.text.find("Изменено позиций: 0 из 3.\r\nЖурнал смены ставки НДС не записан"),
                  std::string::npos)
            << box.text;
    }
}

// A start that the system ends at once (a stop signal or a log-off during its first box) leaves
// the mark of an item in doubt where it is: its box would go unseen, and the next start tells it.
TEST(FormJournal, AnItemInDoubtWaitsForAStartThatCanTellIt) {
    JournalFixture f;
    fs::path journal;
    {
        rm::CsvApplyJournal dead({f.Logs()});
        dead.RunStarted(f.dbTarget, {0, "Без НДС"}, {20, "НДС 20%"}, 1);
        ASSERT_TRUE(dead.ItemSaving({105, "Сахар", rm::ItemOutcome::Moved, ""}));
        journal = dead.File();
    }  // its program ended during the commit
    f.form.FormEndSession();
    f.form.FormShow();
    for (const auto& b : f.s.boxes) {
        EXPECT_EQ(b.text.find("(код 105)"), std::string::npos) << b.text;
    }
    EXPECT_TRUE(fs::exists(rm::PendingMarkOf(journal)));

    const rm::JournalNotice next = rm::CsvApplyJournal({f.Logs()}).ResolveInterrupted();
    EXPECT_NE(next.text.find("(код 105)"), std::string::npos) << next.text;
}
