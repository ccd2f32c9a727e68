/*
 * Reads a run's journal file whole, drops a leading UTF-8 byte order mark and walks it line by
 * line. The first line must be the journal header, and each later non-empty line is split into
 * nine CSV fields. A line whose fields 3 and 5 are whole numbers sets or checks the run's two
 * rates. A line with an empty item code carries the database, the closing mark or the continuation
 * label. Any other line adds an item, or updates the outcome of one already seen, found through a
 * map from item code to its index in run.items.
 */
#include "journal/JournalReader.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "journal/CsvJournal.h"
#include "journal/JournalFiles.h"

namespace rm {

namespace {

// The error text below writes this count as a literal 9, so the two must change together.
constexpr std::size_t kColumns = 9;

// True only for a non-empty text that from_chars takes whole as a signed 64-bit number: "-5"
// passes, while "+5", " 5" and "12a" fail.
bool WholeNumber(const std::string& text, std::int64_t& value) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

}  // namespace

JournaledRun ReadJournaledRun(const std::filesystem::path& file) {
    const std::string shown = journal::Utf8FromPath(file);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw JournalReadError("Не удалось открыть журнал " + shown);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        throw JournalReadError("Не удалось прочитать журнал " + shown);
    }
    std::string text = bytes.str();
    // rfind at position 0 is a prefix test, so only the three mark bytes at the very start are
    // removed.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    JournaledRun run;
    // Item code to its index in run.items, so a repeated item updates its first entry and the
    // order of first lines is kept.
    std::unordered_map<std::int64_t, std::size_t> seen;
    bool rates = false;
    std::size_t lineNo = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without its end was cut short when its program ended: it is not read.
        if (end == std::string::npos) {
            break;
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Lines ended with CR LF read the same as lines ended with LF.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Counted before the empty-line check, so error messages give the file's own line numbers,
        // empty lines included.
        ++lineNo;
        if (lineNo == 1) {
            if (line != kJournalHeader) {
                throw JournalReadError("Файл " + shown +
                                       " не журнал смены ставки НДС: первая строка не та");
            }
            continue;
        }
        if (line.empty()) {
            continue;
        }
        const std::vector<std::string> f = SplitCsvLine(line);
        if (f.size() != kColumns) {
            throw JournalReadError("Журнал " + shown + ", строка " + std::to_string(lineNo) +
                                   ": полей " + std::to_string(f.size()) + " вместо 9");
        }
        JournalRate source;
        JournalRate target;
        // A line where either code fails to parse, such as one with empty rate fields, is not
        // checked. Later lines must match the first rates by id only, and names are not compared.
        if (WholeNumber(f[3], source.id) && WholeNumber(f[5], target.id)) {
            source.name = f[4];
            target.name = f[6];
            if (!rates) {
                run.source = source;
                run.target = target;
                rates = true;
            } else if (source.id != run.source.id || target.id != run.target.id) {
                throw JournalReadError("Журнал " + shown + ", строка " + std::to_string(lineNo) +
                                       ": ставки не те, что в начале журнала");
            }
        }
        if (f[1].empty()) {
            // The line naming the database, the closing line, or the first line of a continued
            // journal.
            const std::string label = kDatabaseLabel;
            // Only the first database line counts, and the name is whatever follows the label
            // prefix.
            if (run.database.empty() && f[2].rfind(label, 0) == 0) {
                run.database = f[2].substr(label.size());
            } else if (f[7] == kClosingResult) {
                run.closed = true;
            } else if (run.items.empty() && f[2].rfind(kContinuedLabel, 0) == 0) {
                run.continues = f[2];
            }
            continue;
        }
        std::int64_t id = 0;
        if (!WholeNumber(f[1], id)) {
            throw JournalReadError("Журнал " + shown + ", строка " + std::to_string(lineNo) +
                                   ": код товара «" + f[1] + "» не целое число");
        }
        const auto it = seen.find(id);
        if (it != seen.end()) {
            // A move stands: the item's second line (a goods table listing it twice) found it
            // moved already.
            std::string& result = run.items[it->second].result;
            // The Moved word, once set, is kept. Otherwise the latest line wins, so "ошибка" then
            // "пропущен" ends as "пропущен".
            if (result != OutcomeWord(ItemOutcome::Moved)) {
                result = f[7];
            }
        } else {
            seen.emplace(id, run.items.size());
            run.items.push_back({id, f[2], f[7]});
        }
    }
    // Stays 0 for an empty file, or for one whose only line has no end, since such a line is never
    // counted.
    if (lineNo == 0) {
        throw JournalReadError("Журнал " + shown + " пуст");
    }
    // A header-only file, or one whose lines never carry two numeric rate ids, has no rates and is
    // refused.
    if (!rates) {
        throw JournalReadError("В журнале " + shown + " нет ни одной позиции");
    }
    return run;
}

}  // namespace rm
