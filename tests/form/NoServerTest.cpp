// A file picked with "..." on a computer where no Firebird server answers (the package brings
// only the embedded engine): the connect error's box says in Russian what is missing, besides the
// engine's own words. A process of its own: this process's client library is pointed at a port
// where nothing listens before it is loaded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "form/Texts.h"
#include "tests/form/ConnectChecks.h"
#include "tests/form/GoodsData.h"

namespace fs = std::filesystem;

namespace {

// A Firebird client root of the system's files whose default port nobody serves.
bool PointDefaultPortNowhere(const fs::path& root) {
    const fs::path system = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
    std::error_code ec;
    fs::create_directories(root, ec);
    for (const char* f : {"plugins", "intl", "UDF", "lib", "firebird.msg", "plugins.conf"}) {
        fs::create_directory_symlink(system / f, root / f, ec);
        if (ec) {
            fs::create_symlink(system / f, root / f, ec);
        }
    }
    std::ofstream(root / "firebird.conf") << "RemoteServicePort = 9\n";  // the discard port
    return setenv("FIREBIRD", root.c_str(), 1) == 0;
}

const bool kNoServer = PointDefaultPortNowhere(fs::temp_directory_path() / "ratemend-noserver");

}  // namespace

TEST(FormNoServer, APickedFileWithNoServerHereSaysWhatIsMissing) {
    ASSERT_TRUE(kNoServer);
    rm::test::FormFixture f(rm::test::GoodsSql());
    f.form.FormCreate();  // no settings: disconnected
    f.s.boxes.clear();
    f.s.fileAnswers = {f.dbPath};
    f.form.bDBChangePathClick();
    ASSERT_EQ(f.s.boxes.size(), 2u);
    const auto& box = f.s.boxes[0];
    EXPECT_EQ(box.caption, "Ошибка");
    EXPECT_EQ(box.flags, 0x130u);
    EXPECT_EQ(box.text.rfind("Ошибка при подключении к БД EFIBInterBaseError:", 0), 0u) << box.text;
    EXPECT_NE(box.text.find("Unable to complete network request to host"), std::string::npos)
        << box.text;
    EXPECT_NE(box.text.find(rm::texts::kNoServerHere), std::string::npos) << box.text;
    EXPECT_EQ(f.s.BoxLines()[1], rm::test::kNotConnectedBox);
    rm::test::ExpectDisconnected(f);
}
