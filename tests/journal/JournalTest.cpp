// The CSV journal on its own: fields as a Russian spreadsheet reads them back, the shape of a
// run's file, one file per run, a record that survives a crash, and where the files go.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <regex>

#include "journal/CsvJournal.h"
#include "tests/support/CsvRead.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;
using rm::CsvApplyJournal;
using rm::ItemOutcome;
using rm::test::CsvRows;
using rm::test::JournalFiles;
using rm::test::ReadJournal;

namespace {

std::vector<std::string> Header() {
    return rm::test::ParseCsv(std::string(rm::kJournalHeader) + "\r\n").front();
}

}  // namespace

TEST(CsvJournal, FieldsReadBackAsWritten) {
    struct Case {
        std::string text;
        std::string written;
        std::string readBack;  // what the spreadsheet shows
    };
    const std::vector<Case> cases = {
        {"Хлеб ржаной", "Хлеб ржаной", "Хлеб ржаной"},
        {"", "", ""},
        {"Сок; яблочный", "\"Сок; яблочный\"", "Сок; яблочный"},
        {"Печенье \"Юбилейное\"", "\"Печенье \"\"Юбилейное\"\"\"", "Печенье \"Юбилейное\""},
        {"строка 1\r\nстрока 2", "\"строка 1\r\nстрока 2\"", "строка 1\r\nстрока 2"},
        {"lock\nconflict", "\"lock\nconflict\"", "lock\nconflict"},
        {"\"", "\"\"\"\"", "\""},
        // Text a spreadsheet would run as a formula is shown as text.
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\"", "'=HYPERLINK(\"x\")"},
        {"-10% скидка", "'-10% скидка", "'-10% скидка"},
        {"+7 вкусов", "'+7 вкусов", "'+7 вкусов"},
        {"@SUM", "'@SUM", "'@SUM"},
        {"Вода 0,5 л -1", "Вода 0,5 л -1", "Вода 0,5 л -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string field = rm::CsvField(c.text);
        EXPECT_EQ(field, c.written);
        const CsvRows rows = rm::test::ParseCsv("a;" + field + ";b\r\n");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], (std::vector<std::string>{"a", c.readBack, "b"}));
    }
}

TEST(CsvJournal, ARunIsOneFileWithAHeaderAndALinePerItem) {
    const rmtest::TempDir tmp;
    const fs::path& dir = tmp.path();
    CsvApplyJournal journal({dir / "Logs"});
    journal.RunStarted({0, "Без НДС"}, {20, "НДС 20%; новая"}, 4);
    journal.ItemDone({101, "Хлеб \"Бородинский\"", ItemOutcome::Moved, ""});
    journal.ItemDone({102, "Вода", ItemOutcome::Skipped, ""});
    journal.ItemDone({103, "Соль", ItemOutcome::Failed,
                      "EFIBInterBaseError:lock conflict\r\n"
                      "deadlock"});
    journal.ItemDone({104, "Сок", ItemOutcome::Unknown, "EFIBInterBaseError:connection lost"});
    journal.RunEnded();
    EXPECT_TRUE(journal.TakeNotice().text.empty());

    const auto files = JournalFiles(dir / "Logs");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], journal.File());
    EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                                 std::regex(R"(Ratemend_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.csv)")));
    const CsvRows rows = ReadJournal(files[0]);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], Header());
    EXPECT_EQ(rows[0].size(), 9u);
    const std::regex time(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)");
    const std::vector<std::vector<std::string>> expected = {
        {"101", "Хлеб \"Бородинский\"", "изменён", ""},
        {"102", "Вода", "пропущен", ""},
        {"103", "Соль", "ошибка", "EFIBInterBaseError:lock conflict\r\ndeadlock"},
        {"104", "Сок", "неизвестно", "EFIBInterBaseError:connection lost"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& r = rows[i + 1];
        ASSERT_EQ(r.size(), 9u);
        EXPECT_TRUE(std::regex_match(r[0], time)) << r[0];
        EXPECT_EQ((std::vector<std::string>{r[1], r[2], r[7], r[8]}), expected[i]);
        EXPECT_EQ((std::vector<std::string>{r[3], r[4], r[5], r[6]}),
                  (std::vector<std::string>{"0", "Без НДС", "20", "НДС 20%; новая"}));
    }

    // The next run, even within the same second, gets a file of its own.
    journal.RunStarted({20, "НДС 20%"}, {0, "Без НДС"}, 1);
    journal.ItemDone({101, "Хлеб", ItemOutcome::Moved, ""});
    journal.RunEnded();
    const auto after = JournalFiles(dir / "Logs");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(ReadJournal(files[0]).size(), 5u);  // the first file is left as it was
    EXPECT_EQ(ReadJournal(journal.File()).size(), 2u);
}

// The process dies (no clean end, no destructor) at some point of a run. Every item finished
// before is in the file; the item whose commit was under way is named in the mark beside it, and
// the next start puts it into the journal as in doubt, once. A mark whose program still runs is
// left alone.
TEST(CsvJournal, AProgramThatDiesLeavesItsItemInDoubtForTheNextStart) {
    struct Case {
        const char* what;
        int saving;     // items put to saving before the death (the last may not be done)
        int done;       // items done
        bool tornTail;  // a piece of a line ends the file
        std::vector<std::string> ids;       // item keys in the file after the next start
        std::vector<std::string> outcomes;  // their outcomes
        bool told;                          // the next start tells the operator
    };
    const Case cases[] = {
        {"during the commit of item 3",
         3,
         2,
         false,
         {"101", "102", "103"},
         {"изменён", "изменён", "неизвестно"},
         true},
        {"after item 2 is on record", 2, 2, false, {"101", "102"}, {"изменён", "изменён"}, false},
        {"before the first commit", 1, 0, false, {"101"}, {"неизвестно"}, true},
        {"with a line cut short", 2, 1, true, {"101", "102"}, {"изменён", "неизвестно"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const rmtest::TempDir tmp;
        const fs::path& dir = tmp.path();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto* journal = new CsvApplyJournal({dir});
            journal->RunStarted({0, "Без НДС"}, {20, "НДС 20%"}, 3);
            const char* names[] = {"Хлеб", "Вода; 0,5 л", "Соль"};
            for (int i = 0; i < c.saving; ++i) {
                const rm::JournalItem item{101 + i, names[i], ItemOutcome::Moved, ""};
                journal->ItemSaving(item);
                if (i < c.done) {
                    journal->ItemDone(item);
                }
            }
            if (c.tornTail) {
                std::ofstream(journal->File(), std::ios::app | std::ios::binary) << "12.12.2026 1";
            }
            ::raise(SIGKILL);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        auto files = JournalFiles(dir);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(fs::exists(rm::PendingMarkOf(files[0])));

        CsvApplyJournal next({dir});
        const rm::JournalNotice notice = next.ResolveInterrupted();
        EXPECT_EQ(!notice.text.empty(), c.told);
        EXPECT_EQ(notice.problem, c.told);
        if (c.told) {
            EXPECT_NE(notice.text.find("(код " + c.ids.back() + ")"), std::string::npos)
                << notice.text;
        }
        EXPECT_FALSE(fs::exists(rm::PendingMarkOf(files[0])));
        EXPECT_TRUE(next.ResolveInterrupted().text.empty());  // once

        const CsvRows rows = ReadJournal(files[0]);  // throws on a line cut short
        ASSERT_EQ(rows.size(), c.ids.size() + 1);
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(rows[i + 1][1], c.ids[i]);
            EXPECT_EQ(rows[i + 1][7], c.outcomes[i]);
        }
    }

    // A run in progress in this process: its mark is held, and another journal leaves it be.
    const rmtest::TempDir tmp;
    CsvApplyJournal live({tmp.path()});
    live.RunStarted({0, "Без НДС"}, {20, "НДС 20%"}, 1);
    live.ItemSaving({101, "Хлеб", ItemOutcome::Moved, ""});
    EXPECT_TRUE(CsvApplyJournal({tmp.path()}).ResolveInterrupted().text.empty());
    EXPECT_TRUE(fs::exists(rm::PendingMarkOf(live.File())));
    live.ItemDone({101, "Хлеб", ItemOutcome::Moved, ""});
    live.RunEnded();
    EXPECT_FALSE(fs::exists(rm::PendingMarkOf(live.File())));
    EXPECT_EQ(ReadJournal(live.File()).size(), 2u);
}

TEST(CsvJournal, FoldersAreLogsInTheWorkingDirectoryThenTheUsersOwn) {
    const rmtest::TempDir tmp;
    const fs::path& dir = tmp.path();
    const rmtest::WorkingDirectory cwd(dir);
    struct Case {
        const char* name;
        const char* xdg;
        const char* home;
        std::string user;
    };
    const std::vector<Case> cases = {
        {"XDG_DATA_HOME", "/data/me", "/home/me", "/data/me/Ratemend/Logs"},
        {"no XDG_DATA_HOME", nullptr, "/home/me", "/home/me/.local/share/Ratemend/Logs"},
        {"relative XDG_DATA_HOME is ignored", "data", "/home/me",
         "/home/me/.local/share/Ratemend/Logs"},
        {"neither", nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rm::test::ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        rm::test::ScopedEnv home("HOME", c.home);
        const auto folders = rm::DefaultJournalFolders();
        ASSERT_EQ(folders.size(), 2u);
        EXPECT_EQ(folders[0], dir / "Logs");
        EXPECT_EQ(folders[1], fs::path(c.user));
    }
}
