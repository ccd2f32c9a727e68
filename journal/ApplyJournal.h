// What the apply command tells a journal of its runs: the run's two rates and size, then for each
// item that it is about to be saved (before its commit) and its outcome right after the commit
// (or its failure), then the run's end. The journal is the accountant's record and the way back
// by hand: an item that cannot be put on record is not moved, and a run whose items can no longer
// be recorded anywhere stops after the item in progress.
#pragma once

#include <cstdint>
#include <string>

namespace rm {

enum class ItemOutcome {
    Moved,    // the update was committed
    Skipped,  // nothing was changed for the item
    Failed,   // the update or its commit failed; the item keeps its rate
    Unknown,  // the outcome cannot be known (the connection went during the commit)
};

struct JournalRate {
    std::int64_t id = 0;
    std::string name;
};

struct JournalItem {
    std::int64_t itemId = 0;
    std::string name;
    ItemOutcome outcome = ItemOutcome::Moved;
    std::string error;  // "<type name>:<message>" for a failed or unknown outcome
};

// How a run ended, with its counts, for the journal's closing line.
enum class RunEnding {
    Completed,          // every item was tried
    Cancelled,          // the operator stopped it ("Отменить", Ctrl+C)
    StoppedBySystem,    // the system asked the program to end (log-off, SIGTERM, ...)
    StoppedByError,     // an error broke it off
    StoppedForJournal,  // the journal could keep no record
    ProgramEnded,       // the program ended with the run (the display went away)
};

struct RunSummary {
    RunEnding ending = RunEnding::Completed;
    int total = 0;    // items ticked for the run
    int moved = 0;    // committed at the target rate
    int skipped = 0;  // changed or deleted by someone else meanwhile
    int failed = 0;   // the update or its commit failed
    int inDoubt = 0;  // cut off during the commit with the connection
};

// What the operator is to be told about the journal after a run: where it went when that is
// not the usual place, or that it could not be written.
struct JournalNotice {
    std::string text;      // empty: nothing to tell
    bool problem = false;  // the record is missing or incomplete (else only where it is)
};

class IApplyJournal {
  public:
    virtual ~IApplyJournal() = default;
    // database: the target the run works on, as it was connected to ("server:path" or a path).
    virtual void RunStarted(const std::string& database, const JournalRate& source,
                            const JournalRate& target, int total) = 0;
    // The item's update and commit come next. Whatever ends the program before ItemDone, the
    // item is then on record as in doubt (ItemOutcome::Unknown). False: it cannot be recorded.
    virtual bool ItemSaving(const JournalItem& item) = 0;
    // The item's outcome. False: it cannot be recorded anywhere.
    virtual bool ItemDone(const JournalItem& item) = 0;
    // The run is over: the journal closes its record with how it ended.
    virtual void RunEnded(const RunSummary& summary) = 0;
    // At start: the item of an earlier run that was being saved when its program ended goes
    // into that run's journal as in doubt. Returns what the operator is to be told.
    virtual JournalNotice ResolveInterrupted() { return {}; }
    // Asked once after each run; the window shows a non-empty notice in a box. A journal
    // decides itself how often the same thing is told.
    virtual JournalNotice TakeNotice() { return {}; }
};

}  // namespace rm
