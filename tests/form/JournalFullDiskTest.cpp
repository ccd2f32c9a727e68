// The journal's file cannot be written any further in the middle of a run, as on a full disk: a
// limit on the size of the files this process writes (RLIMIT_FSIZE).
#include <gtest/gtest.h>

#include "tests/form/JournalFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Utf8Locale.h"

using rm::test::CsvRows;
using rm::test::FileSizeLimit;
using rm::test::Ids;
using rm::test::JournalFiles;
using rm::test::JournalFixture;
using rm::test::ReadJournal;
namespace fs = std::filesystem;

// The folder's name of Russian letters reaches the client library as the program's does.
[[maybe_unused]] static const bool kUtf8 = rm::test::UseUtf8Locale();

// The journal's file cannot be written any further in the middle of a run (its disk is full): the
// journal goes on at once in a new file in the user's folder, whose first line names the file
// left. When that one cannot be written either, the run stops after the item in progress and the
// box names the item moved without a record; its mark stays for the next start, which records it.
// No line is written in part, and the database holds exactly what the files and the box say.
TEST(FormJournal, AJournalThatCannotGoOnMovesToTheUsersFolderThenStopsTheRun) {
    // Through the server: the database's own file is written by another process.
    JournalFixture f(rm::test::Via::Server,
                     rm::test::GoodsSql() + rm::test::MoreGoodsAtRateZeroSql(601, 630));
    const int ticked = f.form.GoodsList().RecordCount();
    ASSERT_EQ(ticked, 35);
    f.form.bbSelAllClick();
    f.s.boxes.clear();
    {
        const FileSizeLimit full(1500);
        f.form.bApplyChangeNDSClick();
    }

    const auto first = JournalFiles(f.Logs());
    const auto second = JournalFiles(f.UserLogs());
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // Beside the journals only the mark of the item no file holds is left.
    for (const auto& folder : {f.Logs(), f.UserLogs()}) {
        for (const auto& e : fs::directory_iterator(folder)) {
            if (e.path() != rm::PendingMarkOf(second[0])) {
                EXPECT_EQ(e.path().extension(), ".csv") << "left behind: " << e.path();
            }
        }
    }
    const CsvRows one = ReadJournal(first[0]);  // throws on a line cut short
    const CsvRows two = ReadJournal(second[0]);
    ASSERT_GE(one.size(), 3u);
    ASSERT_GE(two.size(), 3u);
    // The continued file names the database too, then the file it continues.
    EXPECT_EQ(two[1][2], one[1][2]);
    EXPECT_EQ(two[1][2].rfind("База данных: ", 0), 0u) << two[1][2];
    EXPECT_EQ(two[2][2].rfind("Продолжение журнала " + rmtest::Utf8(first[0]) +
                                  ": в него больше "
                                  "нельзя записать",
                              0),
              0u)
        << two[2][2];
    Ids recorded;
    for (const CsvRows* rows : {&one, &two}) {
        for (std::size_t i = 1; i < rows->size(); ++i) {
            ASSERT_EQ((*rows)[i].size(), 9u);
            if (!(*rows)[i][1].empty()) {
                EXPECT_EQ((*rows)[i][7], "изменён");
                recorded.push_back(std::stoll((*rows)[i][1]));
            }
        }
    }

    // One box: the run stopped, the item moved that no file holds, and what the journal met.
    const auto later = f.LaterBoxes();
    ASSERT_EQ(later.size(), 1u);
    const auto& box = later[0];
    EXPECT_EQ(box.caption, "Ошибка");
    const std::string stopped =
        "Смена ставки НДС остановлена: журнал смены ставки нельзя "
        "записать ни в одну из его папок, а позицию, которую нельзя "
        "записать в журнал, утилита не изменяет. Изменено позиций: " +
        std::to_string(recorded.size() + 1) + " из 35.\r\nПозиция «";
    EXPECT_EQ(box.text.rfind(stopped, 0), 0u) << box.text;
    const std::string codeMark = "(код ";
    const auto code = box.text.find(codeMark);
    ASSERT_NE(code, std::string::npos);
    const std::int64_t unrecorded = std::stoll(box.text.substr(code + codeMark.size()));
    EXPECT_NE(box.text.find("изменена, но в журнал не записана"), std::string::npos);

    // The next start, with room on the disk, puts that item into the journal its mark is beside
    // and names it.
    ASSERT_TRUE(fs::exists(rm::PendingMarkOf(second[0])));
    const rm::JournalNotice next =
        rm::CsvApplyJournal(rm::DefaultJournalFolders()).ResolveInterrupted();
    EXPECT_NE(next.text.find("изменила позицию «"), std::string::npos) << next.text;
    EXPECT_NE(next.text.find("(код " + std::to_string(unrecorded) + ")"), std::string::npos)
        << next.text;
    EXPECT_NE(next.text.find("отмечена как «изменён»"), std::string::npos) << next.text;
    EXPECT_FALSE(fs::exists(rm::PendingMarkOf(second[0])));
    const CsvRows after = ReadJournal(second[0]);
    EXPECT_EQ(after.back().at(1), std::to_string(unrecorded));
    EXPECT_EQ(after.back().at(7), "изменён");

    Ids moved = recorded;
    moved.push_back(unrecorded);
    moved.push_back(301);
    moved.push_back(302);
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(f.Rate(20), moved);
    EXPECT_EQ(f.Rate(0).size(), 35u - recorded.size() - 1);
}
