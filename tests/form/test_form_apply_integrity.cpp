// The apply command where the database does not simply take every update: a commit refused by
// the database, items changed by someone else since the list was loaded, a target rate deleted
// meanwhile, item keys wider than 32 bits.
#include <gtest/gtest.h>

#include <algorithm>

#include "ApplyFixture.h"

using rm::Control;
using rm::test::ApplyFixture;
using rm::test::ExecSql;
using rm::test::GoodsSql;
using rm::test::Ids;
using rm::test::Via;

namespace {

// Refuses one commit: the first that would make the move of `item` to rate 20 durable (a full
// disk or a commit-time constraint does the same). The sequence counts outside every
// transaction, so only that one commit is refused.
std::string RefuseOneCommitOf(int item) {
    return "create sequence \"gRefused\";\n"
           "create exception \"eCommitRefused\" 'commit refused';\n"
           "create trigger \"trCommitGuard\" on transaction commit as begin "
           "if (exists(select 1 from \"dcItems\" where \"ItemID\" = " +
           std::to_string(item) +
           " and \"NdsID\" = 20)) then if (gen_id(\"gRefused\", 1) = 1) then exception "
           "\"eCommitRefused\"; end;\n";
}

}  // namespace

TEST(FormApplyIntegrity, ARefusedCommitLeavesTheItemWhereItWasAlsoAfterTheNextRun) {
    ApplyFixture f(Via::Embedded, GoodsSql() + RefuseOneCommitOf(103));
    f.Tick({0, 1, 2, 3});
    f.form.bApplyChangeNDSClick();

    ASSERT_EQ(f.s.boxes.size(), 3u);
    const std::string& text = f.s.boxes[2].text;
    EXPECT_EQ(text.rfind("Смена ставки НДС прервана из-за ошибки. Изменено позиций: 2 из 4.\r\n"
                         "EFIBInterBaseError:RatemendForm.TrDefWrite:",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("Commit refused."), std::string::npos) << text;
    EXPECT_EQ(f.ListedIds(), (Ids{103, 104, 105}));

    // A second run, for other items: the refused move is not committed with them.
    f.Tick({1, 2});
    f.form.bApplyChangeNDSClick();
    EXPECT_EQ(f.s.boxes.size(), 5u);
    EXPECT_EQ(f.Rate(0), (Ids{103}));
    EXPECT_EQ(f.Rate(20), (Ids{101, 102, 104, 105, 301, 302}));
}

// Keys wider than 32 bits: a product whose keys are BIGINT. Item 4294967301 (2^32 + 5) and rate
// 4294967296 (2^32) share their low 32 bits with item 5 and rate 0: a key cut to 32 bits would
// list, or move, the other one.
TEST(FormApplyIntegrity, WideKeysMoveExactlyTheTickedItems) {
    const std::string wideSchema =
        "recreate table \"dcNds\" (\"NdsID\" bigint not null primary key, \"Name\" varchar(50), "
        "\"Tax\" numeric(15, 2));\n"
        "recreate table \"dcItems\" (\"ItemID\" bigint not null primary key, \"Name\" "
        "varchar(100), \"FullName\" varchar(255), \"NdsID\" bigint, \"ItemsGrpID\" integer, "
        "\"UnitID\" integer);\n"
        "insert into \"dcNds\" values (0, 'Без НДС', 0);\n"
        "insert into \"dcNds\" values (20, 'НДС 20%', 20);\n"
        "insert into \"dcNds\" values (4294967296, 'НДС 2^32', 0);\n"
        "insert into \"dcItemsGrps\" values (1, 'Продукты');\n"
        "insert into \"dcItems\" values (5, 'Хлеб', 'Хлеб', 0, 1, 1);\n"
        "insert into \"dcItems\" values (4294967301, 'Соль', 'Соль', 0, 1, 1);\n"
        "insert into \"dcItems\" values (7, 'Сок', 'Сок', 4294967296, 1, 1);\n";
    struct Case {
        const char* source;
        std::int64_t sourceKey;
        Ids listed;  // sorted
        std::int64_t tick;
    };
    const Case cases[] = {
        {"Без НДС", 0, {5, 4294967301}, 4294967301},
        {"НДС 2^32", 4294967296, {7}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ApplyFixture f(Via::Embedded, wideSchema);
        f.form.LookupChosen(Control::cblNDSSelectSource,
                            f.EntryOf(Control::cblNDSSelectSource, c.source));
        Ids listed = f.ListedIds();
        std::sort(listed.begin(), listed.end());
        ASSERT_EQ(listed, c.listed);
        const Ids shown = f.ListedIds();
        const auto row = std::find(shown.begin(), shown.end(), c.tick) - shown.begin();
        f.Tick({static_cast<int>(row)});
        f.form.bApplyChangeNDSClick();

        EXPECT_EQ(f.s.boxes.size(), 2u) << f.s.BoxLines().back();
        EXPECT_EQ(f.Rate(20), (Ids{c.tick}));
        Ids rest = c.listed;
        rest.erase(std::find(rest.begin(), rest.end(), c.tick));
        EXPECT_EQ(f.Rate(c.sourceKey), rest);
        EXPECT_EQ(f.Rate(0).size() + f.Rate(4294967296).size() + f.Rate(20).size(), 3u);
    }
}
