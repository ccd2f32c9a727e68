// What the console program's commands share on their way through one database: what became of
// the command there, where its lines go, and what was read once for every database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Options.h"
#include "journal/ApplyJournal.h"
#include "journal/JournalReader.h"

namespace rm::cli {

// What became of the command on one database, for the table and the exit status.
struct DatabaseResult {
    std::string target;
    int status = kAllDone;
    std::string result;  // a few words for the table
    RunSummary summary;
    bool ran = false;  // a run was made: the counts mean something
    std::string journal;
};

class Report {
  public:
    Report(Console& console, bool keep) : fConsole(console), fKeep(keep) {}
    void Line(const std::string& text) {
        if (fKeep) {
            fKept += text + "\n";
        } else {
            fConsole.Out(text + "\n");
        }
    }
    void Error(const std::string& text) {
        if (fKeep) {
            fKept += text + "\n";
        } else {
            fConsole.Err(text + "\n");
        }
    }
    bool Keeps() const { return fKeep; }
    const std::string& Kept() const { return fKept; }
    Console& Terminal() { return fConsole; }

  private:
    Console& fConsole;
    bool fKeep;
    std::string fKept;
};

// Read once for all the databases.
struct Shared {
    std::vector<std::int64_t> itemKeys;  // --items
    JournaledRun undo;                   // undo's journal
    bool askedBefore = false;            // one question was asked for all databases
};

// "Name" padded with blanks to width characters (UTF-8: a character is one place).
std::string Pad(const std::string& text, std::size_t width);

// The command on one database: connects, does it, reports through report.
DatabaseResult OnDatabase(const std::string& target, const Options& options, const Shared& shared,
                          Report& report);

}  // namespace rm::cli
