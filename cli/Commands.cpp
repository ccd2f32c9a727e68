// The console program's command over its targets: the files it is handed read once, the one
// question before a change on several databases, the databases one at a time or several at once
// (each database's lines kept and written together when it is done), the table of results and
// the exit status.
#include "cli/Commands.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

#include "cli/DatabaseCommands.h"
#include "cli/InputFiles.h"
#include "form/Texts.h"
#include "journal/CsvJournal.h"
#include "journal/JournalFiles.h"
#include "settings/ConnectionTarget.h"
#include "settings/IniSettings.h"

namespace rm::cli {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Targets(const Options& o) {
    if (!o.database.empty()) {
        return {o.database};
    }
    if (!o.databases.empty()) {
        return ReadTargetsFile(o.databases);
    }
    const std::string target = Database_GetSettings();
    if (target.empty()) {
        return {};
    }
    return {target};
}

// Why the settings file gave no database when it could not be read (a folder in its place, no
// permission); empty when it is missing or names none.
std::string SettingsReadError() {
    TIniSettingsLoad settings(Database_GetPathToSettingsFile());
    settings.GetValue("Connect", "Database", "");
    return settings.Error();
}

void Table(Console& console, const std::vector<DatabaseResult>& results) {
    std::size_t width = 12;
    for (const auto& r : results) {
        width = std::max(width, r.target.size() + 2);
    }
    std::string t = "\n" + Pad("База данных", width) + Pad("Результат", 24) +
                    "Изменено Пропущено С ошибкой Неизвестно  Журнал\n";
    for (const auto& r : results) {
        t += Pad(r.target, width) + Pad(r.result, 24);
        if (r.ran) {
            t += Pad(std::to_string(r.summary.moved), 9) +
                 Pad(std::to_string(r.summary.skipped), 10) +
                 Pad(std::to_string(r.summary.failed), 10) +
                 Pad(std::to_string(r.summary.inDoubt), 12) + r.journal;
        }
        t += "\n";
    }
    console.Out(t);
}

// Marks left by programs that ended while an item was being saved go into their journals, and
// standard error tells of their items. An undo's journal may lie elsewhere: its folder is looked
// at too, once.
void ResolveLeftMarks(const Options& o, Console& console) {
    std::vector<fs::path> folders = DefaultJournalFolders();
    if (o.command == Command::Undo) {
        const fs::path parent = journal::PathFromUtf8(o.journal).parent_path();
        const fs::path own = parent.empty() ? fs::path(".") : parent;
        std::error_code ec;
        if (std::none_of(folders.begin(), folders.end(),
                         [&](const fs::path& f) { return fs::equivalent(f, own, ec); })) {
            folders.push_back(own);
        }
    }
    const JournalNotice interrupted = CsvApplyJournal(folders).ResolveInterrupted();
    if (!interrupted.text.empty()) {
        console.Err(interrupted.text + "\n");
    }
}

}  // namespace

int RunCommand(const Options& o, Console& console) {
    Shared shared;
    if (!o.itemsFile.empty()) {
        shared.itemKeys = ReadItemsFile(o.itemsFile);
        if (shared.itemKeys.empty()) {
            throw UsageError("В списке товаров " + o.itemsFile + " нет ни одного кода.");
        }
    }
    if (o.command == Command::Undo) {
        // The item a crash left in doubt may be one of this journal's run: it goes into the
        // journal before the journal is read.
        ResolveLeftMarks(o, console);
        const fs::path file = journal::PathFromUtf8(o.journal);
        // A mark still beside the journal: its run goes on, or the item it names cannot be put
        // into the journal yet. Either way the journal does not hold the whole run.
        std::error_code ec;
        if (fs::exists(PendingMarkOf(file), ec)) {
            throw UsageError("Смена ставки НДС по журналу " + o.journal +
                             " ещё идёт или прервалась, а её последняя позиция ещё не "
                             "записана в журнал (рядом с ним лежит файл " +
                             journal::Utf8FromPath(PendingMarkOf(file)) +
                             "). Вернуть ставки по нему можно, когда смена закончится.");
        }
        try {
            shared.undo = ReadJournaledRun(file);
        } catch (const JournalReadError& e) {
            throw UsageError(e.what());
        }
    }
    const std::vector<std::string> targets = Targets(o);
    if (targets.empty()) {
        const std::string why = SettingsReadError();
        console.Err(std::string(texts::kNoSettings) + "\nНет файла " +
                    Database_GetPathToSettingsFile() +
                    " или в нём не указана база данных: укажите --database.\n" +
                    (why.empty() ? "" : why + "\n"));
        return kNoConnection;
    }
    // The same item keys name other goods in another database: an undo there would move goods
    // the run never touched. A journal of an earlier version names no database.
    if (o.command == Command::Undo && !shared.undo.database.empty() &&
        targets.front() != shared.undo.database) {
        throw UsageError("Журнал " + o.journal + " - смена ставки в базе данных " +
                         shared.undo.database + ", а не в " + targets.front() +
                         ": по нему возвращаются ставки только в той базе. Укажите --database " +
                         shared.undo.database + ".");
    }
    const bool changes = o.command == Command::Apply || o.command == Command::Undo;
    if (changes && !o.yes && !console.CanAsk()) {
        throw UsageError(
            "Ввод программы не терминал: спросить подтверждение нельзя. Чтобы "
            "выполнить без вопроса, добавьте --yes.");
    }
    if (o.command == Command::Apply) {
        ResolveLeftMarks(o, console);
    }
    const bool many = targets.size() > 1;
    if (changes && many && !o.yes) {
        const std::string what = o.command == Command::Apply
                                     ? "Сменить ставку НДС с кода " + std::to_string(o.from) +
                                           " на код " + std::to_string(o.to)
                                     : "Вернуть ставки НДС по журналу " + o.journal;
        if (!console.Ask(what + " в " + std::to_string(targets.size()) +
                         " базах данных (у каждой свой журнал)?\nВыполнение данной операции "
                         "не обратимо. Продолжить?")) {
            console.Err("Ничего не изменено: ответ не «да».\n");
            return kNotAllDone;
        }
        shared.askedBefore = true;
    }

    std::vector<DatabaseResult> results(targets.size());
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (std::size_t i = next++; i < targets.size(); i = next++) {
            Report report(console, many);
            results[i] = OnDatabase(targets[i], o, shared, report);
            if (many) {
                console.Out("== " + targets[i] + "\n" + report.Kept());
            }
        }
    };
    const std::size_t threads =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(1, o.parallel)), targets.size());
    if (threads <= 1) {
        worker();
    } else {
        std::vector<std::thread> pool;
        for (std::size_t t = 0; t < threads; ++t) {
            pool.emplace_back(worker);
        }
        for (auto& t : pool) {
            t.join();
        }
    }
    if (many) {
        Table(console, results);
    }
    int status = kAllDone;
    for (const auto& r : results) {
        status = std::max(status, r.status);
    }
    return status;
}

}  // namespace rm::cli
