// The console program's command line: the command, its options and the help texts.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace rm::cli {

enum class Command { None, Rates, Preview, Apply, Undo };

struct Options {
    Command command = Command::None;
    bool help = false;
    bool hasFrom = false;
    bool hasTo = false;
    std::int64_t from = 0;  // --from: the rate the goods have now
    std::int64_t to = 0;    // --to: the rate they are to get
    bool all = false;       // --all
    std::string itemsFile;  // --items
    bool yes = false;       // --yes
    bool csv = false;       // --csv
    std::string journal;    // undo: the journal to undo
    std::string database;   // --database
    std::string databases;  // --databases
    int parallel = 1;       // --parallel
};

// A command line that cannot be carried out as written: its message, in Russian.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// args: the program's arguments without its own name. Throws UsageError.
Options ParseOptions(const std::vector<std::string>& args);

// The help of a command (Command::None: of the program).
std::string HelpText(Command command);

}  // namespace rm::cli
