// The journal of real apply runs on a real product database: each item's line is on the disk
// right after its commit or failure, a failed item is recorded with its error, a Logs folder
// that cannot be written sends the journal to the user's folder and the operator is told once,
// and a journal that cannot be written anywhere leaves the run as it would be without one.
#include <gtest/gtest.h>

#include "ApplyFixture.h"
#include "CsvJournal.h"
#include "CsvRead.h"
#include "ScopedEnv.h"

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
    JournalFixture()
        : userData(dir + "/userdata"),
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

TEST(FormJournal, NoWritableFolderLeavesTheRunAsItIsAndSaysSoOnce) {
    JournalFixture f;
    Block(f.Logs(), true);
    Block(f.userData, true);  // XDG_DATA_HOME is a file: no folder can be made under it
    f.TickAndApply({0, 1, 2});
    EXPECT_EQ(IdsOfRate(f.dbPath, 20), (Ids{101, 102, 103, 301, 302}));
    EXPECT_EQ(f.ListedIds(), (Ids{104, 105}));
    EXPECT_EQ(f.s.progressMax, 3);
    EXPECT_FALSE(f.form.IsRunProcess());
    EXPECT_TRUE(f.journal->File().empty());
    const auto later = f.LaterBoxes();
    ASSERT_EQ(later.size(), 1u);
    const auto& box = later[0];
    EXPECT_EQ(box.caption, "Внимание");
    EXPECT_EQ(box.flags, 0x30u);
    EXPECT_EQ(box.text.rfind("Журнал смены ставки НДС не записан", 0), 0u) << box.text;

    f.TickAndApply({0});
    EXPECT_EQ(IdsOfRate(f.dbPath, 20), (Ids{101, 102, 103, 104, 301, 302}));
    EXPECT_TRUE(f.LaterBoxes().empty());
}
