// A database name with letters outside ASCII (on Linux outside any one 8-bit code page) reaches
// its file through the embedded engine and through the server (under Wine the server alone): the
// name goes to the client library as UTF-8 and says so. A process of its own: on Linux the client
// library converts file names to and from the character encoding of the process, fixed at its
// first use; the program takes the environment's locale (UTF-8 on a desktop), and this test sets
// C.UTF-8 before anything runs. On Windows the name marked as UTF-8 needs no locale.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "form/Components.h"
#include "form/Statements.h"
#include "tests/support/HostMachine.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Utf8Locale.h"

static const bool kUtf8 = rm::test::UseUtf8Locale();

TEST(DatabaseName, LettersOfAnyAlphabetReachTheFile) {
    ASSERT_TRUE(kUtf8) << "no C.UTF-8 locale";
    // The client library takes a name only as far as the system's code page holds its letters
    // (it converts the name to that code page on its way): on Windows the letters of code page
    // 1251, elsewhere any (UTF-8).
    const std::string folder =
        rm::test::MakeTempDir("names") + (rmtest::kWindows ? "/Базы ё Ґ №1" : "/Базы ґ Ω 数据");
    std::filesystem::create_directories(rmtest::PathOf(folder));
    const std::string path = folder + "/товары.fdb";
    rm::test::CreateProductDb(path, "insert into \"dcNds\" values (10, 'НДС 10%', 10);");
    const std::string server = rm::test::ServerTarget(path);
    ASSERT_FALSE(server.empty()) << "no private server";
    std::vector<std::string> targets{server};
    if (rm::test::kEmbeddedEngine) {
        targets.push_back(path);
    }
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        rm::fb::Database db("Test.Database");
        rm::OpenAsTheWindow(db, target);
        rm::fb::Transaction tr(db, "Test.Tr", rm::ParamLines(rm::sql::kTrReadParams));
        rm::fb::Dataset ds(db, tr, "Test.ds", "select \"Name\" from \"dcNds\"");
        ds.Open();
        EXPECT_EQ(ds.FieldAsString("Name"), "НДС 10%");
        ds.Close();
        tr.Rollback();
        db.Close();
    }
    std::filesystem::remove_all(rmtest::PathOf(folder).parent_path());
}
