// The window logic against the recording surface, with no database: start-up order, the
// control states, the progress layout, close requests and the standard error box.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "form/RatemendForm.h"
#include "tests/support/FakeSurface.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestFiles.h"

using rm::Control;
using rm::TRatemendForm;
using rm::test::FakeSurface;
namespace fs = std::filesystem;

namespace {

// Runs the test body in a fresh working directory and goes back afterwards.
class InTempDir {
  public:
    // The old directory is saved before the switch. The destructor restores it even when an ASSERT
    // ends the test early.
    InTempDir() : fOld(fs::current_path()) {
        fs::current_path(rmtest::PathOf(rm::test::MakeTempDir("form")));
    }
    ~InTempDir() { fs::current_path(fOld); }

  private:
    fs::path fOld;
};

// Fills the goods list by hand with rows (ItemID, SelField).
void LoadGoods(rm::MemTable& t, const std::vector<std::pair<int, int>>& rows) {
    // Controls are disabled while the table is rebuilt, so nothing bound to it follows each
    // appended row. First puts the cursor on the top row before they are enabled again.
    t.DisableControls();
    t.Close();
    t.CreateFields({{"SelField", rm::FieldType::Integer}, {"ItemID", rm::FieldType::Integer}});
    t.Open();
    // Fields are created as SelField then ItemID, so each pair (id, sel) is appended as {sel, id}.
    // For example, {2, 0} is item 2, not ticked.
    for (auto [id, sel] : rows) {
        t.AppendRecord({std::int64_t{sel}, std::int64_t{id}});
    }
    t.First();
    t.EnableControls();
}

const char* const kWarning =
    "Внимание\n\rДанная утилита выполняет смену ставки НДС для товаров.\n\r"
    "Настоятельно рекомендуем перед выполнением данной операции выполнить резервное "
    "копирование.";

}  // namespace

// Without a settings file, start-up shows the settings error, then on show the warning with flags
// 0x30, and the path controls stay enabled.
TEST(FormWindow, StartupWithoutSettingsShowsErrorThenWarningAndStaysDisconnected) {
    InTempDir dir;
    FakeSurface s;
    TRatemendForm form(s, "Ratemend");
    form.FormCreate();
    form.FormShow();

    EXPECT_EQ(s.BoxLines(),
              (std::vector<std::string>{
                  "Ошибка|Не удалось получить параметры для подключения к БД |0x110",
                  std::string("Утилита изменения ставки НДС|") + kWarning + "|0x30"}));
    // Size limits and the two positions come first, before the connect attempt.
    ASSERT_GE(s.calls.size(), 4u);
    // These are the first four recorded surface calls, so size limits and the two left positions
    // are set before the connect attempt adds any call.
    EXPECT_EQ(s.calls[0], "SetMinHeight(300)");
    EXPECT_EQ(s.calls[1], "SetMinWidth(730)");
    EXPECT_EQ(s.calls[2], "SetLeft(bCancelChangeNDS,897)");
    EXPECT_EQ(s.calls[3], "SetLeft(pbChangeProgress,8)");
    EXPECT_TRUE(s.State(Control::eDBPath).enabled);
    EXPECT_EQ(s.State(Control::eDBPath).caption, "");
    EXPECT_TRUE(s.State(Control::bDBChangePath).enabled);
    EXPECT_FALSE(s.State(Control::cblNDSSelectSource).enabled);
    EXPECT_FALSE(s.focused.has_value());  // the first enabled control ("...") gets it on show
    EXPECT_FALSE(form.Components().Database.Connected());
    form.FormDestroy();
    EXPECT_EQ(s.boxes.size(), 2u);  // destroying an unconnected window reports nothing
}

// Every control and flag after each of the state procedures, as one table.
TEST(FormWindow, ControlStatesFollowTheStateProcedures) {
    // The enabled and visible flags one control must have after a case's procedures.
    struct Expect {
        Control c;
        bool enabled, visible;
    };
    struct Case {
        const char* name;
        std::function<void(TRatemendForm&)> act;
        std::vector<Expect> expect;
    };
    using C = Control;
    const std::vector<Case> cases = {
        {"disconnected",
         [](TRatemendForm& f) { f.SetControlBDStatus(false); },
         {{C::eDBPath, true, true},
          {C::bDBChangePath, true, true},
          {C::cblNDSSelectSource, false, true},
          {C::cblNDSSelectTarget, false, true},
          {C::GridItems, true, true},
          {C::bApplyChangeNDS, false, true},
          {C::bCancelChangeNDS, true, false},
          {C::pbChangeProgress, true, false},
          {C::bbSelAll, false, true},
          {C::bbSelEmpty, false, true},
          {C::bbSelInvert, false, true}}},
        {"connected",
         [](TRatemendForm& f) { f.SetControlBDStatus(true); },
         {{C::eDBPath, false, true},
          {C::bDBChangePath, false, true},
          {C::cblNDSSelectSource, true, true},
          {C::cblNDSSelectTarget, true, true},
          {C::GridItems, true, true},
          {C::bApplyChangeNDS, true, true},
          {C::bCancelChangeNDS, true, false},
          {C::pbChangeProgress, true, false},
          {C::bbSelAll, true, true},
          {C::bbSelEmpty, true, true},
          {C::bbSelInvert, true, true}}},
        {"change running",
         [](TRatemendForm& f) {
             // The running state is entered from the connected one, as an apply run does. Both
             // procedures are called in that order.
             f.SetControlBDStatus(true);
             f.SetControlProgressStatus(true);
         },
         {{C::eDBPath, false, true},
          {C::bDBChangePath, false, true},
          {C::cblNDSSelectSource, false, true},
          {C::cblNDSSelectTarget, false, true},
          {C::GridItems, true, true},
          {C::bApplyChangeNDS, true, false},
          {C::bCancelChangeNDS, true, true},
          {C::pbChangeProgress, true, true},
          {C::bbSelAll, true, false},
          {C::bbSelEmpty, true, false},
          {C::bbSelInvert, true, false}}},
        {"after the change",
         [](TRatemendForm& f) {
             // Turning the progress off must give back exactly the connected states, as the table
             // rows for both cases show.
             f.SetControlBDStatus(true);
             f.SetControlProgressStatus(true);
             f.SetControlProgressStatus(false);
         },
         {{C::eDBPath, false, true},
          {C::bDBChangePath, false, true},
          {C::cblNDSSelectSource, true, true},
          {C::cblNDSSelectTarget, true, true},
          {C::GridItems, true, true},
          {C::bApplyChangeNDS, true, true},
          {C::bCancelChangeNDS, true, false},
          {C::pbChangeProgress, true, false},
          {C::bbSelAll, true, true},
          {C::bbSelEmpty, true, true},
          {C::bbSelInvert, true, true}}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        FakeSurface s;
        TRatemendForm form(s, "Ratemend");
        // Two rows, one ticked, are loaded because an empty list disables the goods controls,
        // which would hide what the state procedures set.
        LoadGoods(form.GoodsList(), {{1, 1}, {2, 0}});
        tc.act(form);
        for (const auto& e : tc.expect) {
            SCOPED_TRACE(rm::ControlName(e.c));
            EXPECT_EQ(s.State(e.c).enabled, e.enabled);
            EXPECT_EQ(s.State(e.c).visible, e.visible);
        }
        // The apply button keeps its caption in every state, including while it is hidden.
        EXPECT_EQ(s.State(C::bApplyChangeNDS).caption, "Применить");
        EXPECT_FALSE(form.IsRunProcess());
        EXPECT_FALSE(form.CancelRequested());
    }
}

TEST(FormWindow, ProgressLayoutCountsShownRowsAndKeepsItsPlace) {
    FakeSurface s;
    TRatemendForm form(s, "Ratemend");
    form.FormCreate();  // no settings here: disconnected, positions set
    // Seven rows, five of them ticked (items 1, 3, 4, 5, 6); the filter leaves those five shown,
    // so the progress maximum becomes 5.
    LoadGoods(form.GoodsList(), {{1, 1}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 0}});
    form.GoodsList().SetFilter("(SelField = 1)");
    // Calls are cleared after setup so that only SetControlProgressStatus's own calls are
    // compared, in their order.
    s.calls.clear();
    form.SetControlProgressStatus(true);
    // The bar starting at left 8 with width 883 ends at 891, six points short of the cancel button
    // at 897.
    EXPECT_EQ(s.calls, (std::vector<std::string>{
                           "SetVisible(pbChangeProgress,1)", "SetProgressMin(0)",
                           "SetProgressMax(5)", "SetProgressStep(1)", "SetProgressPosition(0)",
                           "SetVisible(bCancelChangeNDS,1)", "SetVisible(bApplyChangeNDS,0)",
                           "SetWidth(pbChangeProgress,883)", "SetEnabled(cblNDSSelectSource,0)",
                           "SetEnabled(cblNDSSelectTarget,0)", "SetVisible(bbSelAll,0)",
                           "SetVisible(bbSelEmpty,0)", "SetVisible(bbSelInvert,0)"}));
    // The lefts are still those FormCreate set, so showing the layout resizes the bar but does not
    // move it.
    EXPECT_EQ(s.State(Control::pbChangeProgress).left, 8);
    EXPECT_EQ(s.State(Control::bCancelChangeNDS).left, 897);
}

TEST(FormWindow, StandardErrorBoxAddsFullStopUnlessMessageEndsInLowCharacter) {
    // A trailing ".", "!" or line break keeps the message as it is. A Cyrillic letter or a colon
    // gets a full stop, and the empty message becomes ".".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Отказ", "Отказ."},      {"Failure.", "Failure."}, {"Failure!", "Failure!"},
        {"Line\r\n", "Line\r\n"}, {"Colon:", "Colon:."},    {"", "."},
    };
    for (const auto& [message, shown] : cases) {
        FakeSurface s;
        TRatemendForm form(s, "Ratemend");
        // RunGuarded catches the failure and shows one box: the message, the caption given to the
        // constructor, flags 0x10, not plain.
        form.RunGuarded([&] { throw rm::EDatabaseError(message); });
        ASSERT_EQ(s.boxes.size(), 1u);
        EXPECT_EQ(s.boxes[0], (rm::test::ShownBox{shown, "Ratemend", 0x10, false}));
    }
    // Work goes on: a second failure is reported the same way.
    FakeSurface s;
    TRatemendForm form(s, "Ratemend");
    // std::runtime_error goes the same way as the database error. Each call shows its own box, and
    // the form keeps working.
    form.RunGuarded([] { throw std::runtime_error("one"); });
    form.RunGuarded([] { throw std::runtime_error("two"); });
    EXPECT_EQ(s.BoxLines(), (std::vector<std::string>{"Ratemend|one.|0x10", "Ratemend|two.|0x10"}));
}

// Each selection command on a list that was never opened reports the table's closed-dataset error
// in the standard box, and none of them opens the list.
TEST(FormWindow, SelectionCommandsOnANeverLoadedListShowTheClosedTableError) {
    FakeSurface s;
    TRatemendForm form(s, "Ratemend");
    form.bbSelAllClick();
    form.bbSelEmptyClick();
    form.bbSelInvertClick();
    const std::string line =
        "Ratemend|MemTableData: Cannot perform this operation on a closed dataset.|0x10";
    EXPECT_EQ(s.BoxLines(), (std::vector<std::string>{line, line, line}));
    EXPECT_FALSE(form.GoodsList().Active());
}
