// The apply fixture with the journal as the program makes it, and what the journal tests read
// back: the outcome of each line, folders where no file can be made.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "journal/CsvJournal.h"
#include "tests/form/ApplyFixture.h"
#include "tests/support/CsvRead.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"

namespace rm::test {

namespace fs = std::filesystem;

// The apply fixture (rate 0 with goods 101..105; target "НДС 20%", key 20) with the journal as
// the program makes it: folders as seen from the working directory, a folder of Russian letters.
// The user's folder (XDG_DATA_HOME; on Windows APPDATA) is inside the test's working directory.
struct JournalFixture : ApplyFixture {
    explicit JournalFixture(Via via = Via::Embedded, const std::string& sql = GoodsSql())
        : ApplyFixture(via, sql, TestServer(), "журнал кассы"),
          userData(dir + "/userdata"),
          userFolderEnv(rmtest::kWindows ? "APPDATA" : "XDG_DATA_HOME", userData.c_str()),
          journal(std::make_unique<CsvApplyJournal>(DefaultJournalFolders())) {
        form.SetJournal(journal.get());
    }
    void TickAndApply(std::initializer_list<int> rows) {
        Tick(rows);
        s.boxes.clear();
        form.bApplyChangeNDSClick();
    }
    fs::path Logs() const { return rmtest::PathOf(dir) / "Logs"; }
    fs::path UserLogs() const { return rmtest::PathOf(userData) / "Ratemend" / "Logs"; }
    // The boxes after the two confirmations.
    std::vector<ShownBox> LaterBoxes() const {
        return {s.boxes.begin() + std::min<std::size_t>(2, s.boxes.size()), s.boxes.end()};
    }

    std::string userData;
    ScopedEnv userFolderEnv;
    std::unique_ptr<CsvApplyJournal> journal;
};

using Outcome = std::vector<std::pair<std::string, std::string>>;

// Item key and outcome of every line after the header.
// The item lines' keys and results (the header, the closing line and a continuation's first line
// name no item).
inline Outcome Outcomes(const CsvRows& rows) {
    Outcome out;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (!rows[i].at(1).empty()) {
            out.emplace_back(rows[i].at(1), rows[i].at(7));
        }
    }
    return out;
}

// How the journal says its run ended: the closing line's text; empty when it has none.
inline std::string Ending(const CsvRows& rows) {
    if (rows.size() < 2 || rows.back().size() < 9 || rows.back()[7] != "итог") {
        return {};
    }
    return rows.back()[2];
}

// Makes `at` a place where no file can be created, even by root: a regular file, or (not on
// Windows) a link to a folder of the kernel's.
inline void Block(const fs::path& at, bool asFile) {
    fs::create_directories(at.parent_path());
    if (asFile) {
        std::ofstream(at) << "not a folder";
    } else {
        fs::create_directory_symlink("/sys", at);
    }
}

}  // namespace rm::test
