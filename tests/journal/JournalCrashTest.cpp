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
    bool closingLine = false;           // the run's closing line ends the file (a death after
                                        // the run, before its mark went)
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

// A folder of its own where a run of case c died: its journal files after the death.
struct DeadRun {
    explicit DeadRun(const CrashCase& c) {
        dir = rmtest::PathOf(rm::test::EnvOrEmpty(kFolderVariable));
        if (dir.empty()) {
            tmp.emplace();
            dir = tmp->path() / rmtest::PathOf("Касса 1");
            fs::create_directories(dir);
            handedOver.emplace(kFolderVariable, rmtest::Utf8(dir).c_str());
        }
        EXPECT_EXIT(RunThenDie(dir, c), kKilled, "");
        handedOver.reset();
        files = JournalFiles(dir);
    }
    std::optional<rmtest::TempDir> tmp;
    std::optional<rm::test::ScopedEnv> handedOver;
    fs::path dir;
    std::vector<fs::path> files;
};

const CrashCase kDuringItem3{"during the commit of item 3", 3, 2, false, {}, {}, true};

}  // namespace

// The process dies at some point of a run. Every item finished before is in the file; the item
// whose commit was under way is named in the mark beside it, and the next start puts it into the
// journal as in doubt, once.
TEST_P(JournalCrash, AProgramThatDiesLeavesItsItemInDoubtForTheNextStart) {
    const CrashCase& c = GetParam();
    const DeadRun dead(c);
    const fs::path& dir = dead.dir;
    const auto& files = dead.files;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(fs::exists(rm::PendingMarkOf(files[0])));
    if (c.tornTail) {
        // A line the death cut short.
        std::ofstream(files[0], std::ios::app | std::ios::binary) << "12.12.2026 1";
    }
    if (c.closingLine) {
        std::ofstream(files[0], std::ios::app | std::ios::binary)
            << "\"12.12.2026 10:00:00\";;\"Смена ставки НДС завершена\";0;\"Без НДС\";20;\"НДС "
               "20%\";\"итог\";\"изменено: 2\"\r\n";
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
    // The header, the database's line, the closing line when there is one.
    ASSERT_EQ(rows.size(), c.ids.size() + 2 + (c.closingLine ? 1 : 0));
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
        CrashCase{"after the closing line",
                  2,
                  2,
                  false,
                  {"101", "102"},
                  {"изменён", "изменён"},
                  false,
                  true},
        CrashCase{
            "with a line cut short", 2, 1, true, {"101", "102"}, {"изменён", "неизвестно"}, true}));

// The journal cannot take the item in doubt at the next start: the operator is told of the item
// all the same. A journal that cannot be read now (here a folder in its place) keeps its mark
// for a later start, which then records the item; one deleted since leaves nothing to wait for.
TEST(CsvJournal, AnItemInDoubtIsToldEvenWhenItsJournalCannotTakeIt) {
    const DeadRun dead(kDuringItem3);
    ASSERT_EQ(dead.files.size(), 1u);
    const fs::path journal = dead.files[0];
    const fs::path mark = rm::PendingMarkOf(journal);
    const fs::path aside = dead.dir / "aside";
    fs::rename(journal, aside);
    fs::create_directory(journal);
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        const rm::JournalNotice n = CsvApplyJournal({dead.dir}).ResolveInterrupted();
        EXPECT_TRUE(n.problem);
        EXPECT_NE(n.text.find("(код 103)"), std::string::npos) << n.text;
        EXPECT_NE(n.text.find("сейчас нельзя"), std::string::npos) << n.text;
        EXPECT_TRUE(fs::exists(mark));
    }
    fs::remove(journal);
    fs::rename(aside, journal);
    const rm::JournalNotice n = CsvApplyJournal({dead.dir}).ResolveInterrupted();
    EXPECT_NE(n.text.find("отмечена как «неизвестно»"), std::string::npos) << n.text;
    EXPECT_FALSE(fs::exists(mark));
    EXPECT_EQ(ReadJournal(journal).back().at(1), "103");
    EXPECT_EQ(ReadJournal(journal).back().at(7), "неизвестно");

    // A mark whose journal was deleted since: told once, and the mark goes.
    std::ofstream(dead.dir / "Ratemend_2026-01-01_00-00-00.csv.pending", std::ios::binary)
        << "\"01.01.2026 00:00:00\";104;\"Сок\";0;\"Без НДС\";20;\"НДС "
           "20%\";\"неизвестно\";\"\"\r\n";
    const rm::JournalNotice goneNotice = CsvApplyJournal({dead.dir}).ResolveInterrupted();
    EXPECT_NE(goneNotice.text.find("(код 104)"), std::string::npos) << goneNotice.text;
    EXPECT_NE(goneNotice.text.find("уже нет"), std::string::npos) << goneNotice.text;
    EXPECT_TRUE(CsvApplyJournal({dead.dir}).ResolveInterrupted().text.empty());
}
