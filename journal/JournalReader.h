// A run's journal file read back: its two rates and the last outcome of each item it names. The
// console program's undo works from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "journal/ApplyJournal.h"

namespace rm {

struct JournaledItem {
    std::int64_t id = 0;
    std::string name;
    std::string result;  // "изменён", "пропущен", "ошибка", "неизвестно"
};

struct JournaledRun {
    std::string database;  // the run's database; empty in a journal of an earlier version
    JournalRate source;    // the rate the items had before the run
    JournalRate target;    // the rate the run moved them to
    // In the order of their first line; an item named twice has its last outcome, unless one
    // of its lines says it was moved.
    std::vector<JournaledItem> items;
    // The file ends with its run's closing line. Without it the run ended with its program, or
    // its journal went on in another file (whose first lines name this one).
    bool closed = false;
    // The line opening a journal continued from another file ("Продолжение журнала …"): the
    // items before it are in that file. Empty when the run began in this file.
    std::string continues;
};

// What keeps a file from being read as a run's journal, in the operator's words.
class JournalReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads a journal written by CsvApplyJournal (also one of an earlier version, whose fields were
// quoted only where needed). Throws JournalReadError.
JournaledRun ReadJournaledRun(const std::filesystem::path& file);

}  // namespace rm
