// A database name with letters outside ASCII, and outside any one 8-bit code page, reaches its
// file through the embedded engine and through the server: the name goes to the client library
// as UTF-8 and says so. A process of its own: on Linux the client library converts file names to
// and from the character encoding of the process, fixed at its first use; the program takes the
// environment's locale (UTF-8 on a desktop), and this test sets C.UTF-8 before anything runs.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

#include "form/Components.h"
#include "form/Statements.h"
#include "tests/support/TestDb.h"

namespace {

const bool kUtf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;

}  // namespace

TEST(DatabaseName, LettersOfAnyAlphabetReachTheFile) {
    ASSERT_TRUE(kUtf8) << "no C.UTF-8 locale";
    const std::string folder = rm::test::MakeTempDir("names") + "/Базы ґ Ω 数据";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/товары.fdb";
    rm::test::CreateProductDb(path, "insert into \"dcNds\" values (10, 'НДС 10%', 10);");
    const std::string server = rm::test::ServerTarget(path);
    ASSERT_FALSE(server.empty()) << "no private server";
    for (const std::string& target : {path, server}) {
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
    std::filesystem::remove_all(std::filesystem::path(folder).parent_path());
}
