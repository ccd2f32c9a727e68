// Rate lists, the goods list and the selection commands on a real product database.
#include <gtest/gtest.h>

#include "tests/form/FormFixture.h"
#include "tests/form/GoodsData.h"

using rm::Control;
using rm::test::FormFixture;
using Ids = std::vector<std::int64_t>;

namespace {

const Control kGoodsControls[] = {Control::GridItems, Control::bApplyChangeNDS, Control::bbSelAll,
                                  Control::bbSelEmpty, Control::bbSelInvert};

void ExpectGoodsControls(FormFixture& f, bool enabled) {
    for (Control c : kGoodsControls) {
        EXPECT_EQ(f.s.State(c).enabled, enabled) << rm::ControlName(c);
    }
}

void Choose(FormFixture& f, Control box, const std::string& name, int nth = 0) {
    const auto& items = f.s.lookupItems[box];
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == name && nth-- == 0) {
            f.form.LookupChosen(box, static_cast<int>(i));
            return;
        }
    }
    FAIL() << "no entry " << name;
}

// The commands that move, edit or reload the goods list, as the operator would give them while
// the window handles its messages in the middle of a walk or a load.
void TryEveryListCommand(FormFixture& f) {
    f.form.bbSelInvertClick();
    f.form.GridRowSelected(3);
    f.form.GridToggleCheck(3);
    f.form.LookupChosen(Control::cblNDSSelectSource,
                        f.EntryOf(Control::cblNDSSelectSource, "  НДС 10%  "));
    f.form.bApplyChangeNDSClick();
}

}  // namespace

TEST(FormGoods, RateZeroIsPreselectedInBothBoxesAndItsGoodsListed) {
    FormFixture f(rm::test::GoodsSql());
    f.StartLocal();
    ASSERT_TRUE(f.form.Components().Database.Connected());
    EXPECT_TRUE(f.s.boxes.empty());
    const int zero = f.EntryOf(Control::cblNDSSelectSource, "Без НДС");
    EXPECT_EQ(f.s.lookupShown[Control::cblNDSSelectSource], zero);
    EXPECT_EQ(f.s.lookupShown[Control::cblNDSSelectTarget], zero);
    EXPECT_EQ(f.form.Components().dsNDSSelectSource.FieldAsInteger("NdsID"), 0);
    EXPECT_EQ(f.form.Components().dsNDSSelectTarget.FieldAsInteger("NdsID"), 0);
    // The server's order, every tick at 0, the first row current.
    EXPECT_EQ(f.ListedIds(), (Ids{101, 102, 103, 104, 105}));
    EXPECT_EQ(f.Ticks(), (Ids{0, 0, 0, 0, 0}));
    EXPECT_EQ(f.form.GoodsList().RecNo(), 1);
    EXPECT_EQ(f.s.gridSource, &f.form.GoodsList());
    ExpectGoodsControls(f, true);
    // The goods list carries the query's fields, the repeated rate key renamed.
    EXPECT_GE(f.form.GoodsList().FieldIndex("NdsID1"), 0);
    EXPECT_EQ(f.form.GoodsList().FieldAsString("dcItemsGrpName"), "Продукты");

    f.form.FormShow();
    EXPECT_EQ(f.s.focused, Control::cblNDSSelectSource);
    ASSERT_EQ(f.s.boxes.size(), 1u);  // only the warning
    EXPECT_EQ(f.s.boxes[0].caption, "Утилита изменения ставки НДС");

    // Destroying the window closes the three datasets, then the connection.
    f.form.FormDestroy();
    EXPECT_FALSE(f.form.Components().dsNDSSelectSource.Active());
    EXPECT_FALSE(f.form.Components().dsNDSSelectTarget.Active());
    EXPECT_FALSE(f.form.Components().dsListItems.Active());
    EXPECT_FALSE(f.form.Components().TrDefRead.Active());
    EXPECT_FALSE(f.form.Components().Database.Connected());
    EXPECT_EQ(f.s.boxes.size(), 1u);
}

TEST(FormGoods, WithoutRateZeroBoxesStayEmptyUntilARateIsChosen) {
    FormFixture f(rm::test::GoodsSql(false));
    f.StartLocal();
    ASSERT_TRUE(f.form.Components().Database.Connected());
    EXPECT_EQ(f.s.lookupShown[Control::cblNDSSelectSource], -1);
    EXPECT_EQ(f.s.lookupShown[Control::cblNDSSelectTarget], -1);
    EXPECT_FALSE(f.form.GoodsList().Active());
    EXPECT_EQ(f.form.Components().dsNDSSelectSource.RecNo(), 1);
    EXPECT_EQ(f.form.Components().dsNDSSelectTarget.RecNo(), 1);
    // Connected state over a list that was never loaded.
    EXPECT_TRUE(f.s.State(Control::bApplyChangeNDS).enabled);

    Choose(f, Control::cblNDSSelectSource, "НДС 20%");
    EXPECT_EQ(f.ListedIds(), (Ids{301, 302}));
}

TEST(FormGoods, ChoosingRatesReloadsOrKeepsTheList) {
    FormFixture f(rm::test::GoodsSql());
    f.StartLocal();

    // A rate whose goods are all excluded (item 0, an item without a group).
    Choose(f, Control::cblNDSSelectSource, "Пустая");
    EXPECT_TRUE(f.form.GoodsList().Active());
    EXPECT_EQ(f.form.GoodsList().RecordCount(), 0);
    ExpectGoodsControls(f, false);

    Choose(f, Control::cblNDSSelectSource, "  НДС 10%  ");
    EXPECT_EQ(f.ListedIds(), (Ids{201, 202, 203}));
    ExpectGoodsControls(f, true);

    // Ticks survive choosing the rate already chosen...
    f.form.GridToggleCheck(1);
    f.form.GridRowSelected(0);
    EXPECT_EQ(f.Ticks(), (Ids{0, 1, 0}));
    Choose(f, Control::cblNDSSelectSource, "  НДС 10%  ");
    EXPECT_EQ(f.Ticks(), (Ids{0, 1, 0}));

    // ...and are gone after a reload; coming back brings the goods back unticked.
    Choose(f, Control::cblNDSSelectSource, "Без НДС");
    Choose(f, Control::cblNDSSelectSource, "  НДС 10%  ");
    EXPECT_EQ(f.Ticks(), (Ids{0, 0, 0}));
}

TEST(FormGoods, TwoRatesWithTheSameNameEachListTheirOwnGoods) {
    FormFixture f(rm::test::GoodsSql());
    f.StartLocal();
    Choose(f, Control::cblNDSSelectSource, "НДС 20%", 0);
    EXPECT_EQ(f.ListedIds(), (Ids{301, 302}));
    Choose(f, Control::cblNDSSelectSource, "НДС 20%", 1);
    EXPECT_EQ(f.form.Components().dsNDSSelectSource.FieldAsInteger("NdsID"), 21);
    EXPECT_EQ(f.ListedIds(), (Ids{401, 402}));
}

TEST(FormGoods, ReloadSeesUpdatesCommittedMeanwhile) {
    FormFixture f(rm::test::GoodsSql());
    f.StartLocal();
    Choose(f, Control::cblNDSSelectSource, "  НДС 10%  ");
    rm::test::ExecSql(f.dbTarget, "update \"dcItems\" set \"NdsID\" = 20 where \"ItemID\" = 202;");
    Choose(f, Control::cblNDSSelectSource, "Без НДС");
    Choose(f, Control::cblNDSSelectSource, "  НДС 10%  ");
    EXPECT_EQ(f.ListedIds(), (Ids{201, 203}));
}

TEST(FormGoods, SelectionCommands) {
    struct Case {
        const char* name;
        std::vector<int> ticked;  // rows ticked (and posted) before the command
        int pending;              // a row ticked in the grid and still pending, or -1
        void (rm::TRatemendForm::*command)();
        Ids expected;
    };
    using F = rm::TRatemendForm;
    const std::vector<Case> cases = {
        {"all over a partly ticked list", {1}, -1, &F::bbSelAllClick, {1, 1, 1, 1, 1}},
        {"none", {0, 2, 4}, -1, &F::bbSelEmptyClick, {0, 0, 0, 0, 0}},
        {"invert", {0, 2, 4}, -1, &F::bbSelInvertClick, {0, 1, 0, 1, 0}},
        {"invert twice", {0, 2, 4}, -1, nullptr, {1, 0, 1, 0, 1}},
        // The walk posts the operator's pending tick first, so invert turns it over too.
        {"invert with a pending tick", {0}, 3, &F::bbSelInvertClick, {0, 1, 1, 0, 1}},
    };
    FormFixture f(rm::test::GoodsSql());
    f.StartLocal();
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        f.form.bbSelEmptyClick();
        for (int row : tc.ticked) {
            f.form.GridToggleCheck(row);
            f.form.GoodsList().Post();
        }
        if (tc.pending >= 0) {
            f.form.GridToggleCheck(tc.pending);
            ASSERT_TRUE(f.form.GoodsList().Editing());
        }
        const int before = f.s.processMessagesCount;
        if (tc.command) {
            (f.form.*tc.command)();
        } else {
            f.form.bbSelInvertClick();
            f.form.bbSelInvertClick();
        }
        EXPECT_EQ(f.Ticks(), tc.expected);
        EXPECT_EQ(f.form.GoodsList().RecNo(), 1);
        EXPECT_EQ((f.s.processMessagesCount - before) % 5, 0);  // once per row
        EXPECT_GT(f.s.processMessagesCount, before);
        EXPECT_FALSE(f.form.GoodsList().ControlsDisabled());
    }
    EXPECT_TRUE(f.s.boxes.empty());

    // An empty list: nothing happens and nothing is shown.
    Choose(f, Control::cblNDSSelectSource, "Пустая");
    const int before = f.s.processMessagesCount;
    f.form.bbSelAllClick();
    f.form.bbSelInvertClick();
    EXPECT_EQ(f.s.processMessagesCount, before);
    EXPECT_TRUE(f.s.boxes.empty());
}

TEST(FormGoods, OtherCommandsWaitUntilAWalkIsOver) {
    FormFixture f(rm::test::GoodsSql());
    f.StartLocal();
    const int zero = f.EntryOf(Control::cblNDSSelectSource, "Без НДС");
    bool clicked = false;
    f.s.onProcessMessages = [&] {
        if (clicked) {
            return;
        }
        // Everything the operator could do between two rows of "tick all".
        clicked = true;
        TryEveryListCommand(f);
    };
    f.form.bbSelAllClick();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(f.ListedIds(), (Ids{101, 102, 103, 104, 105}));
    EXPECT_EQ(f.Ticks(), (Ids{1, 1, 1, 1, 1}));
    EXPECT_EQ(f.form.GoodsList().RecNo(), 1);
    EXPECT_FALSE(f.form.GoodsList().Editing());
    EXPECT_TRUE(f.s.boxes.empty());
    // The source box, moved on screen by the choice, shows the current rate again.
    EXPECT_EQ(f.s.lookupShown[Control::cblNDSSelectSource], zero);
    EXPECT_EQ(f.form.Components().dsNDSSelectSource.FieldAsInteger("NdsID"), 0);
}

// A long load copies its rows handling pending messages now and then (the window paints and says
// it is loading), also the first one at start-up, before the warning box. Meanwhile every other
// command on the goods list waits and a close request is refused; the result and the control
// states are those of any load.
TEST(FormGoods, ALongLoadLetsTheWindowPaintWhileOtherCommandsWait) {
    constexpr int kLong = 600;  // past two rounds of kRowsBetweenMessages
    static_assert(kLong > 2 * rm::TRatemendForm::kRowsBetweenMessages);
    FormFixture f(rm::test::GoodsSql() +
                  "execute block as declare i integer = 1001; begin while (i <= " +
                  std::to_string(1000 + kLong) +
                  ") do begin insert into \"dcItems\" (\"ItemID\", \"Name\", \"FullName\", "
                  "\"NdsID\", \"ItemsGrpID\", \"UnitID\") values (:i, 'Товар', 'Товар ' || :i, "
                  "0, 1, 1); i = i + 1; end end;\n");
    std::vector<bool> closeAllowed;
    bool loadingAtWarning = true;
    f.s.onProcessMessages = [&] {
        closeAllowed.push_back(f.form.FormCloseQuery());
        // Everything the operator could do while the list loads.
        f.form.bbSelAllClick();
        TryEveryListCommand(f);
    };
    f.s.onBox = [&](const rm::test::ShownBox&) { loadingAtWarning = f.form.IsLoading(); };
    f.StartLocal();
    f.form.FormShow();

    const std::vector<int> oneLoad = {0, 256, 512, -1};
    EXPECT_EQ(f.s.loading, oneLoad);
    EXPECT_EQ(f.s.paces, std::vector<rm::MessagePace>(2, rm::MessagePace::WhenDue));
    EXPECT_EQ(closeAllowed, (std::vector<bool>{false, false}));
    ASSERT_EQ(f.s.boxes.size(), 1u);  // the warning box, after the load
    EXPECT_FALSE(loadingAtWarning);
    EXPECT_EQ(f.ListedIds().size(), 5u + kLong);
    EXPECT_EQ(f.Ticks(), Ids(5 + kLong, 0));
    EXPECT_EQ(f.form.GoodsList().RecNo(), 1);
    EXPECT_EQ(f.form.Components().dsNDSSelectSource.FieldAsInteger("NdsID"), 0);
    EXPECT_EQ(f.s.lookupShown[Control::cblNDSSelectSource],
              f.EntryOf(Control::cblNDSSelectSource, "Без НДС"));
    EXPECT_TRUE(f.form.FormCloseQuery());

    // A reload of the same list changes the five controls as any reload does, and nothing else.
    f.s.onProcessMessages = nullptr;
    f.s.calls.clear();
    f.s.loading.clear();
    f.form.ChangeSelectedNDS();
    EXPECT_EQ(f.s.loading, oneLoad);
    EXPECT_EQ(f.s.calls,
              (std::vector<std::string>{"SetEnabled(GridItems,1)", "SetEnabled(bApplyChangeNDS,1)",
                                        "SetEnabled(bbSelAll,1)", "SetEnabled(bbSelEmpty,1)",
                                        "SetEnabled(bbSelInvert,1)"}));
    EXPECT_EQ(f.Ticks(), Ids(5 + kLong, 0));
    EXPECT_FALSE(f.form.IsLoading());
}

// A command on the list given while another rate's goods load (the buttons look usable) is not
// lost: it runs once the load is over, on the goods just loaded. The last one given counts.
TEST(FormGoods, ACommandGivenDuringALoadRunsWhenTheLoadEnds) {
    constexpr int kLong = 600;
    FormFixture f(rm::test::GoodsSql() +
                  "execute block as declare i integer = 1001; begin while (i <= " +
                  std::to_string(1000 + kLong) +
                  ") do begin insert into \"dcItems\" (\"ItemID\", \"Name\", \"FullName\", "
                  "\"NdsID\", \"ItemsGrpID\", \"UnitID\") values (:i, 'Товар', 'Товар ' || :i, "
                  "10, 1, 1); i = i + 1; end end;\n");
    f.StartLocal();
    int clicks = 0;
    f.s.onProcessMessages = [&] {
        if (f.form.IsLoading() && clicks++ == 0) {
            f.form.bbSelInvertClick();
            f.form.bbSelAllClick();  // the last one given
        }
    };
    f.form.LookupChosen(Control::cblNDSSelectSource,
                        f.EntryOf(Control::cblNDSSelectSource, "  НДС 10%  "));
    EXPECT_GT(clicks, 0);
    EXPECT_FALSE(f.form.IsLoading());
    EXPECT_EQ(f.ListedIds().size(), 3u + kLong);
    EXPECT_EQ(f.Ticks(), Ids(3 + kLong, 1));
    EXPECT_TRUE(f.s.boxes.empty());
}
