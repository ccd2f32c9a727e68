// The files an administrator hands the console program: the list of databases and the list of
// goods.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rm::cli {

// One target a line ("server:path" or a path); empty lines and lines starting with "#" are
// skipped. Throws UsageError.
std::vector<std::string> ReadTargetsFile(const std::string& file);

// One item key a line, or the first field of a CSV line (";" or "," between fields, quotes
// allowed): preview --csv's output serves as it is, its header line included (a first line whose
// first field has no digit in it). Empty lines and
// lines starting with "#" are skipped. Throws UsageError naming the line that holds no key.
std::vector<std::int64_t> ReadItemsFile(const std::string& file);

}  // namespace rm::cli
