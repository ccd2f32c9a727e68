// The apply command on a real product database: every way a run can end, the confirmations,
// progress, cancel, a failure on a locked row, and close requests during a run.
#include <gtest/gtest.h>

#include "tests/form/ApplyFixture.h"

using rm::Control;
using rm::test::ApplyFixture;
using rm::test::FirstConfirm;
using rm::test::FormFixture;
using rm::test::Ids;
using rm::test::kSecondConfirm;

TEST(FormApply, NothingTickedShowsMessageWithTheFilterOnThenReloads) {
    ApplyFixture f;
    rm::test::ExecSql(f.dbTarget, "update \"dcItems\" set \"NdsID\" = 10 where \"ItemID\" = 105;");
    int shownDuringMessage = -1;
    f.s.onBox = [&](const rm::test::ShownBox&) {
        shownDuringMessage = f.form.GoodsList().ShownCount();
    };
    f.form.bApplyChangeNDSClick();
    EXPECT_EQ(f.s.BoxLines(), (std::vector<std::string>{"message|Нет выбраных записей"}));
    EXPECT_EQ(shownDuringMessage, 0);
    EXPECT_EQ(f.ListedIds(), (Ids{101, 102, 103, 104}));  // reloaded
}

TEST(FormApply, EqualRatesOrARefusalEndShortAndKeepTheTicks) {
    struct Case {
        const char* name;
        bool sameRate;
        std::vector<int> answers;
        std::vector<std::string> boxes;
    };
    const std::vector<Case> cases = {
        {"equal rates", true, {}, {"message|Выбранные ставки НДС одинаковы"}},
        {"first refused", false, {rm::mb::IDCANCEL}, {FirstConfirm("Без НДС", "НДС 20%", 2)}},
        {"second refused",
         false,
         {rm::mb::IDOK, rm::mb::IDCANCEL},
         {FirstConfirm("Без НДС", "НДС 20%", 2), kSecondConfirm}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        ApplyFixture f;
        if (tc.sameRate) {
            f.form.LookupChosen(Control::cblNDSSelectTarget,
                                f.EntryOf(Control::cblNDSSelectTarget, "Без НДС"));
        }
        rm::test::ExecSql(f.dbTarget,
                          "update \"dcItems\" set \"NdsID\" = 10 where \"ItemID\" = 105;");
        f.Tick({1, 3});
        f.s.boxAnswers.assign(tc.answers.begin(), tc.answers.end());
        f.form.bApplyChangeNDSClick();
        EXPECT_EQ(f.s.BoxLines(), tc.boxes);
        // Not reloaded (105 moved away meanwhile is still listed), all rows shown, ticks kept.
        EXPECT_EQ(f.ListedIds(), (Ids{101, 102, 103, 104, 105}));
        EXPECT_EQ(f.Ticks(), (Ids{0, 1, 0, 1, 0}));
        EXPECT_EQ(f.Rate(20), (Ids{301, 302}));
        EXPECT_FALSE(f.form.IsRunProcess());
    }
}

TEST(FormApply, FullRunMovesEveryTickedItemWithProgressAndNoMessage) {
    ApplyFixture f;
    f.Tick({0, 2});
    f.form.GridToggleCheck(4);  // clicked just before pressing: still a pending edit, counts
    std::vector<bool> closeAllowed;
    f.s.onProcessMessages = [&] {
        closeAllowed.push_back(f.form.FormCloseQuery());
        // The operator clicks the first row's check box while the run goes on: the run's
        // walk is not moved by it.
        f.form.GridToggleCheck(0);
        f.form.GridRowSelected(0);
    };
    f.form.bApplyChangeNDSClick();

    EXPECT_EQ(f.s.BoxLines(),
              (std::vector<std::string>{FirstConfirm("Без НДС", "НДС 20%", 3), kSecondConfirm}));
    EXPECT_EQ(f.Rate(20), (Ids{101, 103, 105, 301, 302}));
    EXPECT_EQ(f.ListedIds(), (Ids{102, 104}));
    EXPECT_EQ(f.Ticks(), (Ids{0, 0}));
    // 0 at the start, k before and after item k, 0 when the layout is taken down.
    EXPECT_EQ(f.s.progressPositions, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 0}));
    EXPECT_EQ(f.s.progressMax, 3);
    EXPECT_EQ(closeAllowed, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(f.form.FormCloseQuery());
    EXPECT_FALSE(f.s.State(Control::pbChangeProgress).visible);
    EXPECT_FALSE(f.s.State(Control::bCancelChangeNDS).visible);
    EXPECT_TRUE(f.s.State(Control::bApplyChangeNDS).visible);
    EXPECT_TRUE(f.s.State(Control::cblNDSSelectSource).enabled);
}

TEST(FormApply, CancelStopsBeforeTheNextItem) {
    struct Case {
        int cancelDuring;  // item k of 4
        Ids moved;
        Ids listed;
        bool message;
    };
    for (const auto& tc : std::vector<Case>{{2, {101, 102}, {103, 104, 105}, true},
                                            {4, {101, 102, 103, 104}, {105}, false}}) {
        SCOPED_TRACE(tc.cancelDuring);
        ApplyFixture f;
        f.Tick({0, 1, 2, 3});
        int item = 0;
        f.s.onProcessMessages = [&] {
            if (++item == tc.cancelDuring) {
                f.form.bCancelChangeNDSClick();
            }
        };
        bool layoutUpDuringMessage = false;
        f.s.onBox = [&](const rm::test::ShownBox& b) {
            if (b.plain) {
                layoutUpDuringMessage = f.s.State(Control::pbChangeProgress).visible;
            }
        };
        f.form.bApplyChangeNDSClick();
        Ids expectedRate = tc.moved;
        expectedRate.insert(expectedRate.end(), {301, 302});
        EXPECT_EQ(f.Rate(20), expectedRate);
        EXPECT_EQ(f.ListedIds(), tc.listed);
        EXPECT_EQ(f.s.boxes.size(), tc.message ? 3u : 2u);
        if (tc.message) {
            EXPECT_EQ(f.s.BoxLines().back(), "message|Операция прервана");
            EXPECT_TRUE(layoutUpDuringMessage);
        }
        EXPECT_FALSE(f.form.CancelRequested());
        EXPECT_FALSE(f.form.IsRunProcess());
    }
}

// The system asks the program to end during a run (log-off): the run stops after the item in
// progress, on record as stopped by the system. If the session goes on after all, the run's report
// is shown, and the next run's cancel is the operator's: said in its box and on record as his.
TEST(FormApply, ASessionsEndStopsItsRunOnlyAndTheNextCancelIsTheOperators) {
    ApplyFixture f;
    rm::test::RecordingJournal journal;
    f.form.SetJournal(&journal);
    f.Tick({0, 1, 2});
    int item = 0;
    f.s.onProcessMessages = [&] {
        if (++item == 1) {
            f.form.FormEndSession();
        }
    };
    f.form.bApplyChangeNDSClick();
    EXPECT_EQ(journal.ended.ending, rm::RunEnding::StoppedBySystem);
    EXPECT_EQ(f.Rate(20), (Ids{101, 301, 302}));
    // Its report is kept while the program ends, and shown once if the end is called off: the
    // window at rest must not pass for a completed run.
    EXPECT_EQ(f.s.boxes.size(), 2u);
    f.form.FormEndSessionCalledOff();
    f.form.FormEndSessionCalledOff();
    ASSERT_EQ(f.s.boxes.size(), 3u);
    EXPECT_EQ(f.s.BoxLines().back(),
              "Внимание|Смена ставки НДС остановлена системой (завершение работы). Изменено "
              "позиций: 1 из 3.|0x30");

    f.Tick({0, 1});
    item = 0;
    f.s.onProcessMessages = [&] {
        if (++item == 1) {
            f.form.bCancelChangeNDSClick();
        }
    };
    f.form.bApplyChangeNDSClick();
    EXPECT_EQ(journal.ended.ending, rm::RunEnding::Cancelled);
    EXPECT_EQ(f.s.BoxLines().back(), "message|Операция прервана");
    EXPECT_EQ(f.Rate(20), (Ids{101, 102, 301, 302}));
}

// Commands that reach the window while the apply command's questions are open change nothing of
// what was confirmed: a second apply, a tick, a selection. (A box keeps the operator's clicks out,
// not every program's messages.)
TEST(FormApply, CommandsDuringTheConfirmationsChangeNothingConfirmed) {
    ApplyFixture f;
    f.Tick({0});
    bool once = false;
    f.s.onBox = [&](const rm::test::ShownBox&) {
        if (!once) {
            once = true;
            f.form.bApplyChangeNDSClick();
            f.form.GridToggleCheck(1);
            f.form.bbSelAllClick();
        }
    };
    f.form.bApplyChangeNDSClick();
    EXPECT_EQ(f.Rate(20), (Ids{101, 301, 302}));
    EXPECT_EQ(f.Rate(0), (Ids{102, 103, 104, 105}));
    EXPECT_EQ(f.s.BoxLines(),
              (std::vector<std::string>{FirstConfirm("Без НДС", "НДС 20%", 1), kSecondConfirm}));
}

TEST(FormApply, FailureOnALockedRowIsReportedWithTheCountMoved) {
    ApplyFixture f;
    f.Tick({0, 1, 2, 3});
    // Another attachment holds item 103 (the third ticked row) locked by an uncommitted update.
    rm::test::RowLock lock(f.dbTarget, 103);
    ASSERT_TRUE(lock.Held());

    f.form.bApplyChangeNDSClick();

    ASSERT_TRUE(
        f.ErrorBoxStartsWith("Смена ставки НДС прервана из-за ошибки. Изменено позиций: 2 из 4.\r\n"
                             "EFIBInterBaseError:RatemendForm.qApplyNDS:"));
    const auto& box = f.s.boxes[2];
    EXPECT_NE(box.text.find("lock"), std::string::npos) << box.text;
    // The box comes after the run's layout is down and the list is reloaded.
    EXPECT_FALSE(f.s.State(Control::pbChangeProgress).visible);
    EXPECT_EQ(f.ListedIds(), (Ids{103, 104, 105}));
    EXPECT_EQ(f.Ticks(), (Ids{0, 0, 0}));
    lock.Release();
    EXPECT_EQ(f.Rate(20), (Ids{101, 102, 301, 302}));
    EXPECT_EQ(f.Rate(0), (Ids{103, 104, 105}));

    // The next run, with the lock gone, moves the rest and commits.
    f.Tick({0, 1, 2});
    f.form.bApplyChangeNDSClick();
    EXPECT_EQ(f.Rate(0), Ids{});
    EXPECT_EQ(f.s.boxes.size(), 5u);
    // Every item of the rate moved: the empty list disables the goods controls.
    EXPECT_FALSE(f.s.State(Control::bApplyChangeNDS).enabled);
}

TEST(FormApply, ConfirmationShowsTrimmedNamesAndTheBareCount) {
    ApplyFixture f;
    f.form.LookupChosen(Control::cblNDSSelectSource,
                        f.EntryOf(Control::cblNDSSelectSource, "  НДС 10%  "));
    f.form.LookupChosen(Control::cblNDSSelectTarget,
                        f.EntryOf(Control::cblNDSSelectTarget, "Без НДС"));
    f.Tick({1});
    f.s.boxAnswers = {rm::mb::IDCANCEL};
    f.form.bApplyChangeNDSClick();
    EXPECT_EQ(f.s.BoxLines(), (std::vector<std::string>{FirstConfirm("НДС 10%", "Без НДС", 1)}));
}

TEST(FormApply, NeverLoadedListIsLoadedForTheFirstRateWithoutAMessage) {
    FormFixture f(rm::test::GoodsSql(false));
    f.StartLocal();
    ASSERT_FALSE(f.form.GoodsList().Active());
    f.form.bApplyChangeNDSClick();
    EXPECT_TRUE(f.s.boxes.empty());
    EXPECT_TRUE(f.form.GoodsList().Active());
    // The source box shows nothing, but its list stands on its first rate (10).
    ASSERT_EQ(f.form.Components().dsNDSSelectSource.FieldAsInteger("NdsID"), 10);
    EXPECT_EQ(f.ListedIds(), (Ids{201, 202, 203}));
}

TEST(FormApply, CancelIsNotCarriedIntoTheNextRunWhenTheReloadFailsAndTheFailureIsShown) {
    ApplyFixture f;
    f.Tick({0, 1});
    int item = 0;
    f.s.onProcessMessages = [&] {
        if (++item == 2) {
            // Cancel during the last item, and the connection goes away before the reload.
            f.form.bCancelChangeNDSClick();
            f.form.FormDestroy();  // the connection goes
        }
    };
    f.form.bApplyChangeNDSClick();
    // The two confirmations, then the failed reload in the standard error box.
    ASSERT_EQ(f.s.boxes.size(), 3u);
    EXPECT_EQ(f.s.boxes[2].caption, "Ratemend");
    EXPECT_EQ(f.s.boxes[2].flags, 0x10u);
    EXPECT_EQ(f.ListedIds(), Ids{});  // a failed load leaves no goods to tick
    EXPECT_FALSE(f.form.CancelRequested());
    EXPECT_FALSE(f.form.IsRunProcess());
    EXPECT_EQ(f.Rate(20), (Ids{101, 102, 301, 302}));
}

// The logic says how often the window handles its queue: after every item of a run, so that a
// cancel is seen right after the item in progress; only when due during a selection walk.
TEST(FormApply, ARunHandlesMessagesAfterEveryItemAWalkOnlyWhenDue) {
    using rm::MessagePace;
    ApplyFixture f;
    f.form.bbSelAllClick();
    EXPECT_EQ(f.s.paces, std::vector<MessagePace>(5, MessagePace::WhenDue));
    f.s.paces.clear();
    f.form.bApplyChangeNDSClick();
    EXPECT_EQ(f.Rate(20), (Ids{101, 102, 103, 104, 105, 301, 302}));
    EXPECT_EQ(f.s.paces, std::vector<MessagePace>(5, MessagePace::EveryCall));
}
