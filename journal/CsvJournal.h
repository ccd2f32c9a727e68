// The run journal as CSV files that a Russian spreadsheet opens as they are: one file per run,
// UTF-8 with a byte-order mark, ";" between fields, one line per item written right after the
// item's commit or failure. Before each commit the item's line, as it would read were the
// outcome never known ("неизвестно"), is put into a mark beside the file (<file>.pending); a
// program that ends during the commit leaves the mark, and the next start moves its line into
// the journal. No Qt here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "journal/ApplyJournal.h"
#include "journal/JournalFiles.h"

namespace rm {

// One text field as a spreadsheet reads it back whatever separators it guesses: always quoted,
// quotes doubled, a line break inside it written " / " (each record stays one physical line).
// Text that a spreadsheet would take for a formula (a leading "=", "+", "-", "@", tab or carriage
// return) gets a leading apostrophe, so that it is shown, not run. Keys are written bare.
std::string CsvField(std::string_view text);

// A run's counts as the journal's closing line and the console's summary give them:
// "изменено: N, пропущено: N, с ошибкой: N, неизвестно: N, отмечено для смены: N".
std::string RunCounts(const RunSummary& counts);

// How a run ended, in the accountant's words, for the closing line's result column.
const char* EndingWord(RunEnding ending);

// The result column of a run's closing line, and of the line that opens a journal continued in
// another file: neither names an item (its key column is empty).
extern const char* const kClosingResult;

// The outcome of an item in the accountant's words.
const char* OutcomeWord(ItemOutcome outcome);

// The first line of every journal file: the names of the columns.
extern const char* const kJournalHeader;

// The second line of every journal file names the run's database in its name column, after this
// text: item keys mean something only within their database, and the console's undo checks it.
extern const char* const kDatabaseLabel;

// The name column of the line that opens a journal continued in another file starts with this
// text, followed by the file left.
extern const char* const kContinuedLabel;

class CsvApplyJournal : public IApplyJournal {
  public:
    // Folders in the order tried: the first is the usual place; when a file cannot be made
    // there, the next one is tried, and the operator is told once where the journal went.
    explicit CsvApplyJournal(std::vector<std::filesystem::path> folders);

    void RunStarted(const std::string& database, const JournalRate& source,
                    const JournalRate& target, int total) override;
    bool ItemSaving(const JournalItem& item) override;
    bool ItemDone(const JournalItem& item) override;
    void RunEnded(const RunSummary& summary) override;
    JournalNotice TakeNotice() override;
    JournalNotice ResolveInterrupted() override;

    // The file of the current or the last run; empty when that run has none. When the run's
    // journal had to go on in another folder, the last of its files.
    const std::filesystem::path& File() const { return fFile; }

  private:
    bool CreateIn(std::size_t folder, std::string& reason);
    // A write failed: the journal goes on in a new file in the next folder that takes one,
    // opened by a line naming the file left; false when no folder does.
    bool GoOnElsewhere(const std::string& reason);
    std::string ItemLine(const JournalItem& item, const char* outcome,
                         const std::string& error) const;

    std::vector<std::filesystem::path> fFolders;
    std::size_t fFolder = 0;  // index in fFolders of the run's file
    journal::DurableFile fOut;
    journal::PendingMark fMark;
    std::filesystem::path fFile;
    std::string fRateColumns;  // "source id;name;target id;name;" of the run
    std::string fDatabase;     // the run's database
    std::string fMarkLine;     // the line in the mark: the item being saved
    RunSummary fTally;         // the outcomes recorded in this run
    JournalNotice fNotice;
    bool fToldElsewhere = false;
    bool fToldNowhere = false;
};

// The fields of one line of a journal (without its line end), quotes taken off.
std::vector<std::string> SplitCsvLine(std::string_view line);

// The mark's file beside a journal file.
std::filesystem::path PendingMarkOf(const std::filesystem::path& journalFile);

// The journal's folders: Logs under the working directory, then the user's own folder.
std::vector<std::filesystem::path> DefaultJournalFolders();

}  // namespace rm
