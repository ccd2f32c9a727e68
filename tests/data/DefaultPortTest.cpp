// "HOSTNAME:path", the form a chosen database file takes, reaches the private test server
// when the process's client configuration names the server's port as the default one.
#include <gtest/gtest.h>

#include <filesystem>

#include "form/Components.h"
#include "settings/ConnectionTarget.h"
#include "tests/support/HostMachine.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace rm;
using namespace rm::fb;

TEST(DefaultPort, HostNameAndPathReachThePrivateServer) {
    if (!test::UseServerPortForDefault()) {
        GTEST_SKIP() << "RATEMEND_TEST_SERVER_DIR is not set";
    }
    const std::string dir = test::MakeTempDir("defaultport");
    const std::string path = dir + "/product.fdb";
    test::CreateProductDb(path, "insert into \"dcNds\" values (0, 'Без НДС', 0);\n");
    // The computer's name as the "..." button takes it.
    const std::string host = GetComputerNetName();
    ASSERT_FALSE(host.empty());

    RatemendComponents window;
    Database& db = window.Database;
    db.SetDBName(host + ":" + test::HostPath(path));
    db.Open();
    Dataset ds(db, window.TrDefRead, "T.ds",
               "select mon$remote_protocol as \"P\" from mon$attachments "
               "where mon$attachment_id = current_connection");
    ds.Open();
    EXPECT_EQ(ds.FieldAsString("P"), "TCPv4");
    Dataset& rates = window.dsNDSSelectSource;
    rates.Open();
    EXPECT_EQ(rates.FieldAsString("Name"), "Без НДС");
    db.Close();
    std::filesystem::remove_all(rmtest::PathOf(dir));
}

}  // namespace
