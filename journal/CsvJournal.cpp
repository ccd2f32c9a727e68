#include "journal/CsvJournal.h"

#include <cstdio>
#include <cstring>
#include <system_error>

namespace rm {

namespace fs = std::filesystem;

namespace {

const char* const kBom = "\xEF\xBB\xBF";
const char* const kLineEnd = "\r\n";
const char* const kFilePrefix = "Ratemend_";
const char* const kMarkSuffix = ".pending";
// The error column of an item whose commit was under way when its program ended.
const char* const kInterruptedText =
    "Программа завершилась во время сохранения позиции: изменена ли эта позиция, неизвестно";
constexpr int kNameTries = 100;  // runs started within one second

std::string TwoDigits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// 31.12.2024 23:59:58: the form a Russian spreadsheet takes for a date and time.
std::string TimeText(const journal::LocalTime& t) {
    return TwoDigits(t.day) + "." + TwoDigits(t.month) + "." + std::to_string(t.year) + " " +
           TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

// Ratemend_2024-12-31_23-59-58.csv, then _2, _3, ... for runs within the same second.
std::string FileName(const journal::LocalTime& t, int attempt) {
    std::string name = kFilePrefix + std::to_string(t.year) + "-" + TwoDigits(t.month) + "-" +
                       TwoDigits(t.day) + "_" + TwoDigits(t.hour) + "-" + TwoDigits(t.minute) +
                       "-" + TwoDigits(t.second);
    if (attempt > 1) {
        name += "_" + std::to_string(attempt);
    }
    return name + ".csv";
}

std::string FolderText(const fs::path& folder) {
    return folder.empty() ? std::string("(папка не определена)") : journal::Utf8FromPath(folder);
}

// What the operator is told at start of an item a run left in doubt. fields: its journal line;
// record: what became of it in the journal.
std::string InterruptedNotice(const std::vector<std::string>& fields, const std::string& record) {
    const std::string name = fields.size() > 2 ? fields[2] : "";
    const std::string id = fields.size() > 1 ? fields[1] : "";
    if (fields.size() > 7 && fields[7] == OutcomeWord(ItemOutcome::Moved)) {
        // Its run stopped because no journal file could take the item's line.
        return "Прошлая смена ставки НДС изменила позицию «" + name + "» (код " + id +
               "), но записать это в журнал не смогла. " + record;
    }
    if (fields.size() > 8 && fields[7] == OutcomeWord(ItemOutcome::Unknown) &&
        fields[8] != kInterruptedText) {
        // The connection went during its commit, and then no journal file could take its line.
        return "Прошлая смена ставки НДС не смогла записать в журнал позицию «" + name + "» (код " +
               id +
               "), во время сохранения которой прервалась связь с базой данных: изменена ли эта "
               "позиция, неизвестно. Проверьте её ставку НДС. " +
               record;
    }
    return "Прошлая смена ставки НДС прервалась вместе с программой во время сохранения позиции «" +
           name + "» (код " + id +
           "): изменена ли эта позиция, неизвестно. Проверьте её ставку НДС. " + record;
}

}  // namespace

const char* const kJournalHeader =
    "Время;Код товара;Наименование товара;Код прежней ставки НДС;Прежняя ставка НДС;"
    "Код новой ставки НДС;Новая ставка НДС;Результат;Ошибка";

const char* const kDatabaseLabel = "База данных: ";
const char* const kContinuedLabel = "Продолжение журнала ";

std::string CsvField(std::string_view text) {
    std::string s = "\"";
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' ||
                          text[0] == '\t' || text[0] == '\r')) {
        s += '\'';
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            s += "\"\"";
        } else if (c == '\r' || c == '\n') {
            // One physical line per item: CR LF, CR or LF inside a field reads " / ".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            s += " / ";
        } else {
            s += c;
        }
    }
    s += '"';
    return s;
}

const char* OutcomeWord(ItemOutcome outcome) {
    switch (outcome) {
        case ItemOutcome::Moved:
            return "изменён";
        case ItemOutcome::Skipped:
            return "пропущен";
        case ItemOutcome::Failed:
            return "ошибка";
        case ItemOutcome::Unknown:
            return "неизвестно";
    }
    return "неизвестно";
}

const char* const kClosingResult = "итог";

std::string RunCounts(const RunSummary& counts) {
    return "изменено: " + std::to_string(counts.moved) +
           ", пропущено: " + std::to_string(counts.skipped) +
           ", с ошибкой: " + std::to_string(counts.failed) +
           ", неизвестно: " + std::to_string(counts.inDoubt) +
           ", отмечено для смены: " + std::to_string(counts.total);
}

const char* EndingWord(RunEnding ending) {
    switch (ending) {
        case RunEnding::Completed:
            return "Смена ставки НДС завершена";
        case RunEnding::Cancelled:
            return "Смена ставки НДС отменена оператором";
        case RunEnding::StoppedBySystem:
            return "Смена ставки НДС остановлена системой (завершение работы)";
        case RunEnding::StoppedByError:
            return "Смена ставки НДС прервана ошибкой";
        case RunEnding::StoppedForJournal:
            return "Смена ставки НДС остановлена: журнал нельзя записать";
        case RunEnding::ProgramEnded:
            return "Смена ставки НДС прервана: программа завершилась";
    }
    return "Смена ставки НДС прервана";
}

CsvApplyJournal::CsvApplyJournal(std::vector<fs::path> folders) : fFolders(std::move(folders)) {}

std::string CsvApplyJournal::ItemLine(const JournalItem& item, const char* outcome,
                                      const std::string& error) const {
    return CsvField(TimeText(journal::Now())) + ";" + std::to_string(item.itemId) + ";" +
           CsvField(item.name) + ";" + fRateColumns + CsvField(outcome) + ";" + CsvField(error) +
           kLineEnd;
}

void CsvApplyJournal::RunStarted(const std::string& database, const JournalRate& source,
                                 const JournalRate& target, int total) {
    fOut.Close();
    fMark.Remove();
    fFile.clear();
    fNotice = {};
    fTally = {};
    fTally.total = total;
    fDatabase = database;
    // The rate columns are the same on every line of the run.
    fRateColumns = std::to_string(source.id) + ";" + CsvField(source.name) + ";" +
                   std::to_string(target.id) + ";" + CsvField(target.name) + ";";
    std::vector<std::string> reasons;
    for (std::size_t i = 0; i < fFolders.size(); ++i) {
        std::string reason;
        if (!CreateIn(i, reason)) {
            reasons.push_back(FolderText(fFolders[i]) + ": " + reason);
            continue;
        }
        if (i > 0 && !fToldElsewhere) {
            fToldElsewhere = true;
            fNotice.text = "Журнал смены ставки НДС записан не в обычную папку, а в файл\r\n" +
                           journal::Utf8FromPath(fFile) + "\r\n\r\nНельзя записать в " +
                           reasons.front() + ".";
        }
        return;
    }
    // No item of this run will be moved: each must be on record first.
    fNotice.problem = true;
    fNotice.text = "Журнал смены ставки НДС не записан: ни в одну из его папок нельзя записать.";
    for (const auto& r : reasons) {
        fNotice.text += "\r\n" + r;
    }
}

// A new file in the folder (made when missing) holding the byte-order mark, the header and the
// line naming the database, and its mark beside it.
bool CsvApplyJournal::CreateIn(std::size_t index, std::string& reason) {
    const fs::path& folder = fFolders[index];
    if (folder.empty()) {
        reason = "папка не определена";
        return false;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        reason = journal::ErrorText(ec);
        return false;
    }
    const journal::LocalTime now = journal::Now();
    for (int attempt = 1; attempt <= kNameTries; ++attempt) {
        const fs::path file = folder / journal::PathFromUtf8(FileName(now, attempt));
        if (fOut.CreateNew(file, reason)) {
            const std::string database = CsvField(TimeText(now)) + ";;" +
                                         CsvField(kDatabaseLabel + fDatabase) + ";" + fRateColumns +
                                         ";" + kLineEnd;
            if (!fOut.Append(std::string(kBom) + kJournalHeader + kLineEnd + database, reason) ||
                !fMark.Create(PendingMarkOf(file), reason)) {
                fOut.Close();
                fs::remove(file, ec);
                return false;
            }
            fFile = file;
            fFolder = index;
            return true;
        }
        if (!fOut.Existed()) {
            return false;
        }
    }
    return false;
}

bool CsvApplyJournal::GoOnElsewhere(const std::string& reason) {
    const fs::path left = fFile;
    const std::string leftText = journal::Utf8FromPath(left);
    fOut.Close();
    // The mark stays held where it is until the next folder's mark names the same item: a crash
    // meanwhile leaves the item marked in one folder or in both, never in none.
    journal::PendingMark leftMark;
    leftMark.Swap(fMark);
    for (std::size_t i = fFolder + 1; i < fFolders.size(); ++i) {
        std::string why;
        if (!CreateIn(i, why)) {
            continue;
        }
        const std::string first = CsvField(TimeText(journal::Now())) + ";;" +
                                  CsvField(kContinuedLabel + leftText +
                                           ": в него больше нельзя записать (" + reason + ")") +
                                  ";" + fRateColumns + ";" + kLineEnd;
        // The item of the mark stays marked across the move.
        if (!fOut.Append(first, why) || (!fMarkLine.empty() && !fMark.Write(fMarkLine, why))) {
            fOut.Close();
            fMark.Remove();
            continue;
        }
        leftMark.Remove();
        fNotice.problem = true;
        fNotice.text = "Журнал смены ставки НДС продолжен в файле\r\n" +
                       journal::Utf8FromPath(fFile) + "\r\n\r\nВ файл " + leftText +
                       " больше нельзя записать: " + reason + ".";
        return true;
    }
    fFile = left;
    fMark.Swap(leftMark);  // still held: the caller tells whether it stays for the next start
    fNotice.problem = true;
    fNotice.text = "Журнал смены ставки НДС нельзя больше записать: ни в файл " + leftText + " (" +
                   reason + "), ни в другую его папку.";
    return false;
}

bool CsvApplyJournal::ItemSaving(const JournalItem& item) {
    if (!fOut.IsOpen()) {
        return false;
    }
    fMarkLine = ItemLine(item, OutcomeWord(ItemOutcome::Unknown), kInterruptedText);
    std::string reason;
    while (!fMark.Write(fMarkLine, reason)) {
        if (!GoOnElsewhere(reason)) {
            return false;
        }
    }
    return true;
}

bool CsvApplyJournal::ItemDone(const JournalItem& item) {
    if (!fOut.IsOpen()) {
        return false;
    }
    const std::string line = ItemLine(item, OutcomeWord(item.outcome), item.error);
    std::string reason;
    while (!fOut.Append(line, reason)) {
        if (!GoOnElsewhere(reason)) {
            // An item whose commit went through, or may have, would be in no journal: its mark
            // stays for the next start to put it into its journal, with the item's own line
            // when it can be had there (the mark's bytes are rewritten in place, no disk space
            // is needed), else with the line as in doubt that it holds already.
            if (item.outcome == ItemOutcome::Moved || item.outcome == ItemOutcome::Unknown) {
                std::string ignored;
                fMark.Write(line, ignored);
                fMark.Leave();
            } else {
                fMark.Remove();
            }
            fMarkLine.clear();
            return false;
        }
    }
    switch (item.outcome) {
        case ItemOutcome::Moved:
            ++fTally.moved;
            break;
        case ItemOutcome::Skipped:
            ++fTally.skipped;
            break;
        case ItemOutcome::Failed:
            ++fTally.failed;
            break;
        case ItemOutcome::Unknown:
            ++fTally.inDoubt;
            break;
    }
    return true;
}

// The closing line: how the run ended and what its lines add up to (the counts are the journal's
// own, so that they agree with the lines above whoever ends the run).
void CsvApplyJournal::RunEnded(const RunSummary& summary) {
    if (fOut.IsOpen()) {
        const std::string counts = RunCounts(fTally);
        const std::string line = CsvField(TimeText(journal::Now())) + ";;" +
                                 CsvField(EndingWord(summary.ending)) + ";" + fRateColumns +
                                 CsvField(kClosingResult) + ";" + CsvField(counts) + kLineEnd;
        std::string reason;
        while (!fOut.Append(line, reason)) {
            if (!GoOnElsewhere(reason)) {
                break;
            }
        }
    }
    // The file's last lines reach the disk here: a journal the system could not force there may
    // lose them to a power cut, and the operator is told so while the run is fresh.
    std::string reason;
    if (fOut.IsOpen() && !fOut.Finish(reason)) {
        fNotice.problem = true;
        fNotice.text += (fNotice.text.empty() ? "" : "\r\n\r\n") +
                        std::string("Журнал смены ставки НДС\r\n") + journal::Utf8FromPath(fFile) +
                        "\r\nне удалось сохранить на диск (" + reason +
                        "): его последние строки могут пропасть при отключении питания.";
    }
    fMark.Remove();
    fMarkLine.clear();
}

JournalNotice CsvApplyJournal::TakeNotice() {
    JournalNotice n = std::move(fNotice);
    fNotice = {};
    return n;
}

namespace {

// The journal's last whole line and how many bytes of the file end with it: a line cut short
// at the end (its program ended while writing it) is not counted.
bool LastLine(const fs::path& file, std::string& line, std::uint64_t& keep) {
    std::string tail;
    std::uint64_t size = 0;
    if (!journal::ReadTail(file, 64 * 1024, tail, size)) {
        return false;
    }
    const std::uint64_t tailStart = size - tail.size();
    const auto end = tail.rfind(kLineEnd);
    if (end == std::string::npos) {
        line.clear();
        keep = tailStart;
        return true;
    }
    keep = tailStart + end + 2;
    const auto before = tail.rfind(kLineEnd, end == 0 ? 0 : end - 1);
    const std::size_t start = before == std::string::npos || before >= end ? 0 : before + 2;
    line = tail.substr(start, end - start);
    return true;
}

}  // namespace

// Marks left by programs that ended during an item's commit: each mark's line goes into its
// journal (unless the journal's last line names that item already, or closes the run: the program
// ended after recording its outcome), then the mark goes. A journal that cannot take the line now
// keeps its mark for the next start; the operator is told of the item either way.
JournalNotice CsvApplyJournal::ResolveInterrupted() {
    JournalNotice notice;
    for (const fs::path& folder : fFolders) {
        std::error_code ec;
        if (folder.empty() || !fs::is_directory(folder, ec)) {
            continue;
        }
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const std::string name = journal::Utf8FromPath(entry.path().filename());
            if (name.rfind(kFilePrefix, 0) != 0 || name.size() < std::strlen(kMarkSuffix) ||
                name.compare(name.size() - std::strlen(kMarkSuffix), std::string::npos,
                             kMarkSuffix) != 0) {
                continue;
            }
            std::string content;
            if (!journal::ReadLeftMark(entry.path(), content)) {
                continue;  // its program still runs
            }
            const fs::path file = fs::path(entry.path()).replace_extension();
            const std::string shown = journal::Utf8FromPath(file);
            const auto end = content.find(kLineEnd);
            std::string last;
            std::uint64_t keep = 0;
            if (end != std::string::npos) {
                const std::string line = content.substr(0, end + 2);
                const std::vector<std::string> fields = SplitCsvLine(content.substr(0, end));
                const auto tell = [&](const std::string& record) {
                    notice.problem = true;
                    notice.text +=
                        (notice.text.empty() ? "" : "\r\n\r\n") + InterruptedNotice(fields, record);
                };
                std::error_code gone;
                if (!fs::exists(file, gone) && !gone) {
                    // Its journal was deleted since: nothing is left for the mark to wait for.
                    tell("Журнала этой смены\r\n" + shown + "\r\nуже нет.");
                    fs::remove(entry.path(), ec);
                    continue;
                }
                // The journal cannot take the line now: the operator is told all the same, and
                // the mark waits for the next start.
                const auto notNow = [&](const std::string& why) {
                    tell("Отметить её в журнале\r\n" + shown + "\r\nсейчас нельзя (" + why +
                         "): это будет сделано при следующем запуске.");
                };
                if (!LastLine(file, last, keep)) {
                    notNow("журнал нельзя прочитать");
                    continue;
                }
                // The item's own line ends the journal, or the run's closing line does: the program
                // ended after the run, before taking its mark away.
                const std::vector<std::string> lastFields = SplitCsvLine(last);
                const bool closed = lastFields.size() == 9 && lastFields[1].empty() &&
                                    lastFields[7] == kClosingResult;
                const bool recorded = closed || (lastFields.size() > 1 && fields.size() > 1 &&
                                                 lastFields[1] == fields[1]);
                if (!recorded) {
                    journal::DurableFile out;
                    std::string reason;
                    if (!out.OpenExisting(file, keep, reason) || !out.Append(line, reason) ||
                        !out.Finish(reason)) {
                        notNow(reason);
                        continue;
                    }
                    tell("В журнале\r\n" + shown + "\r\nона отмечена как «" +
                         (fields.size() > 7 ? fields[7] : std::string()) + "».");
                }
            }
            fs::remove(entry.path(), ec);
        }
    }
    return notice;
}

fs::path PendingMarkOf(const fs::path& journalFile) {
    fs::path mark = journalFile;
    mark += kMarkSuffix;
    return mark;
}

std::vector<std::string> SplitCsvLine(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"' && fields.back().empty()) {
            quoted = true;
        } else if (c == ';') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<fs::path> DefaultJournalFolders() {
    return {journal::WorkingLogsFolder(), journal::UserLogsFolder()};
}

}  // namespace rm
