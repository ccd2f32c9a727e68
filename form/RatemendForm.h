// The main window's logic: lifecycle handlers, control states, connecting, rate lists, goods
// list, selection and apply commands. Touches controls only through IWindowSurface.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "form/ApplyRun.h"
#include "form/Components.h"
#include "form/LookupBox.h"
#include "form/WindowSurface.h"
#include "goodslist/MemTable.h"
#include "journal/ApplyJournal.h"

namespace rm {

// Holds the window's components: the data access (Database, TrDefRead, ..., qApplyNDS), the goods
// list MemTableData and the two rate boxes.
class TRatemendForm : public IWindowEvents {
  public:
    // appTitle: the application title (executable file name up to its first full stop),
    // caption of the standard error box.
    TRatemendForm(IWindowSurface& surface, std::string appTitle);
    ~TRatemendForm() override;

    // Lifecycle, in the order the program calls them. Each reports an escaping error itself
    // in the standard error box and returns normally.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery() override;
    void FormDestroy();
    // The system asks the program to end (a termination signal, the end of the session): a
    // run stops after the item in progress, as "Отменить" stops it. The program then ends as
    // after the close box, FormDestroy included; a close box is still refused during a run.
    void FormEndSession();
    // The system called its end off (another program or the user stopped the log-off): the
    // boxes kept meanwhile, a run's report among them, are shown now.
    void FormEndSessionCalledOff();

    // Runs fn; an error escaping it is shown in the standard error box (MB_OK | MB_ICONERROR,
    // caption the application title) and work goes on.
    void RunGuarded(const std::function<void()>& fn);
    void Application_ShowException(const std::exception& e);
    // Shows a failure: a lost connection in a box of its own, after which the window lets the
    // connection go (Connection_Lost); any other error in the standard error box. Returns
    // whether the connection was lost.
    bool ReportFailure(const std::exception& e);
    const std::string& AppTitle() const { return fAppTitle; }

    // IWindowEvents
    void bDBChangePathClick() override;
    void bApplyChangeNDSClick() override;
    void bCancelChangeNDSClick() override;
    void bbSelAllClick() override;
    void bbSelEmptyClick() override;
    void bbSelInvertClick() override;
    void LookupChosen(Control box, int index) override;
    void GridRowSelected(int shownIndex) override;
    void GridToggleCheck(int shownIndex) override;

    // Named procedures of the window.
    void SetControlBDStatus(bool aEnabled);
    void SetControlProgressStatus(bool aEnabled);
    bool Settings_LoadDB(bool IsFromCfgFile);
    std::string Database_GetManualSettings();
    void DataSets_Load();
    void DataSets_UnLoad();
    void cblNDSSelectSourceChange();
    void ChangeSelectedNDS();
    // The connection went: rates, goods and the attachment are let go, and the window is in the
    // disconnected state.
    void Connection_Lost();

    // Where the apply command records its runs (nullptr: nowhere). Not owned.
    void SetJournal(IApplyJournal* journal) { fJournal = journal; }

    bool IsRunProcess() const { return fIsRunProcess; }
    bool CancelRequested() const { return fSetCancel; }
    bool IsLoading() const { return fIsLoading; }

    // Rows of the goods list copied between two handlings of pending messages during a reload:
    // a fetch of so many takes about a millisecond, so the window paints and says it is loading
    // while a list of any size loads, at a cost the load does not feel.
    static constexpr int kRowsBetweenMessages = 256;

    // What the window holds, for the program, the checks and the benchmarks: the data access,
    // read only; the goods list (which checks fill and walk as the grid does).
    const RatemendComponents& Components() const { return fData; }
    MemTable& GoodsList() { return MemTableData; }
    // The client library's file name for the next connect (the platform's by default).
    void SetClientLibrary(std::string fileName);

  private:
    // Declared first: the boxes below read its rate lists.
    RatemendComponents fData;
    MemTable MemTableData;
    LookupBox cblNDSSelectSource;
    LookupBox cblNDSSelectTarget;

    enum class SelectKind { All, Empty, Invert };
    void SelectionWalk(SelectKind kind);
    enum class WaitingCommand { None, Apply, SelectAll, SelectNone, Invert };
    void ListCommand(WaitingCommand command);
    void RunListCommand(WaitingCommand command);
    void RunWaitingCommand();
    bool BusyWithTheList() const;
    // The apply command, step by step: the checks and confirmations say how it ends; the run
    // says what it committed; then one of the two endings.
    enum class ApplyStart { Run, ReloadEnding, ShortEnding, Lost };
    class RunPace;
    void Goods_Load();
    void Goods_CheckKeys();
    void Goods_EnableControls(bool hasRows);
    void ApplyChangeNDS();
    ApplyStart Apply_Check(const std::string& sourceName, const std::string& targetName,
                           int& total);
    bool Apply_TargetRateExists();
    ApplyRunResult Apply_Run();
    void Apply_Report(const ApplyRunResult& run, int total, const std::exception_ptr& reloadError);
    std::exception_ptr Apply_ReloadEnding();
    void Apply_ShortEnding();
    template <typename Fn>
    void Apply_Journal(Fn&& record);
    // viaThisComputer: the target names this computer's server (a file picked with "...").
    void ShowConnectError(const std::exception& e, bool viaThisComputer);

    IWindowSurface& fSurface;
    IApplyJournal* fJournal = nullptr;
    std::string fAppTitle;
    bool fSetCancel = false;
    bool fEndingSession = false;  // the system asked the program to end during this run
    bool fProgramEnding = false;  // the system asked the program to end and has not called it off
    // A run's report while the program ends: nobody may be there to read it, so it is kept for
    // an end called off.
    struct KeptBox {
        std::string text;
        std::string caption;
        unsigned flags = 0;
    };
    std::vector<KeptBox> fKeptBoxes;
    void ReportBox(const std::string& text, const std::string& caption, unsigned flags);
    bool fIsRunProcess = false;
    bool fIsWalking = false;     // a selection walk is going through the goods list
    bool fIsLoading = false;     // a reload is copying rows into the goods list
    bool fIsConfirming = false;  // the apply command's checks and questions are open
    WaitingCommand fWaiting = WaitingCommand::None;  // given during a load, run after it
};

}  // namespace rm
