// The window's fixed data-access components: the connection, the two transactions, the three
// datasets and the update statement, with their component names, parameters and statement
// texts. The window owns one set; tests and benchmarks make theirs the same way.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "data/fb/FbAccess.h"

namespace rm {

// A fixed parameter list of Statements.h (sql::kDBParams, sql::kTrReadParams, ...) as the
// components take it.
template <std::size_t N>
std::vector<std::string> ParamLines(const char* const (&lines)[N]) {
    return {lines, lines + N};
}

struct RatemendComponents {
    RatemendComponents();

    fb::Database Database;
    fb::Transaction TrDefRead;
    fb::Transaction TrDefWrite;
    fb::Dataset dsNDSSelectSource;
    fb::Dataset dsNDSSelectTarget;
    fb::Dataset dsListItems;
    fb::Dataset dsNDSTargetCheck;  // is the target rate still there, before a run
    fb::AutoCommitStatement qApplyNDS;
};

// Opens a connection of its own beside the window's (tests, benchmarks): the window's attach
// parameters, then target.
void OpenAsTheWindow(fb::Database& db, const std::string& target);

}  // namespace rm
