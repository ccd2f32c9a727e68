// The run that moves items to the target rate, shared by the window and the console program: one
// update and one commit per item, the update touching the item only while it still has the source
// rate and never more than one row; each item put on record before its commit and its outcome
// right after; the stop flag read before each item. No toolkit here: what the caller shows
// between items (a progress bar, a line) goes through IRunPace.
#pragma once

#include <cstdint>
#include <string>

#include "data/fb/AutoCommitStatement.h"
#include "journal/ApplyJournal.h"

namespace rm {

struct RunItem {
    std::int64_t id = 0;
    std::string name;
};

// The items of a run, in order.
class IRunItems {
  public:
    virtual ~IRunItems() = default;
    // The current item; false when there is none left.
    virtual bool Current(RunItem& item) = 0;
    virtual void Advance() = 0;
};

// What the caller does around the items.
class IRunPace {
  public:
    virtual ~IRunPace() = default;
    // Asked before each item: how the run is to stop, or Completed to go on.
    virtual RunEnding StopRequested() = 0;
    // position: 1-based among the run's items.
    virtual void ItemStarting(int position) = 0;
    virtual void ItemFinished(int position, const JournalItem& item) = 0;
};

struct ApplyRunResult {
    RunSummary summary;   // how it ended, with the counts
    std::string failure;  // "<type name>:<message>" when an error broke the run off
    // The item whose commit was cut off with the connection: it may or may not be moved.
    std::string inDoubt;
    std::int64_t inDoubtId = 0;
    bool connectionLost = false;  // the error that broke the run off says so
    bool journalStopped = false;  // the journal could keep no record: the run stopped
    // The item moved whose outcome the journal could not keep (journalStopped).
    std::string unrecorded;
    std::int64_t unrecordedId = 0;
};

struct RunRates {
    JournalRate source;
    JournalRate target;
    std::string database;  // the connection's target, for the journal
};

// Moves the items from rates.source to rates.target with update (the update statement of the
// window's components: parameters NdsID, SourceNdsID, ItemID, a row limit of 1). total: the
// number of items, for the journal. journal may be nullptr (no record kept). Never throws.
ApplyRunResult RunApply(fb::AutoCommitStatement& update, const RunRates& rates, int total,
                        IRunItems& items, IRunPace& pace, IApplyJournal* journal);

}  // namespace rm
