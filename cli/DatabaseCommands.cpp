// The commands on one database: rates, preview, apply and undo, each reporting through a Report.
// apply and undo make their run with the window's run (form/ApplyRun.h) and journal.
#include "cli/DatabaseCommands.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <unordered_set>

#include "cli/ShopDatabase.h"
#include "form/ApplyRun.h"
#include "form/ErrorText.h"
#include "form/Texts.h"
#include "journal/CsvJournal.h"
#include "journal/JournalFiles.h"
#include "platform/Platform.h"

namespace rm::cli {

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte Cyrillic
// letter counts once. "Код" is 6 bytes but 3 characters, so Pad("Код", 8) adds 5 blanks. Text
// already at or over the width comes back unchanged, which pushes the next column right instead of
// cutting the text.
std::string Pad(const std::string& text, std::size_t width) {
    // Width in characters: UTF-8 continuation bytes take no place.
    std::size_t chars = 0;
    for (const unsigned char c : text) {
        chars += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return chars >= width ? text : text + std::string(width - chars, ' ');
}

namespace {

using form::ErrorText;

// Returns a pointer into rates, so it is valid only while that vector lives unchanged. Returns
// nullptr when no row has the id.
const RateRow* FindRate(const std::vector<RateRow>& rates, std::int64_t id) {
    const auto it =
        std::find_if(rates.begin(), rates.end(), [id](const RateRow& r) { return r.id == id; });
    return it == rates.end() ? nullptr : &*it;
}

// The items of a run, from a list made beforehand.

class ListedItems : public IRunItems {
  public:
    // Keeps a reference, not a copy, so the vector must outlive the run; in Run, items outlives
    // list. Current keeps returning the same item until Advance moves on, and returns false past
    // the end.
    explicit ListedItems(const std::vector<RunItem>& items) : fItems(items) {}
    bool Current(RunItem& item) override {
        if (fNext >= fItems.size()) {
            return false;
        }
        item = fItems[fNext];
        return true;
    }
    void Advance() override { ++fNext; }

  private:
    const std::vector<RunItem>& fItems;
    std::size_t fNext = 0;
};

// The console's side of a run: the stop requests, the progress (a bar on a terminal, a line an
// item otherwise; nothing item by item when several databases run), the items skipped.
class ConsolePace : public IRunPace {
  public:
    // The bar is always built but only drawn when lines go straight to the console and standard
    // error is a terminal. Otherwise each finished item gets a line of its own, and a kept report
    // gets neither.
    ConsolePace(Report& report, int total) : fReport(report), fBar(report.Terminal(), total) {
        fBarShown = !report.Keeps() && report.Terminal().ShowsProgress();
    }
    // Maps the platform's stop request onto the run's ending: Ctrl+C becomes Cancelled, and a
    // termination request becomes StoppedBySystem.
    RunEnding StopRequested() override {
        switch (platform::StopRequested()) {
            case platform::StopRequest::None:
                return RunEnding::Completed;
            case platform::StopRequest::Interrupt:
                return RunEnding::Cancelled;
            case platform::StopRequest::Terminate:
                return RunEnding::StoppedBySystem;
        }
        return RunEnding::Completed;
    }
    void ItemStarting(int) override {}
    // Skipped items are gathered as "key name" for Run to list after its summary line. position is
    // handed to the bar as it comes.
    void ItemFinished(int position, const JournalItem& item) override {
        if (item.outcome == ItemOutcome::Skipped) {
            skipped.push_back(std::to_string(item.itemId) + " " + item.name);
        }
        if (fBarShown) {
            fBar.Show(position);
        } else if (!fReport.Keeps()) {
            fReport.Line(std::to_string(item.itemId) + " " + item.name + ": " +
                         OutcomeWord(item.outcome));
        }
    }
    // Called once, after RunApply returns and before Run writes its summary lines.
    void Finish() { fBar.Finish(); }

    // Public so that Run can read it once the run is over.
    std::vector<std::string> skipped;

  private:
    Report& fReport;
    ProgressBar fBar;
    bool fBarShown = false;
};

// The words for the summary line and the table. The last return covers a value outside the enum.
const char* EndingText(RunEnding e) {
    switch (e) {
        case RunEnding::Completed:
            return "выполнено";
        case RunEnding::Cancelled:
            return "остановлено (Ctrl+C)";
        case RunEnding::StoppedBySystem:
            return "остановлено системой";
        case RunEnding::StoppedByError:
            return "прервано ошибкой";
        case RunEnding::StoppedForJournal:
            return "остановлено: журнал нельзя записать";
        case RunEnding::ProgramEnded:
            return "прервано";
    }
    return "прервано";
}

// The run on a database, its journal and its report. rates: from -> to.
void Run(ShopDatabase& db, const RunRates& rates, const std::vector<RunItem>& items, Report& report,
         DatabaseResult& out) {
    // The journal's file name is read only after RunApply returns, both for the report and for
    // out.journal.
    CsvApplyJournal journal(DefaultJournalFolders());
    ConsolePace pace(report, static_cast<int>(items.size()));
    ListedItems list(items);
    // RunApply gets the item count as its total, the items one at a time through list, and stop
    // checks and progress through pace. The journal pointer is where each item is recorded.
    const ApplyRunResult r =
        RunApply(db.Update(), rates, static_cast<int>(items.size()), list, pace, &journal);
    pace.Finish();
    out.ran = true;
    out.summary = r.summary;
    out.journal = journal::Utf8FromPath(journal.File());
    report.Line(std::string("Итог: ") + EndingText(r.summary.ending) + "; " + RunCounts(r.summary) +
                ".");
    // inDoubt names an item whose save lost the connection. Its journal result is what Undo later
    // checks against the database.
    if (!r.inDoubt.empty()) {
        report.Error("Связь с базой данных прервалась во время сохранения позиции «" + r.inDoubt +
                     "» (код " + std::to_string(r.inDoubtId) +
                     "): изменена ли она, неизвестно. Проверьте её ставку НДС.");
    }
    if (!r.failure.empty()) {
        report.Error("Ошибка: " + r.failure);
    }
    if (!r.unrecorded.empty()) {
        report.Error(texts::Unrecorded(r.unrecorded, r.unrecordedId));
    }
    for (const std::string& s : pace.skipped) {
        report.Line("Пропущен (изменён или удалён другим пользователем): " + s);
    }
    const JournalNotice notice = journal.TakeNotice();
    if (!notice.text.empty()) {
        report.Error(notice.text);
    }
    if (!out.journal.empty()) {
        report.Line("Журнал: " + out.journal);
    }
    const RunSummary& s = r.summary;
    // clean requires a completed ending with nothing skipped, failed or in doubt, and a journal
    // that was not stopped.
    const bool clean = s.ending == RunEnding::Completed && s.skipped == 0 && s.failed == 0 &&
                       s.inDoubt == 0 && !r.journalStopped;
    // A journal that went on in another file, or that the system could not force to the disk,
    // is a failure of the run's record, though every item was moved.
    if (!clean || notice.problem) {
        // std::max keeps a status already set higher, for example by Chosen.
        out.status = std::max(out.status, kNotAllDone);
    }
    // With a completed ending and status kAllDone, the result is "выполнено"; any other ending
    // takes its EndingText. With a completed ending but one item skipped, status becomes
    // kNotAllDone and the override below gives "выполнено, не всё". The same happens for a clean
    // run whose --items keys Chosen could not find. A clean run with only a journal notice problem
    // gives "выполнено, журнал с ошибкой".
    out.result = s.ending == RunEnding::Completed && out.status == kAllDone ? "выполнено"
                                                                            : EndingText(s.ending);
    if (s.ending == RunEnding::Completed && out.status != kAllDone) {
        out.result = clean && notice.problem ? "выполнено, журнал с ошибкой" : "выполнено, не всё";
    }
}

// The shared question before a change on one database; true when the change may go on.
bool Confirmed(const Options& o, Report& report, const std::string& question, bool askedBefore,
               DatabaseResult& out) {
    // --yes, or one answer already given for all databases, skips the question. On refusal, the
    // status and result are set here and the caller returns without changing anything.
    if (o.yes || askedBefore) {
        return true;
    }
    if (!report.Terminal().Ask(question +
                               "\nВыполнение данной операции не обратимо. Продолжить?")) {
        report.Line("Ничего не изменено: ответ не «да».");
        out.status = kNotAllDone;
        out.result = "не подтверждено";
        return false;
    }
    return true;
}

// The columns are padded to 8, 32 and 10 characters; the goods count goes last, unpadded.
void Rates(ShopDatabase& db, const Options&, Report& report, DatabaseResult& out) {
    const std::vector<RateRow> rates = db.Rates(true);
    report.Line(Pad("Код", 8) + Pad("Ставка НДС", 32) + Pad("Налог", 10) + "Товаров");
    for (const RateRow& r : rates) {
        report.Line(Pad(std::to_string(r.id), 8) + Pad(r.name, 32) + Pad(r.tax, 10) +
                    std::to_string(r.goods));
    }
    out.result = "ставок: " + std::to_string(rates.size());
}

// The goods a run from o.from would take: all of that rate, or those of the list (in the order
// of the goods list). The list's keys not among them are named (`ending`: what becomes of them)
// and make the command's status "not all done".
std::vector<GoodsRow> Chosen(ShopDatabase& db, const Options& o, const Shared& shared,
                             const RunRates& rates, const char* ending, Report& report,
                             DatabaseResult& out) {
    // found.insert(...).second is false for a repeated id, so remove_if drops the later copies.
    // For example, ids 5, 7, 5 become 5, 7. found then holds every id of the rate, which is used
    // below to name list keys that are missing.
    std::vector<GoodsRow> goods = db.GoodsOfRate(o.from);
    // A goods table that lists an item twice (its keys not enforced) gives it once: the second
    // update would find it moved and call it skipped.
    std::unordered_set<std::int64_t> found;
    goods.erase(std::remove_if(goods.begin(), goods.end(),
                               [&](const GoodsRow& g) { return !found.insert(g.id).second; }),
                goods.end());
    // Without --items, all of the rate's goods are returned, and the list checks below do not run.
    if (o.itemsFile.empty()) {
        return goods;
    }
    const std::unordered_set<std::int64_t> wanted(shared.itemKeys.begin(), shared.itemKeys.end());
    std::vector<GoodsRow> chosen;
    // chosen keeps the goods order, not the file order. Moving rows out of goods is fine because
    // goods is not read again.
    for (GoodsRow& g : goods) {
        if (wanted.count(g.id) != 0) {
            chosen.push_back(std::move(g));
        }
    }
    // told stops a key listed twice from being reported twice. For goods 5, 7 and keys 7, 9, 9,
    // the result is [7], with 9 reported once and status kNotAllDone.
    std::unordered_set<std::int64_t> told;
    for (std::int64_t k : shared.itemKeys) {
        if (found.count(k) == 0 && told.insert(k).second) {
            report.Error("Товара с кодом " + std::to_string(k) + " нет среди товаров со ставкой «" +
                         rates.source.name + "»: " + ending + ".");
            out.status = kNotAllDone;
        }
    }
    return chosen;
}

// Reads the rates once and looks up both ids. The source is checked first, so when both are
// missing only the source's id is reported. On success it fills rates, including database from
// out.target.
bool RatesThere(ShopDatabase& db, std::int64_t from, std::int64_t to, Report& report,
                DatabaseResult& out, RunRates& rates) {
    const std::vector<RateRow> list = db.Rates(false);
    const RateRow* source = FindRate(list, from);
    const RateRow* target = FindRate(list, to);
    for (const auto& [rate, key] : {std::pair{source, from}, std::pair{target, to}}) {
        if (rate == nullptr) {
            report.Error("Ставки НДС с кодом " + std::to_string(key) + " в базе данных нет.");
            out.status = kNotAllDone;
            out.result = "нет ставки " + std::to_string(key);
            return false;
        }
    }
    rates.source = {source->id, source->name};
    rates.target = {target->id, target->name};
    rates.database = out.target;
    return true;
}

void Preview(ShopDatabase& db, const Options& o, const Shared& shared, Report& report,
             DatabaseResult& out) {
    RunRates rates;
    if (!RatesThere(db, o.from, o.to, report, out, rates)) {
        return;
    }
    const std::vector<GoodsRow> chosen =
        Chosen(db, o, shared, rates, "он не будет изменён", report, out);
    // The CSV header's first field has no digit in it, so ReadItemsFile passes over it, and this
    // output can be fed back as --items. The summary line is left out so that the CSV holds
    // nothing but the header and rows.
    if (o.csv) {
        report.Line("Код товара;Наименование товара;Группа");
        for (const GoodsRow& g : chosen) {
            report.Line(std::to_string(g.id) + ";" + CsvField(g.name) + ";" + CsvField(g.group));
        }
    } else {
        for (const GoodsRow& g : chosen) {
            report.Line(Pad(std::to_string(g.id), 10) + Pad(g.name, 40) + " " + g.group);
        }
        report.Line("Со ставки «" + rates.source.name + "» на ставку «" + rates.target.name +
                    "» будет переведено позиций товаров: " + std::to_string(chosen.size()) + ".");
    }
    out.result = "товаров: " + std::to_string(chosen.size());
}

// The order is: both rates checked, goods chosen, then the question, then the run. An empty choice
// returns before any question, keeping any kNotAllDone that Chosen set for missing keys.
void Apply(ShopDatabase& db, const Options& o, const Shared& shared, Report& report,
           DatabaseResult& out) {
    RunRates rates;
    if (!RatesThere(db, o.from, o.to, report, out, rates)) {
        return;
    }
    const std::vector<GoodsRow> chosen = Chosen(db, o, shared, rates, "пропущен", report, out);
    if (chosen.empty()) {
        report.Line("Нет товаров для смены ставки НДС.");
        out.result = "нет товаров";
        return;
    }
    if (!Confirmed(o, report,
                   texts::FirstConfirmation(rates.source.name, rates.target.name,
                                            static_cast<int>(chosen.size())),
                   shared.askedBefore, out)) {
        return;
    }
    std::vector<RunItem> items;
    items.reserve(chosen.size());
    for (const GoodsRow& g : chosen) {
        items.push_back({g.id, g.name});
    }
    Run(db, rates, items, report, out);
}

void Undo(ShopDatabase& db, const Options& o, const Shared& shared, Report& report,
          DatabaseResult& out) {
    const JournaledRun& journaled = shared.undo;
    RunRates rates;
    // Back: from the run's target to its source.
    if (!RatesThere(db, journaled.target.id, journaled.source.id, report, out, rates)) {
        return;
    }
    // A journal file may hold only part of its run: what it leaves out is said.
    if (!journaled.continues.empty()) {
        report.Error("Журнал " + o.journal + " начинается строкой «" + journaled.continues +
                     "»: позиции, записанные до неё, возвращаются по тому журналу.");
    }
    if (!journaled.closed) {
        report.Error("Журнал " + o.journal +
                     " не закончен строкой «итог»: его смена прервалась вместе с программой, или "
                     "журнал продолжился в другом файле (в папке журналов пользователя; первые "
                     "строки того файла называют этот). Возвращаются только позиции этого файла.");
    }
    std::vector<RunItem> items;
    // Results are compared as OutcomeWord text because the journal stores the word. "Moved" items
    // go back. "Unknown" items are checked below. Any other result is left out.
    for (const JournaledItem& j : journaled.items) {
        if (j.result == OutcomeWord(ItemOutcome::Moved)) {
            items.push_back({j.id, j.name});
        } else if (j.result == OutcomeWord(ItemOutcome::Unknown)) {
            // In doubt: the database says whether the run moved it.
            std::int64_t now = 0;
            // If the item still has the run's target rate, the run moved it and it goes back. If
            // it still has the run's source rate, it was never moved. If it has a third rate, or
            // there is false, it is listed as skipped and the status becomes kNotAllDone.
            const bool there = db.RateOfItem(j.id, now);
            if (there && now == journaled.target.id) {
                report.Line("Позиция «" + j.name + "» (код " + std::to_string(j.id) +
                            ") с итогом «неизвестно» была изменена: возвращается.");
                items.push_back({j.id, j.name});
            } else if (there && now == journaled.source.id) {
                report.Line("Позиция «" + j.name + "» (код " + std::to_string(j.id) +
                            ") с итогом «неизвестно» не была изменена: возвращать нечего.");
            } else {
                report.Line("Пропущен (ставка уже не та, что дала смена, или товар удалён): " +
                            std::to_string(j.id) + " " + j.name);
                out.status = kNotAllDone;
            }
        }
    }
    // Returns before any question and leaves the status as it was.
    if (items.empty()) {
        report.Line("Возвращать нечего: журнал не называет изменённых позиций.");
        out.result = "нечего возвращать";
        return;
    }
    if (!Confirmed(o, report,
                   "Вернуть ставку НДС «" + rates.target.name + "» (вместо «" + rates.source.name +
                       "») для " + std::to_string(items.size()) + " позиций товаров",
                   shared.askedBefore, out)) {
        return;
    }
    Run(db, rates, items, report, out);
}

}  // namespace

// The stop check comes before connecting, so after Ctrl+C any database not yet started is marked
// "не начато" and left untouched.
DatabaseResult OnDatabase(const std::string& target, const Options& o, const Shared& shared,
                          Report& report) {
    DatabaseResult out;
    out.target = target;
    if (platform::StopRequested() != platform::StopRequest::None) {
        out.status = kNotAllDone;
        out.result = "не начато: остановлено";
        return out;
    }
    std::unique_ptr<ShopDatabase> db;
    try {
        db = std::make_unique<ShopDatabase>(target);
    } catch (const std::exception& e) {
        report.Error("Нет соединения с базой данных " + target + ":\n" + ErrorText(e));
        // A failed connection is the only place that sets kNoConnection outright; the catch below
        // can raise to it as well.
        out.status = kNoConnection;
        out.result = "нет соединения";
        return out;
    }
    try {
        switch (o.command) {
            case Command::Rates:
                Rates(*db, o, report, out);
                break;
            case Command::Preview:
                Preview(*db, o, shared, report, out);
                break;
            case Command::Apply:
                Apply(*db, o, shared, report, out);
                break;
            case Command::Undo:
                Undo(*db, o, shared, report, out);
                break;
            // With no command, nothing runs, and the result stays kAllDone with an empty result
            // text.
            case Command::None:
                break;
        }
    } catch (const std::exception& e) {
        report.Error("Ошибка: " + ErrorText(e));
        // An exception that ConnectionLost recognises counts as no connection; any other counts as
        // not all done. std::max keeps a higher status set earlier in the command.
        out.status = std::max(out.status, form::ConnectionLost(e) ? kNoConnection : kNotAllDone);
        out.result = "ошибка";
    }
    return out;
}

}  // namespace rm::cli
