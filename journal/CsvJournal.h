// The run journal as CSV files that a Russian spreadsheet opens as they are: one file per run,
// UTF-8 with a byte-order mark, ";" between fields, one line per item written to the disk right
// after the item's commit or failure. No Qt here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ApplyJournal.h"
#include "JournalFiles.h"

namespace rm {

// One field as the spreadsheet reads it back: quoted, quotes doubled, when it holds ";", a
// quote or a line break. Text that a spreadsheet would take for a formula (a leading "=", "+",
// "-", "@", tab or carriage return) gets a leading apostrophe, so that it is shown, not run.
std::string CsvField(std::string_view text);

// The outcome of an item in the accountant's words.
const char* OutcomeWord(ItemOutcome outcome);

// The first line of every journal file: the names of the columns.
extern const char* const kJournalHeader;

class CsvApplyJournal : public IApplyJournal {
  public:
    // Folders in the order tried: the first is the usual place; when a file cannot be made
    // there, the next one is tried, and the operator is told once where the journal went.
    explicit CsvApplyJournal(std::vector<std::filesystem::path> folders);

    void RunStarted(const JournalRate& source, const JournalRate& target, int total) override;
    void ItemDone(const JournalItem& item) override;
    void RunEnded() override;
    JournalNotice TakeNotice() override;

    // The file of the current or the last run; empty when that run has none.
    const std::filesystem::path& File() const { return fFile; }

  private:
    bool CreateIn(const std::filesystem::path& folder, std::string& reason);
    void Broken(const std::string& reason);

    std::vector<std::filesystem::path> fFolders;
    journal::DurableFile fOut;
    std::filesystem::path fFile;
    std::string fRateColumns;  // "source id;name;target id;name;" of the run
    JournalNotice fNotice;
    bool fToldElsewhere = false;
    bool fToldNowhere = false;
};

// The journal's folders: Logs under the working directory, then the user's own folder.
std::vector<std::filesystem::path> DefaultJournalFolders();

}  // namespace rm
