// The apply command of the main window: the checks and the two confirmations, the run that moves
// every ticked item to the target rate (one update and one commit each), and the two endings.
// The update touches an item only while it still has the source rate; an item changed or deleted
// by someone else since the list was loaded is skipped, and the run goes on.
#include <exception>
#include <string>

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

// After the reload: a run broken off by an error, stopped for its journal, or one that skipped
// items must not look like a completed one. A completed run shows nothing; a reload that failed
// shows its own box after the run's.
void TRatemendForm::Apply_Report(const ApplyRunResult& run, int total,
                                 const std::exception_ptr& reloadError) {
    const std::string skipped = run.skipped > 0 ? texts::SkippedLine(run.skipped) + "\r\n" : "";
    const std::string lost = run.connectionLost ? std::string("\r\n") + texts::kConnectionLost : "";
    JournalNotice notice;
    Apply_Journal([&](IApplyJournal& j) { notice = j.TakeNotice(); });
    if (!run.inDoubt.empty()) {
        fSurface.MessageBox(texts::RunInDoubt(run.inDoubt, run.inDoubtId, run.moved, total) +
                                "\r\n" + skipped + run.failure + lost,
                            texts::kError, box::kError);
    } else if (!run.failure.empty()) {
        fSurface.MessageBox(
            texts::RunFailed(run.moved, total) + "\r\n" + skipped + run.failure + lost,
            texts::kError, box::kError);
    } else if (run.journalStopped) {
        const std::string unrecorded =
            run.unrecorded.empty() ? ""
                                   : texts::Unrecorded(run.unrecorded, run.unrecordedId) + "\r\n";
        fSurface.MessageBox(texts::RunStoppedForJournal(run.moved, total) + "\r\n" + unrecorded +
                                skipped + notice.text,
                            texts::kError, box::kError);
        notice = {};
    } else if (run.skipped > 0) {
        fSurface.MessageBox(
            texts::RunSkipped(run.moved, total) + "\r\n" + texts::SkippedLine(run.skipped),
            texts::kAttention, box::kWarning);
    }
    if (!notice.text.empty()) {
        fSurface.MessageBox(notice.text, texts::kAttention,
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

// Walks the ticked rows under the progress layout: one update with its own commit per item, the
// cancel flag read before each. Each item is put on record before its commit (so that an end of
// the program during the commit leaves the item named as in doubt) and its outcome right after.
// Returns how many items were moved and skipped and, when an error broke the run off, its type
// name and text.
TRatemendForm::ApplyRunResult TRatemendForm::Apply_Run() {
    ApplyRunResult result;
    try {
        fIsRunProcess = true;
        MemTableData.First();
        SetControlProgressStatus(true);
    } catch (...) {
        return result;  // nothing started; the reload ending follows
    }
    Apply_Journal([&](IApplyJournal& j) {
        j.RunStarted({fData.dsNDSSelectSource.FieldAsInteger("NdsID"),
                      TrimControl(fData.dsNDSSelectSource.FieldAsString("Name"))},
                     {fData.dsNDSSelectTarget.FieldAsInteger("NdsID"),
                      TrimControl(fData.dsNDSSelectTarget.FieldAsString("Name"))},
                     MemTableData.RecordCount());
    });
    {
        const SuspendedControls suspended(MemTableData);
        try {
            // The rates cannot change during the run (both boxes are disabled); the statement
            // keeps its parameters from one execution to the next, so only the item changes.
            fData.qApplyNDS.SetParamInt("NdsID", fData.dsNDSSelectTarget.FieldAsInteger("NdsID"));
            fData.qApplyNDS.SetParamInt("SourceNdsID",
                                        fData.dsNDSSelectSource.FieldAsInteger("NdsID"));
            while (!MemTableData.Eof()) {
                if (fSetCancel) {
                    fSurface.ShowMessage(texts::kCancelled);
                    break;
                }
                const int position = MemTableData.RecNo();
                fSurface.SetProgressPosition(position);
                JournalItem item;
                item.itemId = MemTableData.FieldAsInteger("ItemID");
                item.name = MemTableData.FieldAsString("FullName");
                // An item that cannot be put on record is not moved.
                if (!Apply_JournalKeeps([&](IApplyJournal& j) { return j.ItemSaving(item); })) {
                    result.journalStopped = true;
                    break;
                }
                try {
                    fData.qApplyNDS.SetParamInt("ItemID", item.itemId);
                    fData.qApplyNDS.ExecQuery();
                } catch (const std::exception& e) {
                    // A commit cut off with the connection may have reached the database.
                    result.connectionLost = ConnectionLost(e);
                    if (fData.qApplyNDS.CommitFailed() && result.connectionLost) {
                        item.outcome = ItemOutcome::Unknown;
                        result.inDoubt = item.name;
                        result.inDoubtId = item.itemId;
                    } else {
                        item.outcome = ItemOutcome::Failed;
                    }
                    item.error = ErrorText(e);
                    Apply_JournalKeeps([&](IApplyJournal& j) { return j.ItemDone(item); });
                    throw;
                }
                if (fData.qApplyNDS.RowsAffected() == 0) {
                    item.outcome = ItemOutcome::Skipped;
                    ++result.skipped;
                } else {
                    ++result.moved;
                }
                // The item's outcome could not be put on record anywhere: the run stops after it.
                if (!Apply_JournalKeeps([&](IApplyJournal& j) { return j.ItemDone(item); })) {
                    result.journalStopped = true;
                    result.unrecorded = item.name;
                    result.unrecordedId = item.itemId;
                    break;
                }
                fSurface.SetProgressPosition(position);
                fSurface.ProcessMessages(MessagePace::EveryCall);
                MemTableData.Next();
            }
        } catch (const std::exception& e) {
            result.failure = ErrorText(e);
        } catch (...) {
            result.failure = "Exception:";
        }
        TryQuietly([this] { SetControlProgressStatus(false); });
    }
    Apply_Journal([](IApplyJournal& j) { j.RunEnded(); });
    return result;
}

// Hands a record to the journal, when there is one. The journal never fails the run.
template <typename Fn>
void TRatemendForm::Apply_Journal(Fn&& record) {
    if (fJournal != nullptr) {
        TryQuietly([&] { record(*fJournal); });
    }
}

// Hands an item's record to the journal; false when the journal could not keep it anywhere.
template <typename Fn>
bool TRatemendForm::Apply_JournalKeeps(Fn&& record) {
    bool kept = true;
    if (fJournal != nullptr) {
        try {
            kept = record(*fJournal);
        } catch (...) {
            kept = false;
        }
    }
    return kept;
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
