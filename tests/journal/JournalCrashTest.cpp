// The CSV journal when its program dies: what was written survives, and the item in doubt is put
// on record at the next start. The program is a process of its own (a death test) that writes a
// run's journal up to a point and is then killed at once, without a clean end or a destructor:
// SIGKILL, on Windows TerminateProcess.
#include "tests/support/TestFiles.h"  // first: it brings <windows.h> on Windows

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "journal/CsvJournal.h"
#include "tests/support/CsvRead.h"
#include "tests/support/ScopedEnv.h"

namespace fs = std::filesystem;
using rm::CsvApplyJournal;
using rm::ItemOutcome;
using rm::test::CsvRows;
using rm::test::JournalFiles;
using rm::test::ReadJournal;

namespace {

struct CrashCase {
    const char* what;
    int saving;     // items put to saving before the death (the last may not be done)
    int done;       // items done
    bool tornTail;  // a piece of a line ends the file
    std::vector<std::string> ids;       // item keys in the file after the next start
    std::vector<std::string> outcomes;  // their outcomes
    bool told;                          // the next start tells the operator
};

void PrintTo(const CrashCase& c, std::ostream* os) {
    *os << c.what;
}

// The journal's folder of a case, handed to the process that dies in it: on Windows that process
// starts this test again from its beginning, and must write where this one looks.
const char* const kFolderVariable = "RATEMEND_TEST_CRASH_FOLDER";

[[noreturn]] void DieAtOnce() {
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 9);
#else
    ::raise(SIGKILL);
#endif
    std::abort();
}

#ifdef _WIN32
const auto kKilled = ::testing::ExitedWithCode(9);
#else
const auto kKilled = ::testing::KilledBySignal(SIGKILL);
#endif

// The dying program: a run of three items, the last saving left without its end.
void RunThenDie(const fs::path& dir, const CrashCase& c) {
    auto* journal = new CsvApplyJournal({dir});
    journal->RunStarted("shop.fdb", {0, "Без НДС"}, {20, "НДС 20%"}, 3);
    const char* names[] = {"Хлеб", "Вода; 0,5 л", "Соль"};
    for (int i = 0; i < c.saving; ++i) {
        const rm::JournalItem item{101 + i, names[i], ItemOutcome::Moved, ""};
        journal->ItemSaving(item);
        if (i < c.done) {
            journal->ItemDone(item);
        }
    }
    DieAtOnce();
}

class JournalCrash : public ::testing::TestWithParam<CrashCase> {};

}  // namespace

// The process dies at some point of a run. Every item finished before is in the file; the item
// whose commit was under way is named in the mark beside it, and the next start puts it into the
// journal as in doubt, once.
TEST_P(JournalCrash, AProgramThatDiesLeavesItsItemInDoubtForTheNextStart) {
    const CrashCase& c = GetParam();
    std::optional<rmtest::TempDir> tmp;
    std::optional<rm::test::ScopedEnv> handedOver;
    fs::path dir = rmtest::PathOf(rm::test::EnvOrEmpty(kFolderVariable));
    if (dir.empty()) {
        tmp.emplace();
        dir = tmp->path() / rmtest::PathOf("Касса 1");
        fs::create_directories(dir);
        handedOver.emplace(kFolderVariable, rmtest::Utf8(dir).c_str());
    }
    EXPECT_EXIT(RunThenDie(dir, c), kKilled, "");
    handedOver.reset();

    auto files = JournalFiles(dir);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(fs::exists(rm::PendingMarkOf(files[0])));
    if (c.tornTail) {
        // A line the death cut short.
        std::ofstream(files[0], std::ios::app | std::ios::binary) << "12.12.2026 1";
    }

    CsvApplyJournal next({dir});
    const rm::JournalNotice notice = next.ResolveInterrupted();
    EXPECT_EQ(!notice.text.empty(), c.told);
    EXPECT_EQ(notice.problem, c.told);
    if (c.told) {
        EXPECT_NE(notice.text.find("(код " + c.ids.back() + ")"), std::string::npos) << notice.text;
    }
    EXPECT_FALSE(fs::exists(rm::PendingMarkOf(files[0])));
    EXPECT_TRUE(next.ResolveInterrupted().text.empty());  // once

    const CsvRows rows = ReadJournal(files[0]);  // throws on a line cut short
    ASSERT_EQ(rows.size(), c.ids.size() + 2);    // the header, the database's line
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
        EXPECT_EQ(rows[i + 2][1], c.ids[i]);
        EXPECT_EQ(rows[i + 2][7], c.outcomes[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    CsvJournal, JournalCrash,
    ::testing::Values(
        CrashCase{"during the commit of item 3",
                  3,
                  2,
                  false,
                  {"101", "102", "103"},
                  {"изменён", "изменён", "неизвестно"},
                  true},
        CrashCase{"after item 2 is on record",
                  2,
                  2,
                  false,
                  {"101", "102"},
                  {"изменён", "изменён"},
                  false},
        CrashCase{"before the first commit", 1, 0, false, {"101"}, {"неизвестно"}, true},
        CrashCase{
            "with a line cut short", 2, 1, true, {"101", "102"}, {"изменён", "неизвестно"}, true}));
