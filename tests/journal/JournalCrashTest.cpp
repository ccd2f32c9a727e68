// The CSV journal when its program dies: what was written survives, and the item in doubt is put
// on record at the next start. The program's death is a child process killed with SIGKILL.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "journal/CsvJournal.h"
#include "tests/support/CsvRead.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;
using rm::CsvApplyJournal;
using rm::ItemOutcome;
using rm::test::CsvRows;
using rm::test::JournalFiles;
using rm::test::ReadJournal;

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
}
