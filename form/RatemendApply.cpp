// The apply command of the main window: the checks and the two confirmations, the run that moves
// every ticked item to the target rate (one update and one commit each), and the two endings.
// The update touches an item only while it still has the source rate; an item changed or deleted
// by someone else since the list was loaded is skipped, and the run goes on.
#include <exception>
#include <string>

#include "form/ApplyRun.h"
#include "form/FormSupport.h"
#include "form/RatemendForm.h"
#include "form/Texts.h"
#include "settings/IniSettings.h"
#include "settings/Trim.h"

namespace rm {

using namespace form;

namespace {

const char* const kTickedFilter = "(SelField = 1)";

}  // namespace

// Hands a record to the journal, when there is one. The journal never fails the run.
template <typename Fn>
void TRatemendForm::Apply_Journal(Fn&& record) {
    if (fJournal != nullptr) {
        TryQuietly([&] { record(*fJournal); });
    }
}

void TRatemendForm::bCancelChangeNDSClick() {
    fSetCancel = true;
}

void TRatemendForm::bApplyChangeNDSClick() {
    ListCommand(WaitingCommand::Apply);
}

void TRatemendForm::ApplyChangeNDS() {
    // Read before the guarded part: an error here goes to the standard error box.
    const std::string sourceName = TrimControl(fData.dsNDSSelectSource.FieldAsString("Name"));
    const std::string targetName = TrimControl(fData.dsNDSSelectTarget.FieldAsString("Name"));

    int total = 0;
    switch (Apply_Check(sourceName, targetName, total)) {
        case ApplyStart::ShortEnding:
            Apply_ShortEnding();
            return;
        case ApplyStart::ReloadEnding:
            Apply_Report({}, total, Apply_ReloadEnding());
            return;
        case ApplyStart::Lost:
            return;
        case ApplyStart::Run:
            break;
    }
    const ApplyRunResult run = Apply_Run();
    if (run.connectionLost) {
        // Nothing can be reloaded: the run's box tells, then the window lets the connection go.
        Apply_ShortEnding();
        fIsRunProcess = false;
        Apply_Report(run, total, nullptr);
        Connection_Lost();
        return;
    }
    Apply_Report(run, total, Apply_ReloadEnding());
}

// After the reload: a run broken off by an error, stopped for its journal or by the system, or one
// that skipped items must not look like a completed one. A completed run shows nothing; a reload
// that failed shows its own box after the run's. While the program ends the boxes are kept
// (ReportBox).
void TRatemendForm::Apply_Report(const ApplyRunResult& run, int total,
                                 const std::exception_ptr& reloadError) {
    const std::string skipped =
        run.summary.skipped > 0 ? texts::SkippedLine(run.summary.skipped) + "\r\n" : "";
    const std::string lost = run.connectionLost ? std::string("\r\n") + texts::kConnectionLost : "";
    JournalNotice notice;
    Apply_Journal([&](IApplyJournal& j) { notice = j.TakeNotice(); });
    if (!run.inDoubt.empty()) {
        ReportBox(texts::RunInDoubt(run.inDoubt, run.inDoubtId, run.summary.moved, total) + "\r\n" +
                      skipped + run.failure + lost,
                  texts::kError, box::kError);
    } else if (!run.failure.empty()) {
        ReportBox(
            texts::RunFailed(run.summary.moved, total) + "\r\n" + skipped + run.failure + lost,
            texts::kError, box::kError);
    } else if (run.journalStopped) {
        const std::string unrecorded =
            run.unrecorded.empty() ? ""
                                   : texts::Unrecorded(run.unrecorded, run.unrecordedId) + "\r\n";
        ReportBox(texts::RunStoppedForJournal(run.summary.moved, total) + "\r\n" + unrecorded +
                      skipped + notice.text,
                  texts::kError, box::kError);
        notice = {};
    } else if (run.summary.ending == RunEnding::StoppedBySystem) {
        // Seen only when the end is called off: the program ends otherwise.
        ReportBox(texts::RunStoppedBySystem(run.summary.moved, total) +
                      (run.summary.skipped > 0 ? "\r\n" + texts::SkippedLine(run.summary.skipped)
                                               : std::string()),
                  texts::kAttention, box::kWarning);
    } else if (run.summary.skipped > 0) {
        ReportBox(texts::RunSkipped(run.summary.moved, total) + "\r\n" +
                      texts::SkippedLine(run.summary.skipped),
                  texts::kAttention, box::kWarning);
    }
    if (!notice.text.empty()) {
        ReportBox(notice.text, texts::kAttention,
                  notice.problem ? box::kWarning : box::kInformation);
    }
    if (reloadError) {
        try {
            std::rethrow_exception(reloadError);
        } catch (const std::exception& e) {
            ReportFailure(e);
        } catch (...) {
        }
    }
}

// The ticked-rows filter, the count, the equal-rates check, the two confirmations and the target
// rate's check. An error before the confirmations (a goods list not loaded yet) is not reported:
// the command then ends by reloading the goods list. A failed check of the target rate is
// reported, and the command ends as that failure says.
TRatemendForm::ApplyStart TRatemendForm::Apply_Check(const std::string& sourceName,
                                                     const std::string& targetName, int& total) {
    // What the operator confirms is the list as it stands: while the questions are open, nothing
    // else goes through it (a box keeps the operator's clicks out, not every program's messages).
    const FlagWhile confirming(fIsConfirming);
    try {
        MemTableData.SetFilter(kTickedFilter);
        total = MemTableData.RecordCount();
        if (total < 1) {
            fSurface.ShowMessage(texts::kNothingTicked);
            return ApplyStart::ReloadEnding;
        }
        if (fData.dsNDSSelectSource.FieldAsInteger("NdsID") ==
            fData.dsNDSSelectTarget.FieldAsInteger("NdsID")) {
            fSurface.ShowMessage(texts::kSameRates);
            return ApplyStart::ShortEnding;
        }
        if (fSurface.MessageBox(texts::FirstConfirmation(sourceName, targetName, total),
                                texts::kAttention, box::kQuestion) != mb::IDOK) {
            return ApplyStart::ShortEnding;
        }
        if (fSurface.MessageBox(texts::kSecondConfirmation, texts::kAttention,
                                box::kQuestionStop) != mb::IDOK) {
            return ApplyStart::ShortEnding;
        }
    } catch (...) {
        return ApplyStart::ReloadEnding;
    }
    try {
        if (!Apply_TargetRateExists()) {
            fSurface.MessageBox(texts::TargetRateGone(targetName), texts::kError, box::kError);
            return ApplyStart::ReloadEnding;
        }
    } catch (const std::exception& e) {
        Apply_ShortEnding();
        return ReportFailure(e) ? ApplyStart::Lost : ApplyStart::ReloadEnding;
    }
    return ApplyStart::Run;
}

// The rate lists are read once, at the connect: the target rate may have been deleted since.
bool TRatemendForm::Apply_TargetRateExists() {
    if (fData.dsNDSTargetCheck.Active()) {
        fData.dsNDSTargetCheck.Close();
    }
    fData.dsNDSTargetCheck.SetParamInt("NdsID", fData.dsNDSSelectTarget.FieldAsInteger("NdsID"));
    fData.dsNDSTargetCheck.Open();
    const bool exists = !fData.dsNDSTargetCheck.Eof();
    fData.dsNDSTargetCheck.Close();
    return exists;
}

namespace {

// The ticked rows of the goods list, as the filter shows them. The two fields are found once.
class TickedRows : public IRunItems {
  public:
    explicit TickedRows(MemTable& list)
        : fList(list), fKey(list.FieldIndex("ItemID")), fName(list.FieldIndex("FullName")) {}
    bool Current(RunItem& item) override {
        if (fList.Eof()) {
            return false;
        }
        if (!fList.ValuesKept(fKey) || !fList.ValuesKept(fName)) {
            // Refused by name, with the list's own message.
            item.id = fList.FieldAsInteger("ItemID");
            item.name = fList.FieldAsString("FullName");
            return true;
        }
        const int row = fList.CurrentIndex();
        item.id = ValueAsInt64(fList.ShownCell(row, fKey));
        const ValueView name = fList.ShownCell(row, fName);
        if (const auto* text = std::get_if<std::string_view>(&name)) {
            item.name.assign(text->data(), text->size());
        } else {
            item.name = ValueAsString(name);
        }
        return true;
    }
    void Advance() override { fList.Next(); }

  private:
    MemTable& fList;
    int fKey;
    int fName;
};

}  // namespace

// The window's side of a run: the progress bar before and after each item, pending messages
// handled once per item (a cancel is seen after the item in progress), the cancel flag.
class TRatemendForm::RunPace : public IRunPace {
  public:
    explicit RunPace(TRatemendForm& form) : fForm(form) {}
    RunEnding StopRequested() override {
        if (!fForm.fSetCancel) {
            return RunEnding::Completed;
        }
        if (fForm.fEndingSession) {
            return RunEnding::StoppedBySystem;
        }
        fForm.fSurface.ShowMessage(texts::kCancelled);
        return RunEnding::Cancelled;
    }
    void ItemStarting(int position) override { fForm.fSurface.SetProgressPosition(position); }
    void ItemFinished(int position, const JournalItem&) override {
        fForm.fSurface.SetProgressPosition(position);
        fForm.fSurface.ProcessMessages(MessagePace::EveryCall);
    }

  private:
    TRatemendForm& fForm;
};

// Walks the ticked rows under the progress layout (RunApply: one update with its own commit per
// item, each on record before its commit and its outcome right after).
ApplyRunResult TRatemendForm::Apply_Run() {
    RunRates rates;
    try {
        fIsRunProcess = true;
        MemTableData.First();
        SetControlProgressStatus(true);
        // The rates cannot change during the run: both boxes are disabled.
        rates.source = {fData.dsNDSSelectSource.FieldAsInteger("NdsID"),
                        TrimControl(fData.dsNDSSelectSource.FieldAsString("Name"))};
        rates.target = {fData.dsNDSSelectTarget.FieldAsInteger("NdsID"),
                        TrimControl(fData.dsNDSSelectTarget.FieldAsString("Name"))};
        rates.database = fData.Database.DBName();
    } catch (...) {
        return {};  // nothing started; the reload ending follows
    }
    ApplyRunResult result;
    {
        const SuspendedControls suspended(MemTableData);
        TickedRows rows(MemTableData);
        RunPace pace(*this);
        result = RunApply(fData.qApplyNDS, rates, MemTableData.RecordCount(), rows, pace, fJournal);
        // The system's request to end was this run's: if the session goes on after all, the next
        // run's cancel is the operator's own.
        fEndingSession = false;
        TryQuietly([this] { SetControlProgressStatus(false); });
    }
    return result;
}

// Shows every row again, clears the run flag and reloads the goods list of the source rate.
// Returns the reload's error, if it failed; the list is then empty.
std::exception_ptr TRatemendForm::Apply_ReloadEnding() {
    Apply_ShortEnding();
    fIsRunProcess = false;
    // The reload clears it too, but a failed reload must not leave a cancel for the next run.
    fSetCancel = false;
    try {
        ChangeSelectedNDS();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Shows every row again; nothing is reloaded and the ticks stay as the operator left them.
void TRatemendForm::Apply_ShortEnding() {
    TryQuietly([this] { MemTableData.SetFilter(""); });
}

}  // namespace rm
