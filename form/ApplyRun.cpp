#include "form/ApplyRun.h"

#include <exception>

#include "form/ErrorText.h"

namespace rm {

using form::ConnectionLost;
using form::ErrorText;

namespace {

// Hands an item's record to the journal; false when the journal could not keep it anywhere.
template <typename Fn>
bool JournalKeeps(IApplyJournal* journal, Fn&& record) {
    if (journal == nullptr) {
        return true;
    }
    try {
        return record(*journal);
    } catch (...) {
        return false;
    }
}

// A record the run can do without: the journal never fails the run.
template <typename Fn>
void JournalQuietly(IApplyJournal* journal, Fn&& record) {
    if (journal != nullptr) {
        try {
            record(*journal);
        } catch (...) {
        }
    }
}

}  // namespace

ApplyRunResult RunApply(fb::AutoCommitStatement& update, const RunRates& rates, int total,
                        IRunItems& items, IRunPace& pace, IApplyJournal* journal) {
    ApplyRunResult result;
    RunSummary& summary = result.summary;
    summary.total = total;
    JournalQuietly(journal, [&](IApplyJournal& j) {
        j.RunStarted(rates.database, rates.source, rates.target, total);
    });
    try {
        // The statement keeps its parameters from one execution to the next: only the item
        // changes.
        update.SetParamInt("NdsID", rates.target.id);
        update.SetParamInt("SourceNdsID", rates.source.id);
        int position = 0;
        RunItem current;
        while (items.Current(current)) {
            const RunEnding stop = pace.StopRequested();
            if (stop != RunEnding::Completed) {
                summary.ending = stop;
                break;
            }
            ++position;
            pace.ItemStarting(position);
            JournalItem item;
            item.itemId = current.id;
            item.name = current.name;
            // An item that cannot be put on record is not moved.
            if (!JournalKeeps(journal, [&](IApplyJournal& j) { return j.ItemSaving(item); })) {
                result.journalStopped = true;
                summary.ending = RunEnding::StoppedForJournal;
                break;
            }
            try {
                update.SetParamInt("ItemID", item.itemId);
                update.ExecQuery();
            } catch (const std::exception& e) {
                // A commit cut off with the connection may have reached the database.
                result.connectionLost = ConnectionLost(e);
                if (update.CommitFailed() && result.connectionLost) {
                    item.outcome = ItemOutcome::Unknown;
                    result.inDoubt = item.name;
                    result.inDoubtId = item.itemId;
                    ++summary.inDoubt;
                } else {
                    item.outcome = ItemOutcome::Failed;
                    ++summary.failed;
                }
                item.error = ErrorText(e);
                JournalKeeps(journal, [&](IApplyJournal& j) { return j.ItemDone(item); });
                throw;
            }
            if (update.RowsAffected() == 0) {
                item.outcome = ItemOutcome::Skipped;
                ++summary.skipped;
            } else {
                ++summary.moved;
            }
            // The item's outcome could not be put on record anywhere: the run stops after it. Only
            // a moved item is then missing from the record; a skipped one changed nothing.
            if (!JournalKeeps(journal, [&](IApplyJournal& j) { return j.ItemDone(item); })) {
                result.journalStopped = true;
                summary.ending = RunEnding::StoppedForJournal;
                if (item.outcome == ItemOutcome::Moved) {
                    result.unrecorded = item.name;
                    result.unrecordedId = item.itemId;
                }
                break;
            }
            pace.ItemFinished(position, item);
            items.Advance();
        }
    } catch (const std::exception& e) {
        result.failure = ErrorText(e);
        summary.ending = RunEnding::StoppedByError;
    } catch (...) {
        result.failure = "Exception:";
        summary.ending = RunEnding::StoppedByError;
    }
    JournalQuietly(journal, [&](IApplyJournal& j) { j.RunEnded(summary); });
    return result;
}

}  // namespace rm
