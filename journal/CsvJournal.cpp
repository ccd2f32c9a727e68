#include "CsvJournal.h"

#include <cstdio>
#include <system_error>

namespace rm {

namespace fs = std::filesystem;

namespace {

const char* const kBom = "\xEF\xBB\xBF";
const char* const kLineEnd = "\r\n";
const char* const kFilePrefix = "Ratemend_";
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

}  // namespace

const char* const kJournalHeader =
    "Время;Код товара;Наименование товара;Код прежней ставки НДС;Прежняя ставка НДС;"
    "Код новой ставки НДС;Новая ставка НДС;Результат;Ошибка";

std::string CsvField(std::string_view text) {
    std::string s;
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' ||
                          text[0] == '\t' || text[0] == '\r')) {
        s += '\'';
    }
    s += text;
    if (s.find_first_of(";\"\r\n") == std::string::npos) {
        return s;
    }
    std::string quoted = "\"";
    for (char c : s) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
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

CsvApplyJournal::CsvApplyJournal(std::vector<fs::path> folders) : fFolders(std::move(folders)) {}

void CsvApplyJournal::RunStarted(const JournalRate& source, const JournalRate& target, int) {
    fOut.Close();
    fFile.clear();
    fNotice = {};
    // The rate columns are the same on every line of the run.
    fRateColumns = std::to_string(source.id) + ";" + CsvField(source.name) + ";" +
                   std::to_string(target.id) + ";" + CsvField(target.name) + ";";
    std::vector<std::string> reasons;
    for (std::size_t i = 0; i < fFolders.size(); ++i) {
        std::string reason;
        if (!CreateIn(fFolders[i], reason)) {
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
    if (!fToldNowhere) {
        fToldNowhere = true;
        fNotice.problem = true;
        fNotice.text =
            "Журнал смены ставки НДС не записан: ни в одну из его папок нельзя записать.";
        for (const auto& r : reasons) {
            fNotice.text += "\r\n" + r;
        }
    }
}

// A new file in the folder (made when missing) holding the byte-order mark and the header.
bool CsvApplyJournal::CreateIn(const fs::path& folder, std::string& reason) {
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
            if (!fOut.Append(std::string(kBom) + kJournalHeader + kLineEnd, reason)) {
                fOut.Close();
                fs::remove(file, ec);
                return false;
            }
            fFile = file;
            return true;
        }
        if (!fOut.Existed()) {
            return false;
        }
    }
    return false;
}

void CsvApplyJournal::ItemDone(const JournalItem& item) {
    if (!fOut.IsOpen()) {
        return;
    }
    const std::string line = CsvField(TimeText(journal::Now())) + ";" +
                             std::to_string(item.itemId) + ";" + CsvField(item.name) + ";" +
                             fRateColumns + OutcomeWord(item.outcome) + ";" + CsvField(item.error) +
                             kLineEnd;
    std::string reason;
    if (!fOut.Append(line, reason)) {
        Broken(reason);
    }
}

// A write failed in the middle of a run: the file is closed (a torn line may end it) and the
// operator is told that the record is incomplete.
void CsvApplyJournal::Broken(const std::string& reason) {
    fOut.Close();
    fNotice.problem = true;
    fNotice.text = "Журнал смены ставки НДС записан не полностью: " + reason +
                   ".\r\nФайл: " + journal::Utf8FromPath(fFile);
}

void CsvApplyJournal::RunEnded() {
    fOut.Close();
}

JournalNotice CsvApplyJournal::TakeNotice() {
    JournalNotice n = std::move(fNotice);
    fNotice = {};
    return n;
}

std::vector<fs::path> DefaultJournalFolders() {
    return {journal::WorkingLogsFolder(), journal::UserLogsFolder()};
}

}  // namespace rm
