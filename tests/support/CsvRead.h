// Reads a journal file back the way a spreadsheet does: the byte-order mark, then records of
// ";"-separated fields ended by CR LF, a quoted field holding ";", doubled quotes and line breaks.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace rm::test {

using CsvRows = std::vector<std::vector<std::string>>;

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Throws when the text is not well-formed CSV (an unclosed quote, a quote inside a bare field,
// a line not ended by CR LF).
inline CsvRows ParseCsv(const std::string& text) {
    CsvRows rows;
    std::vector<std::string> row;
    std::string field;
    std::size_t i = 0;
    bool quoted = false;
    bool fieldStarted = false;
    while (i < text.size()) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                i += 2;
            } else if (c == '"') {
                quoted = false;
                ++i;
                if (i < text.size() && text[i] != ';' && text[i] != '\r') {
                    throw std::runtime_error("text after a closing quote");
                }
            } else {
                field += c;
                ++i;
            }
        } else if (c == '"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
            ++i;
        } else if (c == '"') {
            throw std::runtime_error("quote inside a bare field");
        } else if (c == ';') {
            row.push_back(field);
            field.clear();
            fieldStarted = false;
            ++i;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            fieldStarted = false;
            i += 2;
        } else if (c == '\r' || c == '\n') {
            throw std::runtime_error("bare line break");
        } else {
            field += c;
            fieldStarted = true;
            ++i;
        }
    }
    if (quoted || fieldStarted || !row.empty()) {
        throw std::runtime_error("last record not ended by CR LF");
    }
    return rows;
}

// A journal file: checks the byte-order mark and returns its records (the header first).
inline CsvRows ReadJournal(const std::filesystem::path& file) {
    const std::string bytes = ReadBytes(file);
    if (bytes.rfind("\xEF\xBB\xBF", 0) != 0) {
        throw std::runtime_error("no byte-order mark in " + file.string());
    }
    return ParseCsv(bytes.substr(3));
}

// The journal files in a folder, by name.
inline std::vector<std::filesystem::path> JournalFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        if (e.path().extension() == ".csv") {
            files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace rm::test
