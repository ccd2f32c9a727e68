// The journal when the system cannot force its file to the disk (a failing disk, a network share
// that lost its server): the run's end says so. This program's own calls to fsync go through the
// wrapper below (linked with --wrap=fsync).
#include <gtest/gtest.h>

#include <cerrno>

#include "journal/CsvJournal.h"
#include "tests/support/CsvRead.h"
#include "tests/support/TestFiles.h"

namespace {

bool gFsyncFails = false;

}  // namespace

extern "C" int __real_fsync(int fd);

extern "C" int __wrap_fsync(int fd) {
    if (gFsyncFails) {
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

namespace fs = std::filesystem;
using rm::ItemOutcome;

// The last lines of a run are forced to the disk when its journal closes. When that fails, the
// operator hears of it at the run's end, naming the file, instead of a run that looks recorded.
TEST(JournalSyncFailure, AJournalThatCannotBeForcedToTheDiskIsToldAtTheRunsEnd) {
    const rmtest::TempDir tmp;
    const fs::path dir = tmp.path() / "Logs";
    rm::CsvApplyJournal journal({dir});
    journal.RunStarted("shop.fdb", {20, "НДС 20%"}, {0, "Без НДС"}, 2);
    ASSERT_TRUE(journal.ItemSaving({101, "Хлеб", ItemOutcome::Moved, ""}));
    ASSERT_TRUE(journal.ItemDone({101, "Хлеб", ItemOutcome::Moved, ""}));
    ASSERT_TRUE(journal.ItemSaving({102, "Соль", ItemOutcome::Moved, ""}));
    ASSERT_TRUE(journal.ItemDone({102, "Соль", ItemOutcome::Moved, ""}));
    ASSERT_TRUE(journal.TakeNotice().text.empty());

    gFsyncFails = true;
    journal.RunEnded({rm::RunEnding::Completed});
    gFsyncFails = false;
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
