// The apply command where the database does not simply take every update: a commit refused by
// the database, items changed by someone else since the list was loaded, a target rate deleted
// meanwhile, item keys wider than 32 bits.
#include <gtest/gtest.h>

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
