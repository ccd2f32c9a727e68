// Every text the window logic shows, in one place: the boxes' texts and captions and the pieces
// the run's reports are made of. Texts in «» quote the database's names; line breaks are as the
// boxes show them (the start-up warning and the second confirmation break with LF, then CR).
#pragma once

#include <cstdint>
#include <string>

namespace rm::texts {

// Captions.
inline constexpr const char* kError = "Ошибка";
inline constexpr const char* kAttention = "Внимание";
inline constexpr const char* kStartupCaption = "Утилита изменения ставки НДС";

// Start-up.
inline constexpr const char* kStartupWarning =
    "Внимание\n\r"
    "Данная утилита выполняет смену ставки НДС для товаров.\n\r"
    "Настоятельно рекомендуем перед выполнением данной операции выполнить резервное "
    "копирование.";

// Connecting.
inline constexpr const char* kNoSettings = "Не удалось получить параметры для подключения к БД ";
inline constexpr const char* kNotConnected = "Не удалось выполнить подключение к базе данных";
inline constexpr const char* kLibraryMissing = "Не найденна системная библиотека fbclient.dll";
// What a missing client library's error reads like on a Russian workstation.
inline constexpr const char* kLibraryMissingError =
    "System Error.  Code: 126.\r\nНе найден указанный модуль";
inline constexpr const char* kConnectErrorPrefix = "Ошибка при подключении к БД ";
// Added to the connect error's box when a file picked with "..." finds no server on this computer.
inline constexpr const char* kNoServerHere =
    "\r\n\r\nНа этом компьютере не отвечает сервер Firebird: файл, выбранный кнопкой «...», "
    "открывается через сервер Firebird этого компьютера. Установите и запустите сервер Firebird "
    "(или укажите базу данных в Net\\ConnectionInfo.ini).";
// Told once when the connection to the database goes; the window is then disconnected.
inline constexpr const char* kConnectionLost =
    "Связь с базой данных потеряна. Списки ставок и товаров закрыты: чтобы продолжить, "
    "подключитесь к базе данных заново кнопкой «...».";

// The goods list loads: the count read so far, grouped in threes ("125 000").
std::string GoodsLoading(int rows);

// The lists.
std::string RateKeyRefused(const std::string& rateName, const std::string& keyText, bool empty);
std::string ItemKeyRefused(const std::string& itemName, const std::string& keyText);

// The apply command.
inline constexpr const char* kNothingTicked = "Нет выбраных записей";
inline constexpr const char* kSameRates = "Выбранные ставки НДС одинаковы";
inline constexpr const char* kCancelled = "Операция прервана";
inline constexpr const char* kSecondConfirmation =
    "Выполнение данной операции не обратимо.\n\r Продолжить?";
std::string FirstConfirmation(const std::string& sourceName, const std::string& targetName,
                              int count);
std::string TargetRateGone(const std::string& targetName);
// The reports of a run that did not simply complete; `done of total` as "2 из 5".
std::string RunFailed(int moved, int total);
std::string RunInDoubt(const std::string& name, std::int64_t id, int moved, int total);
std::string RunStoppedForJournal(int moved, int total);
std::string RunStoppedBySystem(int moved, int total);
std::string Unrecorded(const std::string& name, std::int64_t id);
std::string RunSkipped(int moved, int total);
std::string SkippedLine(int skipped);

}  // namespace rm::texts
