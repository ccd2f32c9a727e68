// The journal of real apply runs on a real product database: each item's line is on the disk
// right after its commit or failure, a failed item is recorded with its error, a Logs folder
// that cannot be written sends the journal to the user's folder and the operator is told once, a
// journal whose file cannot be written any more goes on in the user's folder, and no item is
// moved that cannot be put on record anywhere.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>

#include "journal/CsvJournal.h"
#include "tests/form/ApplyFixture.h"
#include "tests/support/CsvRead.h"
#include "tests/support/ScopedEnv.h"

namespace fs = std::filesystem;
using rm::test::ApplyFixture;
using rm::test::CsvRows;
using rm::test::Ids;
using rm::test::IdsOfRate;
using rm::test::JournalFiles;
using rm::test::ReadJournal;

namespace {

// The apply fixture (rate 0 with goods 101..105; target "НДС 20%", key 20) with the journal as
// the program makes it: folders as seen from the working directory. The user's folder is inside
// the test's working directory.
struct JournalFixture : ApplyFixture {
    explicit JournalFixture(rm::test::Via via = rm::test::Via::Embedded,
                            const std::string& sql = rm::test::GoodsSql())
        : ApplyFixture(via, sql),
          userData(dir + "/userdata"),
          xdg("XDG_DATA_HOME", userData.c_str()),
          journal(std::make_unique<rm::CsvApplyJournal>(rm::DefaultJournalFolders())) {
        form.SetJournal(journal.get());
    }
    void TickAndApply(std::initializer_list<int> rows) {
        Tick(rows);
        s.boxes.clear();
        form.bApplyChangeNDSClick();
    }
    fs::path Logs() const { return fs::path(dir) / "Logs"; }
    fs::path UserLogs() const { return fs::path(userData) / "Ratemend" / "Logs"; }
    // The boxes after the two confirmations.
    std::vector<rm::test::ShownBox> LaterBoxes() const {
        return {s.boxes.begin() + std::min<std::size_t>(2, s.boxes.size()), s.boxes.end()};
    }

    std::string userData;
    rm::test::ScopedEnv xdg;
    std::unique_ptr<rm::CsvApplyJournal> journal;
};

// Item key and outcome of every line after the header.
std::vector<std::pair<std::string, std::string>> Outcomes(const CsvRows& rows) {
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        out.emplace_back(rows[i].at(1), rows[i].at(7));
    }
    return out;
}

using Outcome = std::vector<std::pair<std::string, std::string>>;

// Makes `at` a place where no file can be created, even by root: a regular file, or a link to
// a folder of the kernel's.
void Block(const fs::path& at, bool asFile) {
    fs::create_directories(at.parent_path());
    if (asFile) {
        std::ofstream(at) << "not a folder";
    } else {
        fs::create_directory_symlink("/sys", at);
    }
}

// Every file this process writes may grow only to `bytes` while it lives (a full disk, as far as
// the journal can tell: a write that would go beyond fails).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &fOld);
        fOldSignal = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
        rlimit limit = fOld;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fOldSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit fOld{};
    void (*fOldSignal)(int) = nullptr;
};

}  // namespace

TEST(FormJournal, EachItemIsOnTheDiskAfterItsCommitAndAFailureIsRecorded) {
    JournalFixture f;
    rm::test::RowLock lock(f.dbPath, 103);  // the third ticked row

    // Read the file while the run goes on, right after each item's commit.
    std::vector<std::size_t> linesAfterItem;
    f.s.onProcessMessages = [&] {
        linesAfterItem.push_back(ReadJournal(f.journal->File()).size() - 1);
    };
    f.TickAndApply({0, 1, 2, 3});
    lock.Release();

    EXPECT_EQ(linesAfterItem, (std::vector<std::size_t>{1, 2}));
    const auto files = JournalFiles(f.Logs());
    ASSERT_EQ(files.size(), 1u);
    const CsvRows rows = ReadJournal(files[0]);
    EXPECT_EQ(Outcomes(rows), (Outcome{{"101", "изменён"}, {"102", "изменён"}, {"103", "ошибка"}}));
    EXPECT_EQ((std::vector<std::string>{rows[1][2], rows[1][3], rows[1][4], rows[1][5], rows[1][6],
                                        rows[1][8]}),
              (std::vector<std::string>{"Хлеб полное", "0", "Без НДС", "20", "НДС 20%", ""}));
    EXPECT_EQ(rows[3][2], "Соль полное");
    EXPECT_EQ(rows[3][8].rfind("EFIBInterBaseError:RatemendForm.qApplyNDS:", 0), 0u) << rows[3][8];
    EXPECT_NE(rows[3][8].find("lock"), std::string::npos);
    // The journal says what the database holds.
    EXPECT_EQ(IdsOfRate(f.dbPath, 20), (Ids{101, 102, 301, 302}));
    // The failure box only: the journal is where it belongs, nothing to tell.
    ASSERT_EQ(f.LaterBoxes().size(), 1u);
    EXPECT_EQ(f.LaterBoxes()[0].caption, "Ошибка");

    // The next run has a file of its own.
    f.TickAndApply({0, 1});
    const auto after = JournalFiles(f.Logs());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(Outcomes(ReadJournal(f.journal->File())),
              (Outcome{{"103", "изменён"}, {"104", "изменён"}}));
    EXPECT_EQ(ReadJournal(files[0]).size(), 4u);
    EXPECT_FALSE(fs::exists(f.UserLogs()));
}

TEST(FormJournal, UnwritableLogsFolderSendsTheJournalToTheUsersFolderAndTellsOnce) {
    for (bool asFile : {true, false}) {
        SCOPED_TRACE(asFile ? "Logs is a file" : "Logs is a folder nobody may write to");
        JournalFixture f;
        Block(f.Logs(), asFile);
        f.TickAndApply({0, 1});
        EXPECT_EQ(IdsOfRate(f.dbPath, 20), (Ids{101, 102, 301, 302}));
        auto files = JournalFiles(f.UserLogs());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(Outcomes(ReadJournal(files[0])),
                  (Outcome{{"101", "изменён"}, {"102", "изменён"}}));
        const auto later = f.LaterBoxes();
        ASSERT_EQ(later.size(), 1u);
        const auto& box = later[0];
        EXPECT_EQ(box.caption, "Внимание");
        EXPECT_EQ(box.flags, 0x40u);
        EXPECT_NE(box.text.find(files[0].string()), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(f.Logs().string()), std::string::npos) << box.text;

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
    Block(f.userData, true);  // XDG_DATA_HOME is a file: no folder can be made under it
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        f.TickAndApply({0, 1, 2});
        EXPECT_EQ(IdsOfRate(f.dbPath, 20), (Ids{301, 302}));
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

// The journal's file cannot be written any further in the middle of a run (its disk is full): the
// journal goes on at once in a new file in the user's folder, whose first line names the file
// left. When that one cannot be written either, the run stops after the item in progress and the
// box names the item moved without a record. No line is written in part, and the database holds
// exactly what the files and the box say.
TEST(FormJournal, AJournalThatCannotGoOnMovesToTheUsersFolderThenStopsTheRun) {
    // Through the server: the database's own file is written by another process.
    std::string many = rm::test::GoodsSql();
    for (int id = 601; id <= 630; ++id) {
        many += "insert into \"dcItems\" values (" + std::to_string(id) + ", 'Товар', 'Товар " +
                std::to_string(id) + "', 0, 1, 1);\n";
    }
    JournalFixture f(rm::test::Via::Server, many);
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
    for (const auto& folder : {f.Logs(), f.UserLogs()}) {
        for (const auto& e : fs::directory_iterator(folder)) {
            EXPECT_EQ(e.path().extension(), ".csv") << "left behind: " << e.path();
        }
    }
    const CsvRows one = ReadJournal(first[0]);  // throws on a line cut short
    const CsvRows two = ReadJournal(second[0]);
    ASSERT_GE(one.size(), 3u);
    ASSERT_GE(two.size(), 3u);
    EXPECT_EQ(two[1][2].rfind("Продолжение журнала " + first[0].string() +
                                  ": в него больше "
                                  "нельзя записать",
                              0),
              0u)
        << two[1][2];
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

    Ids moved = recorded;
    moved.push_back(unrecorded);
    moved.push_back(301);
    moved.push_back(302);
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(f.Rate(20), moved);
    EXPECT_EQ(f.Rate(0).size(), 35u - recorded.size() - 1);
}
