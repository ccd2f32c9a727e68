#include "cli/InputFiles.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "cli/Options.h"
#include "journal/JournalFiles.h"
#include "platform/Utf8.h"
#include "settings/IniText.h"
#include "settings/Trim.h"

namespace rm::cli {

namespace {

// The file's lines in UTF-8: UTF-8 or UTF-16 with their byte-order marks, UTF-8 without one, and
// any other bytes in the system's 8-bit code page (Windows: the ANSI code page), as the settings
// file is read. A list saved by Notepad in any of its encodings reads the same.
std::vector<std::string> Lines(const std::string& file, const char* what) {
    std::ifstream in(journal::PathFromUtf8(file), std::ios::binary);
    if (!in) {
        throw UsageError(std::string("Не удалось открыть ") + what + " " + file + ".");
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        throw UsageError(std::string("Не удалось прочитать ") + what + " " + file + ".");
    }
    // A UTF-16 byte-order mark is no valid UTF-8: such a file keeps its mark and goes as UTF-16.
    std::string raw = bytes.str();
    const char* const kUtf8Mark = "\xEF\xBB\xBF";
    if (raw.rfind(kUtf8Mark, 0) != 0 && utf8::Valid(raw)) {
        raw.insert(0, kUtf8Mark);  // UTF-8 on every system, not only where it is the default
    }
    std::istringstream text(ini::DecodeFileBytes(raw));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(text, line)) {
        lines.push_back(TrimControl(line));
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
