// The CSV journal on its own: fields as a Russian spreadsheet reads them back, the shape of a
// run's file in a folder of any name, one file per run, the mark of a run in progress, and where
// the files go. (A record that survives a crash: JournalCrashTest.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "journal/CsvJournal.h"
#include "journal/JournalReader.h"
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

// Another program's start, looking at a folder's marks over and over on a thread of its own until
// stopped.
class StartLookingOverAndOver {
  public:
    explicit StartLookingOverAndOver(const fs::path& dir)
        : fThread([this, dir] {
              CsvApplyJournal other({dir});
              while (!fDone) {
                  other.ResolveInterrupted();
                  ++looks;
              }
          }) {}
    ~StartLookingOverAndOver() { Stop(); }
    void Stop() {
        fDone = true;
        if (fThread.joinable()) {
            fThread.join();
        }
    }
    std::atomic<int> looks{0};

  private:
    std::atomic<bool> fDone{false};
    std::thread fThread;
};

}  // namespace

TEST(CsvJournal, FieldsReadBackAsWritten) {
    struct Case {
        std::string text;
        std::string written;
        std::string readBack;  // what the spreadsheet shows
    };
    // Every text field is quoted: a reader that guesses "," as a separator too splits nothing.
    // A line break inside a field reads " / ": each item is one physical line.
    const std::vector<Case> cases = {
        {"Хлеб ржаной", "\"Хлеб ржаной\"", "Хлеб ржаной"},
        {"", "\"\"", ""},
        {"Сок; яблочный", "\"Сок; яблочный\"", "Сок; яблочный"},
        {"Вода 0,5 л, газ.", "\"Вода 0,5 л, газ.\"", "Вода 0,5 л, газ."},
        {"Печенье \"Юбилейное\"", "\"Печенье \"\"Юбилейное\"\"\"", "Печенье \"Юбилейное\""},
        {"строка 1\r\nстрока 2", "\"строка 1 / строка 2\"", "строка 1 / строка 2"},
        {"lock\nconflict\rdeadlock\r\n", "\"lock / conflict / deadlock / \"",
         "lock / conflict / deadlock / "},
        {"\"", "\"\"\"\"", "\""},
        // Text a spreadsheet would run as a formula is shown as text.
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\"", "'=HYPERLINK(\"x\")"},
        {"-10% скидка", "\"'-10% скидка\"", "'-10% скидка"},
        {"+7 вкусов", "\"'+7 вкусов\"", "'+7 вкусов"},
        {"@SUM", "\"'@SUM\"", "'@SUM"},
        {"Вода 0,5 л -1", "\"Вода 0,5 л -1\"", "Вода 0,5 л -1"},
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
    const fs::path dir = tmp.path() / rmtest::PathOf("Касса 1");
    CsvApplyJournal journal({dir / "Logs"});
    journal.RunStarted("kassa:/base/Касса 1.fdb", {0, "Без НДС"}, {20, "НДС 20%; новая"}, 4);
    journal.ItemDone({101, "Хлеб \"Бородинский\"", ItemOutcome::Moved, ""});
    journal.ItemDone({102, "Вода", ItemOutcome::Skipped, ""});
    journal.ItemDone({103, "Соль", ItemOutcome::Failed,
                      "EFIBInterBaseError:lock conflict\r\n"
                      "deadlock"});
    journal.ItemDone({104, "Сок", ItemOutcome::Unknown, "EFIBInterBaseError:connection lost"});
    journal.RunEnded({rm::RunEnding::Cancelled});
    EXPECT_TRUE(journal.TakeNotice().text.empty());

    const auto files = JournalFiles(dir / "Logs");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], journal.File());
    EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                                 std::regex(R"(Ratemend_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.csv)")));
    const std::string bytes = rm::test::ReadBytes(files[0]);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 7) << "one physical line a record";
    const CsvRows rows = ReadJournal(files[0]);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], Header());
    EXPECT_EQ(rows[0].size(), 9u);
    const std::regex time(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)");
    // The run's database, named before any item.
    ASSERT_EQ(rows[1].size(), 9u);
    EXPECT_TRUE(std::regex_match(rows[1][0], time)) << rows[1][0];
    EXPECT_EQ((std::vector<std::string>{rows[1][1], rows[1][2], rows[1][3], rows[1][7]}),
              (std::vector<std::string>{"", "База данных: kassa:/base/Касса 1.fdb", "0", ""}));
    const std::vector<std::vector<std::string>> expected = {
        {"101", "Хлеб \"Бородинский\"", "изменён", ""},
        {"102", "Вода", "пропущен", ""},
        {"103", "Соль", "ошибка", "EFIBInterBaseError:lock conflict / deadlock"},
        {"104", "Сок", "неизвестно", "EFIBInterBaseError:connection lost"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& r = rows[i + 2];
        ASSERT_EQ(r.size(), 9u);
        EXPECT_TRUE(std::regex_match(r[0], time)) << r[0];
        EXPECT_EQ((std::vector<std::string>{r[1], r[2], r[7], r[8]}), expected[i]);
        EXPECT_EQ((std::vector<std::string>{r[3], r[4], r[5], r[6]}),
                  (std::vector<std::string>{"0", "Без НДС", "20", "НДС 20%; новая"}));
    }
    // The closing line: no item, how the run ended, the counts of the lines above and the
    // number of items ticked.
    const auto& last = rows[6];
    ASSERT_EQ(last.size(), 9u);
    EXPECT_TRUE(std::regex_match(last[0], time)) << last[0];
    EXPECT_EQ(
        (std::vector<std::string>{last[1], last[2], last[3], last[5], last[7], last[8]}),
        (std::vector<std::string>{"", "Смена ставки НДС отменена оператором", "0", "20", "итог",
                                  "изменено: 1, пропущено: 1, с ошибкой: 1, неизвестно: 1, "
                                  "отмечено для смены: 4"}));

    // The next run, even within the same second, gets a file of its own.
    journal.RunStarted("kassa:/base/Касса 1.fdb", {20, "НДС 20%"}, {0, "Без НДС"}, 1);
    journal.ItemDone({101, "Хлеб", ItemOutcome::Moved, ""});
    journal.RunEnded({rm::RunEnding::Completed});
    const auto after = JournalFiles(dir / "Logs");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(ReadJournal(files[0]).size(), 7u);  // the first file is left as it was
    const CsvRows second = ReadJournal(journal.File());
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[3][2], "Смена ставки НДС завершена");
}

// A run in progress in this process: its mark is held, and another journal reading the same
// folder at its start leaves it be.
TEST(CsvJournal, TheMarkOfARunInProgressIsLeftAlone) {
    const rmtest::TempDir tmp;
    const fs::path dir = tmp.path() / rmtest::PathOf("Журналы кассы");
    CsvApplyJournal live({dir});
    live.RunStarted("shop.fdb", {0, "Без НДС"}, {20, "НДС 20%"}, 1);
    live.ItemSaving({101, "Хлеб", ItemOutcome::Moved, ""});
    ASSERT_TRUE(fs::exists(rm::PendingMarkOf(live.File())));
    EXPECT_TRUE(CsvApplyJournal({dir}).ResolveInterrupted().text.empty());
    EXPECT_TRUE(fs::exists(rm::PendingMarkOf(live.File())));
    live.ItemDone({101, "Хлеб", ItemOutcome::Moved, ""});
    live.RunEnded({});
    EXPECT_FALSE(fs::exists(rm::PendingMarkOf(live.File())));
    EXPECT_EQ(ReadJournal(live.File()).size(), 4u);
}

// Another program starting while a run begins looks at the run's mark as it is being made: it
// must never find it unlocked, take it for a mark left behind (empty, its journal gone) and
// delete it, or a crash during that run's commits would leave no mark. A start looks at the
// folder over and over, beside marks made, written and removed over and over.
TEST(CsvJournal, AMarkBeingMadeIsNeverTakenForOneLeftBehind) {
    const rmtest::TempDir tmp;
    const fs::path dir = tmp.path() / "Logs";
    fs::create_directories(dir);
    StartLookingOverAndOver start(dir);
    int lost = 0;
    int made = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until && lost == 0) {
        const fs::path path =
            rm::PendingMarkOf(dir / ("Ratemend_" + std::to_string(made) + ".csv"));
        rm::journal::PendingMark mark;
        std::string error;
        ASSERT_TRUE(mark.Create(path, error)) << error;
        ASSERT_TRUE(mark.Write("line\r\n", error)) << error;
        if (!fs::exists(path)) {
            ++lost;
        }
        mark.Remove();
        ++made;
    }
    start.Stop();
    EXPECT_EQ(lost, 0) << "of " << made << " marks, beside " << start.looks << " looks";
    EXPECT_GT(start.looks, 10);
}

// A run's mark goes as its run ends or its journal moves to another file: another program's start
// that looks at it just then must not take its item for one left in doubt and add the item to the
// journal (the run records it itself). A start looks at the folder over and over beside marks
// made, written and removed beside their journals.
TEST(CsvJournal, AMarkBeingRemovedIsNeverTakenForOneLeftBehind) {
    const rmtest::TempDir tmp;
    const fs::path dir = tmp.path() / "Logs";
    fs::create_directories(dir);
    StartLookingOverAndOver start(dir);
    const std::string header = std::string("\xEF\xBB\xBF") + rm::kJournalHeader + "\r\n";
    const std::string line =
        "\"01.01.2026 00:00:00\";7;\"Хлеб\";0;\"Без НДС\";20;\"НДС 20%\";\"неизвестно\";\"\"\r\n";
    std::vector<fs::path> journals;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        const fs::path journal = dir / ("Ratemend_" + std::to_string(journals.size()) + ".csv");
        std::ofstream(journal, std::ios::binary) << header;
        rm::journal::PendingMark mark;
        std::string error;
        ASSERT_TRUE(mark.Create(rm::PendingMarkOf(journal), error)) << error;
        ASSERT_TRUE(mark.Write(line, error)) << error;
        mark.Remove();
        journals.push_back(journal);
    }
    start.Stop();
    int added = 0;
    for (const fs::path& j : journals) {
        added += fs::file_size(j) != header.size() ? 1 : 0;
    }
    EXPECT_EQ(added, 0) << "of " << journals.size() << " marks, beside " << start.looks << " looks";
    EXPECT_GT(start.looks, 10);
}

// What the console's undo reads of a journal file: the database, the items' outcomes (the last
// one, except that a move stands: an item listed twice, as a goods table without its keys gives
// it, is moved once and skipped the second time), and whether the file holds its run whole. The
// file as written, then changed as an earlier version wrote it, as a run killed before its end left
// it, and as a journal continued from another file begins.
TEST(CsvJournal, AJournalReadBackSaysItsDatabaseAndWhetherItHoldsTheWholeRun) {
    const rmtest::TempDir tmp;
    CsvApplyJournal journal({tmp.path()});
    journal.RunStarted("kassa:/base/shop.fdb", {0, "Без НДС"}, {20, "НДС 20%"}, 4);
    journal.ItemDone({101, "Хлеб", ItemOutcome::Moved, ""});
    journal.ItemDone({102, "Вода", ItemOutcome::Skipped, ""});
    journal.ItemDone({101, "Хлеб", ItemOutcome::Skipped, ""});
    journal.ItemDone({102, "Вода", ItemOutcome::Unknown, ""});
    journal.RunEnded({rm::RunEnding::Completed});
    const std::string written = rm::test::ReadBytes(journal.File());
    const auto lineAfter = [&](std::size_t lines) {  // where line `lines` (from 0) starts
        std::size_t at = 0;
        for (std::size_t i = 0; i < lines; ++i) {
            at = written.find("\r\n", at) + 2;
        }
        return at;
    };
    const std::string continued = "Продолжение журнала /logs/a.csv: в него больше нельзя записать";
    struct Case {
        const char* what;
        std::string text;
        std::string database;
        bool closed;
        std::string continues;
    };
    const std::vector<Case> cases = {
        {"as written", written, "kassa:/base/shop.fdb", true, ""},
        {"without the database's line",
         written.substr(0, lineAfter(1)) + written.substr(lineAfter(2)), "", true, ""},
        {"without the closing line", written.substr(0, lineAfter(6)), "kassa:/base/shop.fdb", false,
         ""},
        {"continued",
         written.substr(0, lineAfter(2)) + "\"01.01.2026 00:00:00\";;\"" + continued +
             "\";0;\"Без НДС\";20;\"НДС 20%\";;\r\n" + written.substr(lineAfter(2)),
         "kassa:/base/shop.fdb", true, continued},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = tmp.path() / "read.csv";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        const rm::JournaledRun run = rm::ReadJournaledRun(file);
        EXPECT_EQ(run.database, c.database);
        EXPECT_EQ(run.closed, c.closed);
        EXPECT_EQ(run.continues, c.continues);
        EXPECT_EQ((std::vector<std::int64_t>{run.source.id, run.target.id}),
                  (std::vector<std::int64_t>{0, 20}));
        ASSERT_EQ(run.items.size(), 2u);
        EXPECT_EQ((std::vector<std::string>{run.items[0].name, run.items[0].result,
                                            run.items[1].name, run.items[1].result}),
                  (std::vector<std::string>{"Хлеб", "изменён", "Вода", "неизвестно"}));
    }
}

TEST(CsvJournal, FoldersAreLogsInTheWorkingDirectoryThenTheUsersOwn) {
    const rmtest::TempDir tmp;
    const fs::path dir = tmp.path() / rmtest::PathOf("Касса 1");
    fs::create_directories(dir);
    const rmtest::WorkingDirectory cwd(dir);
    struct Case {
        const char* name;
        const char* xdg;   // Windows: APPDATA
        const char* home;  // Windows: unused
        std::string user;
    };
    const std::vector<Case> cases =
        rmtest::kWindows
            ? std::vector<Case>{{"APPDATA", "C:\\Users\\Оператор\\AppData\\Roaming", nullptr,
                                 "C:\\Users\\Оператор\\AppData\\Roaming\\Ratemend\\Logs"},
                                {"no APPDATA", nullptr, nullptr, ""}}
            : std::vector<Case>{
                  {"XDG_DATA_HOME", "/data/me", "/home/me", "/data/me/Ratemend/Logs"},
                  {"no XDG_DATA_HOME", nullptr, "/home/me", "/home/me/.local/share/Ratemend/Logs"},
                  {"relative XDG_DATA_HOME is ignored", "data", "/home/me",
                   "/home/me/.local/share/Ratemend/Logs"},
                  {"neither", nullptr, nullptr, ""},
              };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rm::test::ScopedEnv xdg(rmtest::kWindows ? "APPDATA" : "XDG_DATA_HOME", c.xdg);
        rm::test::ScopedEnv home("HOME", c.home);
        const auto folders = rm::DefaultJournalFolders();
        ASSERT_EQ(folders.size(), 2u);
        EXPECT_EQ(folders[0], dir / "Logs");
        EXPECT_EQ(folders[1], rmtest::PathOf(c.user));
    }
}
