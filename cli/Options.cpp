/*
 * Turns the console program's argument list into Options and supplies the help text for the
 * program and for each command. The first argument must be a command word or a help word. The
 * remaining arguments are read left to right: an option that takes a value consumes the argument
 * after it, any other word starting with "-" is refused, and everything else is collected as
 * positional. Once reading is done, the combinations are checked against the chosen command. Every
 * refusal is thrown as a UsageError carrying its message.
 */
#include "cli/Options.h"

#include <charconv>
#include <cstdint>

namespace rm::cli {

namespace {

const char* const kProgramHelp =
    "ratemend-cli: смена ставки НДС товаров в базе данных Firebird из командной строки.\n"
    "\n"
    "  ratemend-cli rates   [БАЗА]                    ставки НДС и число товаров каждой\n"
    "  ratemend-cli preview --from КОД --to КОД [--items ФАЙЛ] [--csv] [БАЗА]\n"
    "                                                 что сменит apply, ничего не меняя\n"
    "  ratemend-cli apply   --from КОД --to КОД (--all | --items ФАЙЛ) [--yes] [БАЗА]\n"
    "                                                 смена ставки, с журналом\n"
    "  ratemend-cli undo    ЖУРНАЛ.csv [--yes] [БАЗА]  возврат товаров по журналу\n"
    "\n"
    "БАЗА: по умолчанию из Net/ConnectionInfo.ini в текущей папке, как у окна программы;\n"
    "  --database СЕРВЕР:ПУТЬ|ПУТЬ    другая база;\n"
    "  --databases ФАЙЛ               базы из файла, по одной в строке (# - комментарий),\n"
    "  --parallel N                   из них до N одновременно (по умолчанию 1).\n"
    "\n"
    "Код завершения: 0 - всё выполнено, 1 - что-то пропущено или не выполнено,\n"
    "2 - ошибка в командной строке, 3 - нет соединения с базой данных.\n"
    "ratemend-cli КОМАНДА --help - справка по команде.\n";

// Appended by HelpText to the help of every command, since each command takes the same database
// options.
const char* const kTargetHelp =
    "\n"
    "База данных:\n"
    "  --database СЕРВЕР:ПУТЬ|ПУТЬ  база (по умолчанию из Net/ConnectionInfo.ini в текущей папке)\n"
    "  --databases ФАЙЛ            базы из файла, по одной в строке (# - комментарий)\n"
    "  --parallel N                до N баз одновременно (по умолчанию 1)\n";

const char* const kRatesHelp =
    "ratemend-cli rates [БАЗА]\n"
    "Ставки НДС базы: код, наименование, налог и число товаров с этой ставкой\n"
    "(тех, что показывает окно программы).\n";

const char* const kPreviewHelp =
    "ratemend-cli preview --from КОД --to КОД [--items ФАЙЛ] [--csv] [БАЗА]\n"
    "Товары, которые сменит apply с теми же параметрами: код, наименование, группа.\n"
    "Ничего не меняет и не пишет журнал.\n"
    "  --from КОД     код прежней ставки НДС\n"
    "  --to КОД       код новой ставки НДС\n"
    "  --items ФАЙЛ   только товары из файла: по коду в строке (или первый столбец CSV,\n"
    "                 например вывод preview --csv); # - комментарий\n"
    "  --csv          вывод в CSV (\";\" между полями), как журнал\n";

const char* const kApplyHelp =
    "ratemend-cli apply --from КОД --to КОД (--all | --items ФАЙЛ) [--yes] [БАЗА]\n"
    "Смена ставки НДС: каждый товар отдельным изменением со своим подтверждением (commit),\n"
    "только пока у него прежняя ставка; товар, изменённый другим пользователем, пропускается.\n"
    "Журнал - как у окна программы (папка Logs в текущей папке).\n"
    "Ctrl+C или сигнал завершения останавливают смену после текущего товара.\n"
    "  --from КОД     код прежней ставки НДС\n"
    "  --to КОД       код новой ставки НДС\n"
    "  --all          все товары с прежней ставкой\n"
    "  --items ФАЙЛ   товары из файла (как у preview)\n"
    "  --yes          без вопроса; без --yes программа спрашивает один раз и не работает,\n"
    "                 если её ввод не терминал\n";

const char* const kUndoHelp =
    "ratemend-cli undo ЖУРНАЛ.csv [--yes] [БАЗА]\n"
    "Возвращает прежнюю ставку товарам, которые журнал называет изменёнными, - только тем,\n"
    "у кого всё ещё новая ставка (остальные пропускаются и перечисляются). Товар, чей итог\n"
    "в журнале \"неизвестно\", проверяется по базе. У возврата свой журнал. Журнал называет\n"
    "базу данных своей смены: возврат по нему - только в ней.\n"
    "  --yes          без вопроса (см. apply)\n";

// Accepts only text that is one whole integer. from_chars takes a leading "-" but not "+" or
// blanks, and "12a" fails because r.ptr stops before end. For example, "-3" passes here, and
// callers such as --parallel then check the range. Empty text fails.
bool Key(const std::string& text, std::int64_t& value) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

}  // namespace

// The return after the switch covers a value outside the listed commands.
std::string HelpText(Command command) {
    switch (command) {
        case Command::None:
            return kProgramHelp;
        case Command::Rates:
            return std::string(kRatesHelp) + kTargetHelp;
        case Command::Preview:
            return std::string(kPreviewHelp) + kTargetHelp;
        case Command::Apply:
            return std::string(kApplyHelp) + kTargetHelp;
        case Command::Undo:
            return std::string(kUndoHelp) + kTargetHelp;
    }
    return kProgramHelp;
}

// A help word in first place returns before any command name is needed, so "ratemend-cli --help"
// works on its own.
Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    std::size_t i = 0;
    if (args.empty()) {
        throw UsageError("Не указана команда.");
    }
    const std::string& name = args[0];
    if (name == "--help" || name == "-h" || name == "help") {
        o.help = true;
        return o;
    }
    if (name == "rates") {
        o.command = Command::Rates;
    } else if (name == "preview") {
        o.command = Command::Preview;
    } else if (name == "apply") {
        o.command = Command::Apply;
    } else if (name == "undo") {
        o.command = Command::Undo;
    } else {
        throw UsageError("Неизвестная команда «" + name + "».");
    }
    ++i;
    // Moves i onto the option's value, so the loop's ++i then lands on the next option. The value
    // is taken as it stands, even when it starts with "-". For example, "--from --to" makes "--to"
    // the value of --from, which key then refuses. An option given as the last argument throws.
    const auto value = [&](const std::string& option) -> const std::string& {
        if (i + 1 >= args.size()) {
            throw UsageError("После " + option + " нужно значение.");
        }
        return args[++i];
    };
    // A file or a database given empty (a script's unset variable) is refused: taken as not
    // given, it would send the command to the database of the settings file instead.
    const auto named = [&](const std::string& option) -> const std::string& {
        const std::string& text = value(option);
        if (text.empty()) {
            throw UsageError("После " + option + " нужно значение, а оно пустое.");
        }
        return text;
    };
    // Used for --from and --to; a non-integer value is refused with the option named in the
    // message.
    const auto key = [&](const std::string& option) {
        std::int64_t k = 0;
        const std::string& text = value(option);
        if (!Key(text, k)) {
            throw UsageError(option + ": код ставки НДС - целое число, а не «" + text + "».");
        }
        return k;
    };
    std::vector<std::string> positional;
    // A repeated option overwrites its earlier value: "--from 1 --from 2" gives 2. --help counts
    // wherever it stands.
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--from") {
            o.from = key(a);
            o.hasFrom = true;
        } else if (a == "--to") {
            o.to = key(a);
            o.hasTo = true;
        } else if (a == "--all") {
            o.all = true;
        } else if (a == "--items") {
            o.itemsFile = named(a);
        } else if (a == "--yes" || a == "-y") {
            o.yes = true;
        } else if (a == "--csv") {
            o.csv = true;
        } else if (a == "--database") {
            o.database = named(a);
        } else if (a == "--databases") {
            o.databases = named(a);
        } else if (a == "--parallel") {
            const std::string& text = value(a);
            std::int64_t n = 0;
            // Range 1 to 64: "0", "65" and "x" are all refused with the same message.
            if (!Key(text, n) || n < 1 || n > 64) {
                throw UsageError("--parallel: число от 1 до 64, а не «" + text + "».");
            }
            o.parallel = static_cast<int>(n);
        } else if (a.rfind("-", 0) == 0 && a.size() > 1) {
            throw UsageError("Неизвестный параметр «" + a + "».");
        } else {
            positional.push_back(a);
        }
    }
    // With --help, none of the checks below run, so "apply --help" works without --from and --to.
    if (o.help) {
        return o;
    }
    const bool isRun = o.command == Command::Preview || o.command == Command::Apply;
    if (o.command == Command::Undo) {
        if (positional.size() != 1) {
            throw UsageError("undo: укажите один файл журнала.");
        }
        o.journal = positional[0];
    } else if (!positional.empty()) {
        throw UsageError("Лишний параметр «" + positional[0] + "».");
    }
    // rates and undo take none of the run options.
    if (!isRun && (o.hasFrom || o.hasTo || o.all || !o.itemsFile.empty())) {
        throw UsageError("--from, --to, --all и --items - параметры preview и apply.");
    }
    if (isRun && (!o.hasFrom || !o.hasTo)) {
        throw UsageError("Укажите обе ставки: --from КОД и --to КОД.");
    }
    if (isRun && o.from == o.to) {
        throw UsageError("Прежняя и новая ставки совпадают.");
    }
    // Throws when --all and --items are both given or both missing. With --all alone, o.all is
    // true and !itemsFile.empty() is false, so the check passes.
    if (o.command == Command::Apply && o.all == !o.itemsFile.empty()) {
        throw UsageError("apply: укажите либо --all, либо --items ФАЙЛ.");
    }
    if (o.command == Command::Preview && o.all) {
        throw UsageError("preview: --all не нужен, без --items показываются все товары.");
    }
    if (o.csv && o.command != Command::Preview) {
        throw UsageError("--csv - параметр preview.");
    }
    // preview changes nothing, so it never asks, and --yes has no meaning there.
    if (o.yes && o.command != Command::Apply && o.command != Command::Undo) {
        throw UsageError("--yes - параметр apply и undo.");
    }
    if (!o.database.empty() && !o.databases.empty()) {
        throw UsageError("Укажите либо --database, либо --databases.");
    }
    if (o.command == Command::Undo && !o.databases.empty()) {
        // Item keys mean something only within the database the journal was made on.
        throw UsageError(
            "undo: журнал - смена ставки в одной базе данных, --databases не подходит.");
    }
    return o;
}

}  // namespace rm::cli
