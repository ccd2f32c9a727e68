// The journal when the system cannot force its file to the disk (a failing disk, a network share
// that lost its server): the run's end says so. This program's own calls to fsync go through the
// wrapper below (linked with --wrap=fsync). And when it cannot write an item's line anywhere (a
// full disk): the item's mark tells the next start.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "journal/CsvJournal.h"
#include "tests/support/CsvRead.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFiles.h"

namespace {

int gFailing = 0;  // calls to fsync left to fail; -1: every one

}  // namespace

extern "C" int __real_fsync(int fd);

extern "C" int __wrap_fsync(int fd) {
    if (gFailing != 0) {
        gFailing -= gFailing > 0 ? 1 : 0;
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

namespace fs = std::filesystem;
using rm::ItemOutcome;

namespace {

// A run of two items: 101 moved and recorded, 102 being saved.
bool SaveBreadMovedThenSalt(rm::CsvApplyJournal& journal) {
    journal.RunStarted("shop.fdb", {20, "НДС 20%"}, {0, "Без НДС"}, 2);
    return journal.ItemSaving({101, "Хлеб", ItemOutcome::Moved, ""}) &&
           journal.ItemDone({101, "Хлеб", ItemOutcome::Moved, ""}) &&
           journal.ItemSaving({102, "Соль", ItemOutcome::Moved, ""});
}

}  // namespace

// The last lines of a run are forced to the disk when its journal closes. When that fails, the
// operator hears of it at the run's end, naming the file, instead of a run that looks recorded.
TEST(JournalSyncFailure, AJournalThatCannotBeForcedToTheDiskIsToldAtTheRunsEnd) {
    const rmtest::TempDir tmp;
    const fs::path dir = tmp.path() / "Logs";
    rm::CsvApplyJournal journal({dir});
    ASSERT_TRUE(SaveBreadMovedThenSalt(journal));
    ASSERT_TRUE(journal.ItemDone({102, "Соль", ItemOutcome::Moved, ""}));
    ASSERT_TRUE(journal.TakeNotice().text.empty());

    gFailing = -1;
    journal.RunEnded({rm::RunEnding::Completed});
    gFailing = 0;
    const rm::JournalNotice notice = journal.TakeNotice();
    EXPECT_TRUE(notice.problem);
    EXPECT_NE(notice.text.find(rmtest::Utf8(journal.File())), std::string::npos) << notice.text;
    EXPECT_NE(notice.text.find("не удалось сохранить на диск"), std::string::npos) << notice.text;
    // What the system did take stays as written, and the run's mark is gone.
    const rm::test::CsvRows rows = rm::test::ReadJournal(journal.File());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4][7], "итог");
    EXPECT_FALSE(fs::exists(rm::PendingMarkOf(journal.File())));

    // The next run, on a disk that takes it, ends without a word.
    journal.RunStarted("shop.fdb", {20, "НДС 20%"}, {0, "Без НДС"}, 1);
    journal.RunEnded({rm::RunEnding::Completed});
    EXPECT_TRUE(journal.TakeNotice().text.empty());
}

// During a run the file is forced once a second. When that fails, the line just written stays in
// the file (whether it reached the disk is unknown, but it is the item's only record when no other
// folder takes the journal) and the journal goes on in the next folder, which holds it as well.
TEST(JournalSyncFailure, ALineThatCannotBeForcedStaysInItsFile) {
    const rmtest::TempDir tmp;
    const auto keys = [](const fs::path& file) {
        std::vector<std::string> k;
        for (const auto& row : rm::test::ReadJournal(file)) {
            if (row.size() > 1 && !row[1].empty() && row[1] != "Код товара") {
                k.push_back(row[1]);
            }
        }
        return k;
    };
    for (const bool nextFolder : {false, true}) {
        SCOPED_TRACE(nextFolder ? "a next folder" : "no next folder");
        const fs::path first = tmp.path() / (nextFolder ? "Logs2" : "Logs1");
        const fs::path second = tmp.path() / "User";
        std::vector<fs::path> folders = {first};
        if (nextFolder) {
            folders.push_back(second);
        }
        rm::CsvApplyJournal journal(folders);
        journal.RunStarted("shop.fdb", {20, "НДС 20%"}, {0, "Без НДС"}, 2);
        ASSERT_TRUE(journal.ItemDone({101, "Хлеб", ItemOutcome::Moved, ""}));
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the next line forces
        gFailing = 1;
        EXPECT_EQ(journal.ItemDone({102, "Соль", ItemOutcome::Moved, ""}), nextFolder);
        gFailing = 0;
        EXPECT_TRUE(journal.TakeNotice().problem);
        journal.RunEnded(
            {nextFolder ? rm::RunEnding::Completed : rm::RunEnding::StoppedForJournal});

        const auto left = rm::test::JournalFiles(first);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(keys(left[0]), (std::vector<std::string>{"101", "102"}));
        if (nextFolder) {
            ASSERT_EQ(journal.File().parent_path(), second);
            EXPECT_EQ(keys(journal.File()), (std::vector<std::string>{"102"}));
        }
    }
}

// An item's line that no journal file can take (its only folder is full): the run stops. An item
// whose commit went through, or may have, keeps its mark, now holding its own line, and the next
// start puts that line into the journal and tells the operator why it was missing; a skipped item
// changed nothing and leaves no mark.
TEST(JournalFullDisk, AnItemsLineNoFileCanTakeIsPutInByTheNextStart) {
    struct Case {
        ItemOutcome outcome;
        const char* error;
        const char* told;  // nullptr: no mark is left
        const char* result;
    };
    for (const Case c : {
             Case{ItemOutcome::Moved, "",
                  "изменила позицию «Соль» (код 102), но записать это в "
                  "журнал не смогла",
                  "изменён"},
             Case{ItemOutcome::Unknown, "connection lost",
                  "не смогла записать в журнал позицию «Соль» (код 102), во время сохранения "
                  "которой прервалась связь с базой данных",
                  "неизвестно"},
             Case{ItemOutcome::Skipped, "", nullptr, nullptr},
         }) {
        SCOPED_TRACE(c.result ? c.result : "skipped");
        const rmtest::TempDir tmp;
        const fs::path dir = tmp.path() / "Logs";
        rm::CsvApplyJournal journal({dir});
        ASSERT_TRUE(SaveBreadMovedThenSalt(journal));
        const fs::path file = journal.File();
        {
            const rm::test::FileSizeLimit full(fs::file_size(file));
            EXPECT_FALSE(journal.ItemDone({102, "Соль", c.outcome, c.error}));
        }
        journal.RunEnded({rm::RunEnding::StoppedForJournal});
        EXPECT_EQ(fs::exists(rm::PendingMarkOf(file)), c.told != nullptr);

        const rm::JournalNotice next = rm::CsvApplyJournal({dir}).ResolveInterrupted();
        const rm::test::CsvRows rows = rm::test::ReadJournal(file);
        EXPECT_FALSE(fs::exists(rm::PendingMarkOf(file)));
        if (c.told == nullptr) {
            EXPECT_TRUE(next.text.empty()) << next.text;
            EXPECT_EQ(rows.back().at(1), "101");
            continue;
        }
        EXPECT_NE(next.text.find(c.told), std::string::npos) << next.text;
        EXPECT_NE(next.text.find(std::string("отмечена как «") + c.result + "»"), std::string::npos)
            << next.text;
        EXPECT_EQ(rows.back().at(1), "102");
        EXPECT_EQ(rows.back().at(7), c.result);
        EXPECT_EQ(rows.back().at(8), c.error);
    }
}
