#include "cli/InputFiles.h"

#include <charconv>
#include <fstream>

#include "cli/Options.h"
#include "journal/JournalFiles.h"
#include "settings/Trim.h"

namespace rm::cli {

namespace {

std::vector<std::string> Lines(const std::string& file, const char* what) {
    std::ifstream in(journal::PathFromUtf8(file), std::ios::binary);
    if (!in) {
        throw UsageError(std::string("Не удалось открыть ") + what + " " + file + ".");
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (lines.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0) {
            line.erase(0, 3);
        }
        lines.push_back(TrimControl(line));
    }
    if (in.bad()) {
        throw UsageError(std::string("Не удалось прочитать ") + what + " " + file + ".");
    }
    return lines;
}

bool Skipped(const std::string& line) {
    return line.empty() || line[0] == '#';
}

}  // namespace

std::vector<std::string> ReadTargetsFile(const std::string& file) {
    std::vector<std::string> targets;
    for (const std::string& line : Lines(file, "список баз")) {
        if (!Skipped(line)) {
            targets.push_back(line);
        }
    }
    if (targets.empty()) {
        throw UsageError("В списке баз " + file + " нет ни одной базы.");
    }
    return targets;
}

std::vector<std::int64_t> ReadItemsFile(const std::string& file) {
    std::vector<std::int64_t> keys;
    bool first = true;
    std::size_t lineNo = 0;
    for (const std::string& line : Lines(file, "список товаров")) {
        ++lineNo;
        if (Skipped(line)) {
            continue;
        }
        std::string field = line.substr(0, line.find_first_of(";,\t "));
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
            field = field.substr(1, field.size() - 2);
        }
        std::int64_t key = 0;
        const char* end = field.data() + field.size();
        const auto r = std::from_chars(field.data(), end, key);
        const bool isKey = !field.empty() && r.ec == std::errc() && r.ptr == end;
        // A header line (preview's "Код товара") names its column in words. A first field with
        // digits in it is a key mistyped (a letter O for a zero), not a header to pass over.
        if (!isKey && first && field.find_first_of("0123456789") == std::string::npos) {
            first = false;
            continue;
        }
        first = false;
        if (!isKey) {
            throw UsageError("Список товаров " + file + ", строка " + std::to_string(lineNo) +
                             ": «" + field + "» не код товара.");
        }
        keys.push_back(key);
    }
    return keys;
}

}  // namespace rm::cli
