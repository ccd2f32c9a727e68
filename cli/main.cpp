// ratemend-cli: the console program. Messages in Russian, UTF-8; the exit status says how it went.
#include <algorithm>
#include <exception>
#include <iostream>

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Options.h"
#include "form/ErrorText.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
    // First, before the client library starts threads of its own.
    rm::platform::HoldStopRequests();
    rm::platform::PrepareConsole();
    std::vector<std::string> args = rm::platform::CommandLineArguments(argc, argv);
    if (!args.empty()) {
        args.erase(args.begin());
    }
    rm::cli::Console console(std::cout, std::cerr);
    // Output that did not get there is no success: preview's list, cut short, would read as
    // whole to the apply that takes it.
    const auto written = [&console](int status) {
        if (!console.OutFailed()) {
            return status;
        }
        console.Err(
            "Вывод программы записан не полностью: стандартный вывод закрыт или диск полон.\n");
        return std::max(status, rm::cli::kNotAllDone);
    };
    try {
        const rm::cli::Options options = rm::cli::ParseOptions(args);
        if (options.help) {
            console.Out(rm::cli::HelpText(options.command));
            return written(rm::cli::kAllDone);
        }
        return written(rm::cli::RunCommand(options, console));
    } catch (const rm::cli::UsageError& e) {
        console.Err(std::string(e.what()) + "\n\n" +
                    "ratemend-cli --help - список команд, ratemend-cli КОМАНДА --help - справка по "
                    "команде.\n");
        return rm::cli::kUsage;
    } catch (const std::exception& e) {
        console.Err("Ошибка: " + rm::form::ErrorText(e) + "\n");
        return rm::cli::kNotAllDone;
    }
}
