#include "form/Texts.h"

#include "journal/CsvJournal.h"

namespace rm::texts {

namespace {

std::string Count(int done, int total) {
    return std::to_string(done) + " из " + std::to_string(total);
}

std::string Item(const std::string& name, std::int64_t id) {
    return "«" + name + "» (код " + std::to_string(id) + ")";
}

}  // namespace

std::string GoodsLoading(int rows) {
    std::string digits = std::to_string(rows);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[0] != '-') {
            grouped += "\u00A0";  // a space that keeps the number on one line
        }
        grouped += digits[i];
    }
    return "Загрузка списка товаров…\nПрочитано товаров: " + grouped;
}

std::string RateKeyRefused(const std::string& rateName, const std::string& keyText, bool empty) {
    const std::string what =
        empty ? "нет кода" : "код " + keyText + " — не целое число или слишком велик";
    return "Список ставок НДС не загружен: у ставки «" + rateName + "» " + what +
           ". Утилита работает только со ставками, коды которых — целые числа.";
}

std::string ItemKeyRefused(const std::string& itemName, const std::string& keyText) {
    return "Список товаров не загружен: у товара «" + itemName + "» код " + keyText +
           " — не целое число или слишком велик. Утилита работает только с товарами, коды "
           "которых — целые числа.";
}

// In "cо" the first letter is the Latin c, the second the Cyrillic о.
std::string FirstConfirmation(const std::string& sourceName, const std::string& targetName,
                              int count) {
    return "Выполнить смену ставки НДС cо ставки " + sourceName + " на ставку " + targetName +
           " для " + std::to_string(count) + " позиций товаров";
}

std::string TargetRateGone(const std::string& targetName) {
    return "Новая ставка НДС «" + targetName +
           "» не найдена в базе данных: возможно, её удалил другой пользователь. Ни одна позиция "
           "не изменена.";
}

std::string RunFailed(int moved, int total) {
    return "Смена ставки НДС прервана из-за ошибки. Изменено позиций: " + Count(moved, total) + ".";
}

// The connection went while an item's commit was on its way: that item may or may not be moved.
std::string RunInDoubt(const std::string& name, std::int64_t id, int moved, int total) {
    return "Смена ставки НДС прервана: связь с базой данных потеряна во время сохранения позиции " +
           Item(name, id) +
           ". Изменена ли эта позиция, неизвестно: проверьте её ставку НДС после нового "
           "подключения. Изменено позиций до неё: " +
           Count(moved, total) + ".";
}

std::string RunStoppedForJournal(int moved, int total) {
    return "Смена ставки НДС остановлена: журнал смены ставки нельзя записать ни в одну из его "
           "папок, а позицию, которую нельзя записать в журнал, утилита не изменяет. Изменено "
           "позиций: " +
           Count(moved, total) + ".";
}

// Told only when the system's end (a log-off) was called off after it had stopped the run.
std::string RunStoppedBySystem(int moved, int total) {
    return std::string(EndingWord(RunEnding::StoppedBySystem)) +
           ". Изменено позиций: " + Count(moved, total) + ".";
}

// The item was moved, and its outcome could not be put on record.
std::string Unrecorded(const std::string& name, std::int64_t id) {
    return "Позиция " + Item(name, id) +
           " изменена, но в журнал не записана: журнал этой смены неполон.";
}

std::string RunSkipped(int moved, int total) {
    return "Смена ставки НДС выполнена не для всех позиций. Изменено позиций: " +
           Count(moved, total) + ".";
}

std::string SkippedLine(int skipped) {
    return "Пропущено позиций: " + std::to_string(skipped) +
           " — после загрузки списка их изменил или удалил другой пользователь.";
}

}  // namespace rm::texts
