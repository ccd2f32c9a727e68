// The console program run as an administrator runs it, on real product databases: what preview
// shows is what apply moves, undo gives the database back and leaves alone what others changed,
// several databases at once with one of them out of reach, a stop request mid-run, and command
// lines it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "form/Components.h"
#include "form/Statements.h"
#include "journal/CsvJournal.h"
#include "journal/JournalFiles.h"
#include "tests/form/GoodsData.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CsvRead.h"
#include "tests/support/HostMachine.h"
#include "tests/support/RateReads.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestFiles.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace fs = std::filesystem;
using rm::test::ProgramRun;
using Ids = std::vector<std::int64_t>;

namespace {

std::string Cli() {
    return rm::test::LocalPath(RATEMEND_CLI);
}

// Every item's rate: the whole state a run can change.
std::map<std::int64_t, std::int64_t> Rates(const std::string& target) {
    rm::fb::Database db("Test.Database");
    rm::OpenAsTheWindow(db, target);
    rm::fb::Transaction tr(db, "Test.Tr", rm::ParamLines(rm::sql::kTrReadParams));
    rm::fb::Dataset ds(db, tr, "Test.ds", "select \"ItemID\", \"NdsID\" from \"dcItems\"");
    ds.Open();
    std::map<std::int64_t, std::int64_t> rates;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        rates[ds.FieldAsInteger("ItemID")] = ds.FieldAsInteger("NdsID");
    }
    ds.Close();
    tr.Rollback();
    return rates;
}

// The keys of the item lines of a journal, with their results.
std::vector<std::pair<std::string, std::string>> Lines(const fs::path& file) {
    std::vector<std::pair<std::string, std::string>> lines;
    const auto rows = rm::test::ReadJournal(file);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (!rows[i].at(1).empty()) {
            lines.emplace_back(rows[i][1], rows[i][7]);
        }
    }
    return lines;
}

Ids MovedIn(const fs::path& file) {
    Ids ids;
    for (const auto& [key, result] : Lines(file)) {
        if (result == "изменён") {
            ids.push_back(std::stoll(key));
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A working folder and a product database of the window tests' goods (rate 0: 101..105).
struct Shop {
    explicit Shop(const std::string& tag, const std::string& extraSql = "") {
        dir = rm::test::MakeTempDir(tag);
        const std::string file = dir + (rm::test::kEmbeddedEngine ? "/" : "\\") + "product.fdb";
        rm::test::CreateProductDb(file, rm::test::GoodsSql() + extraSql);
        target = rm::test::LocalTarget(file);
    }
    ProgramRun Run(std::vector<std::string> args, bool withTarget = true) const {
        if (withTarget) {
            args.push_back("--database");
            args.push_back(target);
        }
        return rm::test::RunProgram(Cli(), args, dir);
    }
    std::vector<fs::path> Journals() const {
        return rm::test::JournalFiles(rmtest::PathOf(dir) / "Logs");
    }
    std::string dir;
    std::string target;
};

std::string Says(const ProgramRun& r) {
    return "status " + std::to_string(r.status) + "\nout:\n" + r.out + "\nerr:\n" + r.err;
}

}  // namespace

TEST(Console, CommandLinesItCannotCarryOutGiveUsageAndStatusTwo) {
    const Shop shop("cli-usage");
    std::ofstream(rmtest::PathOf(shop.dir) / "typo.txt") << "1O1\n102\n";
    struct Case {
        std::vector<std::string> args;
        const char* says;  // in standard error
    };
    const std::vector<Case> cases = {
        {{}, "Не указана команда"},
        {{"move"}, "Неизвестная команда «move»"},
        {{"apply", "--from", "0", "--to", "20"}, "либо --all, либо --items"},
        {{"apply", "--from", "0", "--to", "20", "--all", "--items", "x"}, "либо --all"},
        {{"apply", "--from", "ноль", "--to", "20", "--all"}, "целое число"},
        {{"preview", "--from", "0"}, "обе ставки"},
        {{"preview", "--from", "20", "--to", "20"}, "совпадают"},
        {{"rates", "--parallel", "0"}, "--parallel"},
        {{"rates", "--frm", "0"}, "Неизвестный параметр «--frm»"},
        {{"undo"}, "один файл журнала"},
        {{"undo", "нет-такого.csv", "--yes"}, "Не удалось открыть журнал"},
        {{"apply", "--from", "0", "--to", "20", "--items", "нет-такого.txt", "--yes"},
         "Не удалось открыть список товаров"},
        // A key mistyped on the first line is no header to pass over.
        {{"apply", "--from", "0", "--to", "20", "--items", "typo.txt", "--yes"},
         "строка 1: «1O1» не код товара"},
        // Given empty (a script's unset variable), not taken as not given: the settings file
        // names another database.
        {{"rates", "--database", ""}, "--database нужно значение, а оно пустое"},
        {{"apply", "--from", "0", "--to", "20", "--all", "--yes", "--databases", ""},
         "--databases нужно значение, а оно пустое"},
        // A change is confirmed on a terminal or by --yes: here input is no terminal.
        {{"apply", "--from", "0", "--to", "20", "--all"}, "не терминал"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = shop.Run(c.args, !c.args.empty());
        SCOPED_TRACE(Says(r));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.says;
        EXPECT_NE(r.err.find("--help"), std::string::npos);
    }
    // Nothing was changed by any of them, and help is no error.
    EXPECT_EQ(rm::test::IdsOfRate(shop.target, 20), (Ids{301, 302}));
    const ProgramRun help = shop.Run({"apply", "--help"}, false);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--items"), std::string::npos);
}

// No database named and a settings file that cannot be read (a folder in its place): the
// reader's own reason is given beside the usual words.
TEST(Console, ASettingsFileThatCannotBeReadSaysWhy) {
    const Shop shop("cli-settings");
    fs::create_directories(rmtest::PathOf(shop.dir) / "Net" / "ConnectionInfo.ini");
    const ProgramRun r = shop.Run({"rates"}, false);
    SCOPED_TRACE(Says(r));
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("или в нём не указана база данных"), std::string::npos);
    EXPECT_NE(r.err.find("Ошибка вычитывания значения"), std::string::npos);
}

TEST(Console, PreviewShowsWhatApplyThenMoves) {
    const Shop shop("cli-preview");
    // 105 is asked for twice, 301 has the target rate already, 999 does not exist.
    std::ofstream(rmtest::PathOf(shop.dir) / "items.txt")
        << "# to move\n103\n101\n105\n105\n301\n999\n";
    const std::vector<std::string> choice = {"--from", "0", "--to", "20", "--items", "items.txt"};

    std::vector<std::string> args = {"preview", "--csv"};
    args.insert(args.end(), choice.begin(), choice.end());
    const ProgramRun preview = shop.Run(args);
    SCOPED_TRACE(Says(preview));
    EXPECT_EQ(preview.status, 1) << "two keys are not among the goods of rate 0";
    const auto rows = rm::test::ParseCsv([&] {
        // Lines end as the system ends them (CR LF on Windows); read as the journal is.
        std::string crlf;
        for (char c : preview.out) {
            if (c != '\r') {
                crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
            }
        }
        return crlf;
    }());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Код товара", "Наименование товара", "Группа"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"101", "Хлеб полное", "Продукты"}));
    Ids previewed;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        previewed.push_back(std::stoll(rows[i][0]));
    }
    EXPECT_EQ(previewed, (Ids{101, 103, 105}));
    EXPECT_TRUE(shop.Journals().empty()) << "preview writes nothing";
    EXPECT_EQ(rm::test::IdsOfRate(shop.target, 20), (Ids{301, 302}));

    // preview's CSV is a list of goods as it is.
    std::ofstream(rmtest::PathOf(shop.dir) / "previewed.csv") << preview.out;
    args = {"apply", "--yes", "--from", "0", "--to", "20", "--items", "previewed.csv"};
    const ProgramRun apply = shop.Run(args);
    SCOPED_TRACE(Says(apply));
    EXPECT_EQ(apply.status, 0);
    EXPECT_EQ(rm::test::IdsOfRate(shop.target, 20), (Ids{101, 103, 105, 301, 302}));
    const auto journals = shop.Journals();
    ASSERT_EQ(journals.size(), 1u);
    EXPECT_EQ(MovedIn(journals[0]), previewed);
    EXPECT_NE(apply.out.find("изменено: 3, пропущено: 0"), std::string::npos);
}

// A list of goods or of databases saved by Notepad as "Unicode" (UTF-16 with its byte-order mark,
// either byte order) reads as one in UTF-8: every key and target, the first line too.
TEST(Console, ListsInUtf16ReadAsInUtf8) {
    const Shop shop("cli-utf16");
    const auto utf16 = [](const std::u16string& text, bool littleEndian) {
        std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
        for (const char16_t u : text) {
            const char lo = static_cast<char>(u & 0xFF);
            const char hi = static_cast<char>(u >> 8);
            bytes += littleEndian ? std::string{lo, hi} : std::string{hi, lo};
        }
        return bytes;
    };
    ASSERT_TRUE(std::all_of(shop.target.begin(), shop.target.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    const std::u16string target(shop.target.begin(), shop.target.end());
    for (const bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "UTF-16LE" : "UTF-16BE");
        std::ofstream(rmtest::PathOf(shop.dir) / "items.txt", std::ios::binary)
            << utf16(u"103\r\n# хлеб\r\n101\r\n", littleEndian);
        std::ofstream(rmtest::PathOf(shop.dir) / "shops.txt", std::ios::binary)
            << utf16(u"# магазин\r\n" + target + u"\r\n", littleEndian);
        const ProgramRun r = shop.Run({"preview", "--from", "0", "--to", "20", "--csv", "--items",
                                       "items.txt", "--databases", "shops.txt"},
                                      false);
        SCOPED_TRACE(Says(r));
        EXPECT_EQ(r.status, 0);
        // The header, then a line an item: its key first.
        std::istringstream out(r.out);
        std::string line;
        std::getline(out, line);
        Ids listed;
        while (std::getline(out, line)) {
            listed.push_back(std::stoll(line.substr(0, line.find(';'))));
        }
        EXPECT_EQ(listed, (Ids{101, 103}));
    }
}

TEST(Console, ApplyThenUndoGivesTheDatabaseBackAndUndoLeavesOthersChangesAlone) {
    const Shop shop("cli-undo");
    const auto before = Rates(shop.target);
    const ProgramRun apply = shop.Run({"apply", "--from", "0", "--to", "20", "--all", "--yes"});
    ASSERT_EQ(apply.status, 0) << Says(apply);
    ASSERT_EQ(rm::test::IdsOfRate(shop.target, 0), Ids{});
    const fs::path journal = shop.Journals().at(0);

    // Undone as it stands: everything as before.
    {
        const ProgramRun undo = shop.Run({"undo", rm::test::HostPath(journal.string()), "--yes"});
        SCOPED_TRACE(Says(undo));
        EXPECT_EQ(undo.status, 0);
        EXPECT_EQ(Rates(shop.target), before);
        EXPECT_EQ(shop.Journals().size(), 2u) << "the undo has a journal of its own";
    }

    // Moved again; meanwhile another user moves 102 to rate 10. The journal says 103 in doubt (it
    // was moved) and names 201 in doubt as well, an item of rate 0 whose commit never landed.
    ASSERT_EQ(shop.Run({"apply", "--from", "0", "--to", "20", "--all", "--yes"}).status, 0);
    const fs::path second = shop.Journals().back();
    rm::test::ExecSql(shop.target, "update \"dcItems\" set \"NdsID\" = 10 where \"ItemID\" = 102");
    rm::test::ExecSql(shop.target, "update \"dcItems\" set \"NdsID\" = 0 where \"ItemID\" = 201");
    std::string text = rm::test::ReadBytes(second);
    const auto at = text.find(";103;");
    ASSERT_NE(at, std::string::npos);
    const auto result = text.find("\"изменён\"", at);
    text.replace(result, std::string("\"изменён\"").size(), "\"неизвестно\"");
    const auto closing = text.rfind("\r\n", text.size() - 3);
    text.insert(closing + 2,
                "\"01.01.2026 00:00:00\";201;\"Молоко полное\";0;\"Без НДС\";20;\"НДС 20%\";"
                "\"неизвестно\";\"\"\r\n");
    std::ofstream(second, std::ios::binary | std::ios::trunc) << text;

    const ProgramRun undo = shop.Run({"undo", rm::test::HostPath(second.string()), "--yes"});
    SCOPED_TRACE(Says(undo));
    EXPECT_EQ(undo.status, 1) << "102 was skipped";
    EXPECT_NE(undo.out.find("102 Вода полное"), std::string::npos) << "the skipped item is named";
    EXPECT_NE(undo.out.find("«Молоко полное» (код 201) с итогом «неизвестно» не была изменена"),
              std::string::npos);
    auto expected = before;
    expected[102] = 10;
    expected[201] = 0;
    EXPECT_EQ(Rates(shop.target), expected);
    const fs::path undoJournal = shop.Journals().back();
    EXPECT_EQ(MovedIn(undoJournal), (Ids{101, 103, 104, 105}));
}

// A program killed during 105's commit, after the commit reached the database: 105's line never
// written, nor the closing line, and the mark beside the journal names 105. An undo right after
// takes 105 in from the mark before it reads the journal, wherever the journal lies, and gives
// 105 back with the rest; while a run still holds the mark, the undo refuses.
TEST(Console, AnUndoAfterACrashTakesInTheItemItsRunLeftInDoubt) {
    struct Case {
        const char* what;
        bool elsewhere;  // the journal moved to a folder of its own, the undo started from another
        bool live;       // the mark held by a run still going
    };
    for (const Case& c :
         {Case{"in the working folder's Logs", false, false},
          Case{"in a folder of its own", true, false}, Case{"its run still going", false, true}}) {
        SCOPED_TRACE(c.what);
        const Shop shop("cli-undo-doubt");
        const auto before = Rates(shop.target);
        ASSERT_EQ(shop.Run({"apply", "--from", "0", "--to", "20", "--all", "--yes"}).status, 0);
        fs::path journal = shop.Journals().at(0);
        std::string text = rm::test::ReadBytes(journal);
        const auto at = text.find(";105;");
        ASSERT_NE(at, std::string::npos);
        const auto start = text.rfind("\r\n", at) + 2;
        const auto end = text.find("\r\n", at) + 2;
        std::string line = text.substr(start, end - start);
        line.replace(line.find("\"изменён\""), std::string("\"изменён\"").size(), "\"неизвестно\"");
        text.erase(start, end - start);
        text.erase(text.rfind("\r\n", text.size() - 3) + 2);  // the closing line
        std::string workDir = shop.dir;
        if (c.elsewhere) {
            workDir = rm::test::MakeTempDir("cli-undo-doubt-elsewhere");
            const fs::path folder = rmtest::PathOf(workDir) / rmtest::PathOf("Журналы кассы");
            fs::create_directories(folder);
            fs::rename(journal, folder / journal.filename());
            journal = folder / journal.filename();
        }
        std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;
        std::optional<rm::journal::PendingMark> held;
        if (c.live) {
            held.emplace();
            std::string error;
            ASSERT_TRUE(held->Create(rm::PendingMarkOf(journal), error)) << error;
            ASSERT_TRUE(held->Write(line, error)) << error;
        } else {
            std::ofstream(rm::PendingMarkOf(journal), std::ios::binary) << line;
        }

        const ProgramRun undo = rm::test::RunProgram(
            Cli(),
            {"undo", rm::test::HostPath(journal.string()), "--yes", "--database", shop.target},
            workDir);
        SCOPED_TRACE(Says(undo));
        if (c.live) {
            EXPECT_EQ(undo.status, 2);
            EXPECT_NE(undo.err.find("ещё идёт"), std::string::npos);
            EXPECT_EQ(rm::test::IdsOfRate(shop.target, 0), Ids{});
            continue;
        }
        EXPECT_EQ(undo.status, 0);
        EXPECT_NE(undo.err.find("(код 105)"), std::string::npos) << "the item in doubt is named";
        EXPECT_EQ(Rates(shop.target), before);
        EXPECT_EQ(Lines(journal).back(),
                  (std::pair<std::string, std::string>{"105", "неизвестно"}));
        EXPECT_FALSE(fs::exists(rm::PendingMarkOf(journal)));
    }
}

// A goods table without its keys lists an item twice (its group twice here). The run takes it
// once: moved, not moved and then "skipped", and the run is clean.
TEST(Console, AnItemListedTwiceIsMovedOnce) {
    const Shop shop("cli-twice",
                    "recreate table \"dcItemsGrps\" (\"ItemsGrpID\" integer, \"Name\" "
                    "varchar(100));\n"
                    "insert into \"dcItemsGrps\" values (1, 'Продукты');\n"
                    "insert into \"dcItemsGrps\" values (1, 'Продукты');\n"
                    "insert into \"dcItemsGrps\" values (2, 'Напитки');\n");
    const ProgramRun apply = shop.Run({"apply", "--from", "0", "--to", "20", "--all", "--yes"});
    SCOPED_TRACE(Says(apply));
    EXPECT_EQ(apply.status, 0);
    EXPECT_NE(apply.out.find("изменено: 5, пропущено: 0"), std::string::npos);
    const fs::path journal = shop.Journals().at(0);
    EXPECT_EQ(Lines(journal).size(), 5u);
    EXPECT_EQ(MovedIn(journal), (Ids{101, 102, 103, 104, 105}));
}

// Item keys name other goods in another database. A journal names the database of its run, and
// undo refuses any other: here b holds goods 101..105 at the target rate, moved there by hand,
// that a's run never touched. A journal of an earlier version, naming none, still serves.
TEST(Console, UndoWorksOnlyOnTheDatabaseItsJournalNames) {
    const Shop a("cli-undo-a");
    const Shop b("cli-undo-b");
    const auto aBefore = Rates(a.target);
    ASSERT_EQ(a.Run({"apply", "--from", "0", "--to", "20", "--all", "--yes"}).status, 0);
    const fs::path journal = a.Journals().at(0);
    EXPECT_EQ(rm::test::ReadJournal(journal).at(1).at(2), "База данных: " + a.target);
    rm::test::ExecSql(b.target, "update \"dcItems\" set \"NdsID\" = 20 where \"NdsID\" = 0");
    const auto bBefore = Rates(b.target);

    const std::string path = rm::test::HostPath(journal.string());
    std::ofstream(rmtest::PathOf(b.dir) / "shops.txt") << b.target << "\n" << a.target << "\n";
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"undo", path, "--yes", "--database", b.target}, "Укажите --database "},
        {{"undo", path, "--yes", "--databases", "shops.txt"}, "--databases не подходит"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = rm::test::RunProgram(Cli(), c.args, b.dir);
        SCOPED_TRACE(Says(r));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.says;
    }
    EXPECT_EQ(Rates(b.target), bBefore);
    EXPECT_TRUE(b.Journals().empty());
    EXPECT_EQ(rm::test::IdsOfRate(a.target, 0), Ids{});

    // Without the database's line, as an earlier version wrote it, and without its closing line,
    // as a run killed before its end leaves it: undone where it is pointed, and said to be
    // possibly part of its run.
    std::string text = rm::test::ReadBytes(journal);
    const auto second = text.find("\r\n") + 2;
    text.erase(second, text.find("\r\n", second) + 2 - second);
    ASSERT_EQ(text.find("База данных"), std::string::npos);
    text.erase(text.rfind("\r\n", text.size() - 3) + 2);
    ASSERT_EQ(text.find("итог"), std::string::npos);
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;
    const ProgramRun undo = a.Run({"undo", path, "--yes"});
    SCOPED_TRACE(Says(undo));
    EXPECT_EQ(undo.status, 0);
    EXPECT_EQ(Rates(a.target), aBefore);
    EXPECT_NE(undo.err.find("не закончен строкой «итог»"), std::string::npos);
}

TEST(Console, SeveralDatabasesInParallelOneOutOfReach) {
    const Shop a("cli-many-a");
    const Shop b("cli-many-b");
    const Shop c("cli-many-c");
    // Nothing listens on port 1 of this computer.
    const std::string unreachable = "localhost/1:/nowhere/product.fdb";
    std::ofstream(rmtest::PathOf(a.dir) / "shops.txt") << "# three shops\n"
                                                       << a.target << "\n\n"
                                                       << unreachable << "\n"
                                                       << c.target << "\n";
    (void)b;
    const ProgramRun r = a.Run({"apply", "--from", "0", "--to", "20", "--all", "--yes",
                                "--databases", "shops.txt", "--parallel", "2"},
                               false);
    SCOPED_TRACE(Says(r));
    EXPECT_EQ(r.status, 3) << "one database could not be reached";
    for (const Shop* shop : {&a, &c}) {
        EXPECT_EQ(rm::test::IdsOfRate(shop->target, 20), (Ids{101, 102, 103, 104, 105, 301, 302}));
    }
    EXPECT_EQ(rm::test::IdsOfRate(b.target, 20), (Ids{301, 302})) << "not in the list";
    // One journal for each database reached, and a table with a line for each.
    const auto journals = a.Journals();
    ASSERT_EQ(journals.size(), 2u);
    for (const auto& j : journals) {
        EXPECT_EQ(MovedIn(j), (Ids{101, 102, 103, 104, 105}));
    }
    for (const std::string& t : {a.target, unreachable, c.target}) {
        EXPECT_NE(r.out.find("== " + t), std::string::npos) << t;
    }
    const auto table = r.out.find("База данных");
    ASSERT_NE(table, std::string::npos);
    EXPECT_NE(r.out.find("нет соединения", table), std::string::npos);
    EXPECT_NE(r.out.find("выполнено", table), std::string::npos);
}

#ifndef _WIN32
// Ctrl+C and the system's stop end the run after the item in progress: the database, the journal
// and the summary agree, and the journal says how the run ended.
#ifndef _WIN32
// Output that does not get there is no success: preview's list for apply's --items would be cut
// short with status 0. A pipe whose reader has gone is a failed write too, not the end of the
// program (SIGPIPE: status 141 from the shell).
TEST(Console, OutputThatCannotBeWrittenIsNoSuccess) {
    const Shop shop("cli-output");
    const std::vector<std::string> preview = {"preview", "--from", "0",          "--to",
                                              "20",      "--csv",  "--database", shop.target};
    for (const char* shell :
         {R"("$0" "$@" > /dev/full)", R"("$0" "$@" | true; exit "${PIPESTATUS[0]}")"}) {
        std::vector<std::string> args = {"-c", shell, Cli()};
        args.insert(args.end(), preview.begin(), preview.end());
        const ProgramRun r = rm::test::RunProgram("/bin/bash", args, shop.dir);
        SCOPED_TRACE(shell);
        SCOPED_TRACE(Says(r));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Вывод программы записан не полностью"), std::string::npos);
    }
    // Written whole: status 0.
    EXPECT_EQ(shop.Run({"preview", "--from", "0", "--to", "20", "--csv"}).status, 0);
}

// The journal's file fills up in the middle of a run (every file the program writes may hold 2 KB
// here, and a write beyond fails as on a full disk; its output goes through a pipe) and the journal
// goes on in the user's folder: every item is moved and recorded once, but the run's record is in
// two files, and a script must not take it for a clean run.
TEST(Console, AJournalThatWentOnInAnotherFileIsNoCleanSuccess) {
    Shop shop("cli-journal-full", rm::test::MoreGoodsAtRateZeroSql(601, 620));
    // Through the server: the database's file is not this program's to write.
    shop.target = rm::test::ServerTarget(shop.dir + "/product.fdb");
    ASSERT_FALSE(shop.target.empty()) << "no test server";
    const fs::path user = rmtest::PathOf(shop.dir) / "user";
    const char* shell = R"(trap '' XFSZ; (ulimit -f 2 && XDG_DATA_HOME="$1" exec "$0" "${@:2}") )"
                        R"(| cat; exit "${PIPESTATUS[0]}")";
    std::vector<std::string> args = {"-c", shell, Cli(), user.string()};
    for (const char* a : {"apply", "--from", "0", "--to", "20", "--all", "--yes", "--database"}) {
        args.emplace_back(a);
    }
    args.push_back(shop.target);
    const ProgramRun r = rm::test::RunProgram("/bin/bash", args, shop.dir);
    SCOPED_TRACE(Says(r));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Итог: выполнено; изменено: 25,"), std::string::npos);
    EXPECT_NE(r.err.find("Журнал смены ставки НДС продолжен в файле"), std::string::npos);

    const auto first = shop.Journals();
    const auto second = rm::test::JournalFiles(user / "Ratemend" / "Logs");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    Ids recorded = MovedIn(first[0]);
    const Ids continued = MovedIn(second[0]);
    EXPECT_FALSE(recorded.empty());
    EXPECT_FALSE(continued.empty());
    recorded.insert(recorded.end(), continued.begin(), continued.end());
    std::sort(recorded.begin(), recorded.end());
    Ids all = {101, 102, 103, 104, 105};
    for (std::int64_t id = 601; id <= 620; ++id) {
        all.push_back(id);
    }
    EXPECT_EQ(recorded, all);
    EXPECT_EQ(rm::test::IdsOfRate(shop.target, 0), Ids{});
}
#endif

TEST(Console, AStopRequestEndsTheRunAfterTheItemInProgress) {
    struct Case {
        int sig;
        const char* ending;
    };
    for (const Case c :
         {Case{SIGINT, "Смена ставки НДС отменена оператором"},
          Case{SIGTERM, "Смена ставки НДС остановлена системой (завершение работы)"},
          Case{SIGHUP, "Смена ставки НДС остановлена системой (завершение работы)"}}) {
        SCOPED_TRACE(c.ending);
        const Shop shop("cli-stop",
                        "execute block as declare i integer = 1000; begin while (i < 40000) do "
                        "begin insert into \"dcItems\" (\"ItemID\", \"Name\", \"FullName\", "
                        "\"NdsID\", \"ItemsGrpID\", \"UnitID\") values (:i, 'x', 'x', 0, 1, 1); "
                        "i = i + 1; end end");
        rm::test::RunningProgram program(
            Cli(),
            {"apply", "--from", "0", "--to", "20", "--all", "--yes", "--database", shop.target},
            shop.dir);
        ASSERT_TRUE(program.Started());
        // Some items moved, then the request.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const auto journals = shop.Journals();
            if (!journals.empty() && rm::test::ReadBytes(journals[0]).size() > 4000) {
                break;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the run did not start";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        program.Signal(c.sig);
        const ProgramRun r = program.Wait();
        SCOPED_TRACE(Says(r));
        EXPECT_EQ(r.status, 1);
        const fs::path journal = shop.Journals().at(0);
        const auto rows = rm::test::ReadJournal(journal);
        EXPECT_EQ(rows.back().at(2), c.ending);
        Ids moved = rm::test::IdsOfRate(shop.target, 20);
        moved.erase(std::remove_if(moved.begin(), moved.end(),
                                   [](std::int64_t id) { return id == 301 || id == 302; }),
                    moved.end());
        EXPECT_EQ(MovedIn(journal), moved);
        EXPECT_GT(moved.size(), 0u);
        EXPECT_LT(moved.size(), 39005u) << "the run did not stop";
        EXPECT_NE(r.out.find("изменено: " + std::to_string(moved.size())), std::string::npos);
        EXPECT_FALSE(fs::exists(fs::path(journal.string() + ".pending")));
    }
}
#endif
