// The window's procedures, in the order of the window's life: creation, showing, closing, the
// control states, connecting, the rate lists, the goods list and the selection commands (the
// apply command is in RatemendApply.cpp, the run itself in ApplyRun.cpp). One file on purpose:
// the procedures call one another as the window's named procedures and share its state.
#include "form/RatemendForm.h"

#include "form/Design.h"
#include "form/FormSupport.h"
#include "form/Texts.h"
#include "settings/ConnectionTarget.h"
#include "settings/IniSettings.h"
#include "settings/Trim.h"

namespace rm {

using namespace form;

namespace {}  // namespace

TRatemendForm::TRatemendForm(IWindowSurface& surface, std::string appTitle)
    : MemTableData("MemTableData"),
      cblNDSSelectSource(surface, Control::cblNDSSelectSource, fData.dsNDSSelectSource, "NdsID",
                         "Name"),
      cblNDSSelectTarget(surface, Control::cblNDSSelectTarget, fData.dsNDSSelectTarget, "NdsID",
                         "Name"),
      fSurface(surface),
      fAppTitle(std::move(appTitle)) {
    // The goods query is read once, front to back, into the goods list. The list keeps the values
    // the window reads (the grid's columns, the key and the name a run takes): the query's other
    // columns (the short name, the keys of group, rate and unit, the tax) would only take memory.
    fData.dsListItems.SetUnidirectional(true);
    std::vector<std::string> kept = {"ItemID", "FullName"};
    for (const design::Column& c : design::GridColumns()) {
        kept.emplace_back(c.field);
    }
    MemTableData.KeepValuesOf(std::move(kept));
    cblNDSSelectSource.OnChange = [this] { cblNDSSelectSourceChange(); };
}

TRatemendForm::~TRatemendForm() = default;

void TRatemendForm::SetClientLibrary(std::string fileName) {
    fData.Database.LibraryName = std::move(fileName);
}

// ---------------------------------------------------------------------------------------------
// Errors that escape a handler

void TRatemendForm::Application_ShowException(const std::exception& e) {
    std::string text = ErrorMessage(e);
    if (text.empty() || static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    fSurface.MessageBox(text, fAppTitle, box::kError);
}

void TRatemendForm::RunGuarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
}

bool TRatemendForm::ReportFailure(const std::exception& e) {
    if (!ConnectionLost(e)) {
        Application_ShowException(e);
        return false;
    }
    fSurface.MessageBox(std::string(texts::kConnectionLost) + "\r\n" + ErrorMessage(e),
                        texts::kError, box::kError);
    Connection_Lost();
    return true;
}

// The connection went: the rates, the goods and the attachment are let go with it, and the
// window returns to the disconnected state, from which "..." connects again.
void TRatemendForm::Connection_Lost() {
    // A command given during the load that lost it has no list left to work on.
    fWaiting = WaitingCommand::None;
    TryQuietly([this] { DataSets_UnLoad(); });
    fData.Database.Close();
    cblNDSSelectSource.Clear();
    cblNDSSelectTarget.Clear();
    TryQuietly([this] {
        fSurface.SetGridSource(nullptr);
        MemTableData.Close();
    });
    fSurface.SetCaption(Control::eDBPath, "");
    SetControlBDStatus(false);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void TRatemendForm::FormCreate() {
    RunGuarded([this] {
        fSurface.SetMinHeight(300);
        fSurface.SetMinWidth(730);
        // The cancel button takes the place of the apply button.
        fSurface.SetLeft(Control::bCancelChangeNDS, design::Of(Control::bApplyChangeNDS).rect.left);
        fSetCancel = false;
        fIsRunProcess = false;
        fSurface.SetLeft(Control::pbChangeProgress, 8);
        if (Settings_LoadDB(true)) {
            DataSets_Load();
        }
    });
    // Before the window is shown nobody can give a command: none waits.
    fWaiting = WaitingCommand::None;
}

void TRatemendForm::FormShow() {
    RunGuarded([this] {
        if (fSurface.IsEnabled(Control::cblNDSSelectSource)) {
            fSurface.SetFocus(Control::cblNDSSelectSource);
        }
        fSurface.MessageBox(texts::kStartupWarning, texts::kStartupCaption, box::kWarning);
        // An earlier run that ended with the program while an item was being saved. Not while
        // this program ends: its box would go unseen, and the mark waits for a start that can
        // show it.
        JournalNotice interrupted;
        if (fJournal != nullptr && !fProgramEnding) {
            TryQuietly([&] { interrupted = fJournal->ResolveInterrupted(); });
        }
        if (!interrupted.text.empty()) {
            fSurface.MessageBox(interrupted.text, texts::kAttention, box::kWarning);
        }
    });
}

bool TRatemendForm::FormCloseQuery() {
    // A load handles pending messages between its rows: the list it fills must outlive it.
    return !fIsRunProcess && !fIsLoading;
}

void TRatemendForm::FormEndSession() {
    fProgramEnding = true;
    if (fIsRunProcess) {
        fSetCancel = true;
        fEndingSession = true;
    }
}

void TRatemendForm::FormEndSessionCalledOff() {
    fProgramEnding = false;
    std::vector<KeptBox> kept;
    kept.swap(fKeptBoxes);
    RunGuarded([&] {
        for (const KeptBox& b : kept) {
            fSurface.MessageBox(b.text, b.caption, b.flags);
        }
    });
}

void TRatemendForm::ReportBox(const std::string& text, const std::string& caption, unsigned flags) {
    if (fProgramEnding) {
        fKeptBoxes.push_back({text, caption, flags});
    } else {
        fSurface.MessageBox(text, caption, flags);
    }
}

void TRatemendForm::FormDestroy() {
    RunGuarded([this] {
        DataSets_UnLoad();
        fData.Database.Close();
    });
}

// ---------------------------------------------------------------------------------------------
// Control states

void TRatemendForm::SetControlBDStatus(bool aEnabled) {
    fSurface.SetEnabled(Control::eDBPath, !aEnabled);
    fSurface.SetEnabled(Control::bDBChangePath, !aEnabled);
    fSurface.SetEnabled(Control::cblNDSSelectSource, aEnabled);
    fSurface.SetEnabled(Control::cblNDSSelectTarget, aEnabled);
    fSurface.SetEnabled(Control::bbSelAll, aEnabled);
    fSurface.SetEnabled(Control::bbSelEmpty, aEnabled);
    fSurface.SetEnabled(Control::bbSelInvert, aEnabled);
    fSurface.SetEnabled(Control::bApplyChangeNDS, aEnabled);
    fSurface.SetCaption(Control::bApplyChangeNDS, design::Of(Control::bApplyChangeNDS).caption);
    fSetCancel = false;
    fIsRunProcess = false;
}

void TRatemendForm::SetControlProgressStatus(bool aEnabled) {
    fSurface.SetVisible(Control::pbChangeProgress, aEnabled);
    fSurface.SetProgressMin(0);
    fSurface.SetProgressMax(MemTableData.RecordCount());
    fSurface.SetProgressStep(1);
    fSurface.SetProgressPosition(0);
    fSurface.SetVisible(Control::bCancelChangeNDS, aEnabled);
    fSurface.SetVisible(Control::bApplyChangeNDS, !aEnabled);
    fSurface.SetWidth(Control::pbChangeProgress, 883);
    fSurface.SetEnabled(Control::cblNDSSelectSource, !aEnabled);
    fSurface.SetEnabled(Control::cblNDSSelectTarget, !aEnabled);
    fSurface.SetVisible(Control::bbSelAll, !aEnabled);
    fSurface.SetVisible(Control::bbSelEmpty, !aEnabled);
    fSurface.SetVisible(Control::bbSelInvert, !aEnabled);
}

// ---------------------------------------------------------------------------------------------
// Connecting

std::string TRatemendForm::Database_GetManualSettings() {
    std::string result;
    std::string DB_HostName;
    std::string DB_Path;
    std::string chosen;
    if (fSurface.ExecuteFileDialog(chosen)) {
        DB_Path = TrimControl(chosen);
    }
    if (!DB_Path.empty()) {
        result = DB_Path;
        DB_HostName = GetComputerNetName();
        if (!DB_HostName.empty()) {
            result = DB_HostName + ":" + DB_Path;
        }
    }
    return result;
}

void TRatemendForm::ShowConnectError(const std::exception& e, bool viaThisComputer) {
    const std::string message = ErrorMessage(e);
    if (TrimControl(message) == texts::kLibraryMissingError) {
        fSurface.MessageBox(texts::kLibraryMissing, texts::kAttention, box::kConnectError);
        return;
    }
    std::string text = texts::kConnectErrorPrefix + ErrorTypeName(e) + ":" + message;
    // A file picked with "..." is reached through the Firebird server of this computer: when none
    // answers, the engine's words alone do not say what is missing.
    const auto* fb = dynamic_cast<const EFIBInterBaseError*>(&e);
    if (viaThisComputer && fb != nullptr && fb->ServerNotAnswering()) {
        text += texts::kNoServerHere;
    }
    fSurface.MessageBox(text, texts::kError, box::kConnectWarning);
}

bool TRatemendForm::Settings_LoadDB(bool IsFromCfgFile) {
    bool result = false;
    bool DBSettingIsReaded = false;
    const std::string DatabaseFullString =
        IsFromCfgFile ? Database_GetSettings() : Database_GetManualSettings();
    DBSettingIsReaded = !DatabaseFullString.empty();
    if (!DBSettingIsReaded) {
        fSurface.SetCaption(Control::eDBPath, "");
        SetControlBDStatus(false);
        fSurface.MessageBox(texts::kNoSettings, texts::kError, box::kConnectError);
        return result;
    }
    try {
        fData.Database.SetDBName(DatabaseFullString);
        fData.Database.Open();
    } catch (const std::exception& e) {
        ShowConnectError(e, !IsFromCfgFile && DatabaseFullString.find(':') != std::string::npos);
    }
    if (fData.Database.Connected()) {
        fSurface.SetCaption(Control::eDBPath, DatabaseFullString);
        SetControlBDStatus(true);
        result = true;
    } else {
        fSurface.SetCaption(Control::eDBPath, "");
        SetControlBDStatus(false);
        fSurface.MessageBox(texts::kNotConnected, texts::kError, box::kConnectError);
    }
    return result;
}

void TRatemendForm::bDBChangePathClick() {
    RunGuarded([this] {
        if (Settings_LoadDB(false)) {
            DataSets_Load();
        }
    });
    RunWaitingCommand();
}

// ---------------------------------------------------------------------------------------------
// Rate lists and the goods list

void TRatemendForm::DataSets_Load() {
    fData.dsNDSSelectSource.Open();
    cblNDSSelectSource.LoadEntries();
    fData.dsNDSSelectTarget.Open();
    cblNDSSelectTarget.LoadEntries();
    cblNDSSelectSource.SetKeyValue(0);
    cblNDSSelectTarget.SetKeyValue(0);
}

void TRatemendForm::DataSets_UnLoad() {
    if (fData.dsNDSSelectSource.Active()) {
        fData.dsNDSSelectSource.Close();
    }
    if (fData.dsNDSSelectTarget.Active()) {
        fData.dsNDSSelectTarget.Close();
    }
    if (fData.dsListItems.Active()) {
        fData.dsListItems.Close();
    }
}

void TRatemendForm::cblNDSSelectSourceChange() {
    ChangeSelectedNDS();
}

void TRatemendForm::LookupChosen(Control box, int index) {
    RunGuarded([&] {
        if (BusyWithTheList()) {
            // The box has already moved on screen: put back the rate that is current.
            LookupBox& cbl =
                box == Control::cblNDSSelectSource ? cblNDSSelectSource : cblNDSSelectTarget;
            fSurface.SetLookupShown(box, cbl.ShownIndex());
            return;
        }
        if (box == Control::cblNDSSelectSource) {
            cblNDSSelectSource.Choose(index);
        } else if (box == Control::cblNDSSelectTarget) {
            cblNDSSelectTarget.Choose(index);
        }
    });
    RunWaitingCommand();
}

void TRatemendForm::ChangeSelectedNDS() {
    try {
        Goods_Load();
    } catch (...) {
        // A load that failed leaves no goods: neither the rows read before the error nor the
        // goods of the rate shown before may be ticked and moved.
        TryQuietly([this] {
            MemTableData.EmptyTable();
            Goods_EnableControls(false);
        });
        throw;
    }
    Goods_EnableControls(MemTableData.RecordCount() > 0);
    fSetCancel = false;
    fIsRunProcess = false;
}

void TRatemendForm::Goods_Load() {
    // From the query to the last row copied the window shows that the goods list is loading. A
    // long copy handles pending messages now and then, so that the window paints meanwhile; the
    // window's other commands on the list wait until it is done (BusyWithTheList).
    const FlagWhile loading(fIsLoading);
    const GoodsLoadingShown shown(fSurface);
    if (fData.dsListItems.Active()) {
        fData.dsListItems.Close();
    }
    fData.dsListItems.SetParamInt("NdsID", fData.dsNDSSelectSource.FieldAsInteger("NdsID"));
    fData.dsListItems.Open();
    fData.dsListItems.First();
    if (MemTableData.Active()) {
        MemTableData.EmptyTable();
    }

    // Copy the goods into the list; the grid is redrawn once, when the copy is done.
    {
        const SuspendedControls suspended(MemTableData);
        MemTableData.Close();
        MemTableData.CreateFields(fData.dsListItems.Fields());
        MemTableData.Open();
        // The query's fields the list keeps no values of are not even read from the messages.
        fData.dsListItems.SetViewedColumns(MemTableData.KeptFlags());
        // The rows come as the dataset fetched them, a batch at a time, each column in one go.
        int rows = 0;
        for (fData.dsListItems.First(); !fData.dsListItems.Eof();) {
            const ColumnViews& batch = fData.dsListItems.BufferedColumns(
                static_cast<std::size_t>(kRowsBetweenMessages - rows % kRowsBetweenMessages));
            MemTableData.AppendColumns(batch);
            rows += static_cast<int>(batch.rows);
            fData.dsListItems.Skip(batch.rows);
            if (rows % kRowsBetweenMessages == 0) {
                fSurface.ShowGoodsLoading(rows);
                fSurface.ProcessMessages(MessagePace::WhenDue);
            }
        }
        Goods_CheckKeys();
        MemTableData.First();
    }
    fSurface.SetGridSource(&MemTableData);
}

// An item key that is not a whole number would be cut to another item's key when it is bound:
// such a list is refused. Keys of an integer column need no look.
void TRatemendForm::Goods_CheckKeys() {
    const int field = MemTableData.FieldIndex("ItemID");
    if (field < 0 || IsIntegerType(MemTableData.Fields()[static_cast<std::size_t>(field)].type)) {
        return;
    }
    const int name = MemTableData.FieldIndex("FullName");
    for (int i = 0; i < MemTableData.ShownCount(); ++i) {
        std::int64_t key = 0;
        const Value value = MemTableData.ShownValue(i, field);
        if (!ExactInt64(ViewOf(value), key)) {
            const std::string item =
                name < 0 ? "" : ValueAsString(MemTableData.ShownValue(i, name));
            throw EDatabaseError(texts::ItemKeyRefused(item, ValueAsString(value)));
        }
    }
}

// The goods-list rule: the grid, "Применить" and the three selection buttons are usable only
// over a list that has rows.
void TRatemendForm::Goods_EnableControls(bool hasRows) {
    fSurface.SetEnabled(Control::GridItems, hasRows);
    fSurface.SetEnabled(Control::bApplyChangeNDS, hasRows);
    fSurface.SetEnabled(Control::bbSelAll, hasRows);
    fSurface.SetEnabled(Control::bbSelEmpty, hasRows);
    fSurface.SetEnabled(Control::bbSelInvert, hasRows);
}

// While a run, a selection walk or a load goes through the goods list, the window's other commands
// must not move, edit or reload the list under it: the walk would skip or repeat rows, or tick
// goods of another rate. The controls stay as they are, but such commands are not taken until
// the walk is over.
bool TRatemendForm::BusyWithTheList() const {
    return fIsRunProcess || fIsWalking || fIsLoading || fIsConfirming;
}

void TRatemendForm::GridRowSelected(int shownIndex) {
    RunGuarded([&] {
        if (BusyWithTheList()) {
            return;
        }
        if (MemTableData.Active()) {
            MemTableData.MoveTo(shownIndex);
        }
    });
}

void TRatemendForm::GridToggleCheck(int shownIndex) {
    RunGuarded([&] {
        if (BusyWithTheList()) {
            return;
        }
        if (!MemTableData.Active() || shownIndex < 0 || shownIndex >= MemTableData.ShownCount()) {
            return;
        }
        if (MemTableData.CurrentIndex() != shownIndex) {
            MemTableData.MoveTo(shownIndex);
        }
        const bool ticked =
            !MemTableData.FieldIsNull("SelField") && MemTableData.FieldAsInteger("SelField") == 1;
        MemTableData.Edit();
        MemTableData.SetFieldAsInteger("SelField", ticked ? 0 : 1);
    });
}

// ---------------------------------------------------------------------------------------------
// Selection commands

// A command on the goods list that comes while the list loads waits for the load to end and runs
// then (the last one given, as the operator sees the buttons usable meanwhile); one that comes
// while a run or a selection walk goes through the list is not taken.
void TRatemendForm::ListCommand(WaitingCommand command) {
    RunGuarded([&] {
        if (fIsLoading) {
            fWaiting = command;
            return;
        }
        if (!BusyWithTheList()) {
            RunListCommand(command);
        }
    });
    RunWaitingCommand();
}

void TRatemendForm::RunListCommand(WaitingCommand command) {
    switch (command) {
        case WaitingCommand::Apply:
            ApplyChangeNDS();
            break;
        case WaitingCommand::SelectAll:
            SelectionWalk(SelectKind::All);
            break;
        case WaitingCommand::SelectNone:
            SelectionWalk(SelectKind::Empty);
            break;
        case WaitingCommand::Invert:
            SelectionWalk(SelectKind::Invert);
            break;
        case WaitingCommand::None:
            break;
    }
}

// The command that waited for a load, once nothing goes through the list any more.
void TRatemendForm::RunWaitingCommand() {
    while (fWaiting != WaitingCommand::None && !BusyWithTheList()) {
        const WaitingCommand command = fWaiting;
        fWaiting = WaitingCommand::None;
        RunGuarded([&] { RunListCommand(command); });
    }
}

void TRatemendForm::SelectionWalk(SelectKind kind) {
    if (BusyWithTheList()) {
        return;
    }
    if (MemTableData.RecordCount() < 1) {
        return;
    }
    MemTableData.First();
    const SuspendedControls suspended(MemTableData);
    const FlagWhile walking(fIsWalking);
    while (!MemTableData.Eof()) {
        MemTableData.Edit();
        std::int64_t value = kind == SelectKind::All ? 1 : 0;
        if (kind == SelectKind::Invert) {
            value = MemTableData.FieldAsInteger("SelField") == 0 ? 1 : 0;
        }
        MemTableData.SetFieldAsInteger("SelField", value);
        MemTableData.Post();
        fSurface.ProcessMessages(MessagePace::WhenDue);
        MemTableData.Next();
    }
    MemTableData.First();
}

void TRatemendForm::bbSelAllClick() {
    ListCommand(WaitingCommand::SelectAll);
}

void TRatemendForm::bbSelEmptyClick() {
    ListCommand(WaitingCommand::SelectNone);
}

void TRatemendForm::bbSelInvertClick() {
    ListCommand(WaitingCommand::Invert);
}

}  // namespace rm
