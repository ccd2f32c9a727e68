// What the connecting tests check after an attempt: the boxes' texts and the window's state.
#pragma once

#include "tests/form/FormFixture.h"  // first: it brings <windows.h> on Windows

#include <gtest/gtest.h>

#include "form/Texts.h"

namespace rm::test {

inline const char* const kNoSettingsBox =
    "Ошибка|Не удалось получить параметры для подключения к БД |0x110";
inline const char* const kNotConnectedBox =
    "Ошибка|Не удалось выполнить подключение к базе данных|0x110";

// The system's text for a failed load of a library (126: not found, 127: no such procedure): on
// Windows the system's own, elsewhere the data layer's, worded as a Russian Windows does.
inline std::string LoadErrorText(int code) {
#ifdef _WIN32
    return rmtest::SystemText(static_cast<DWORD>(code));
#else
    return code == 126 ? "Не найден указанный модуль" : "Не найдена указанная процедура";
#endif
}

// The boxes of a connect that cannot load the client library: the missing-library box when it
// is not found and the system words that as a Russian Windows does, otherwise the general box
// with the system's code and text (Wine words code 126 otherwise), then the failed connect.
inline std::vector<std::string> LoadFailureBoxes(int code) {
    const std::string text =
        "System Error.  Code: " + std::to_string(code) + ".\r\n" + LoadErrorText(code);
    if (text == texts::kLibraryMissingError) {
        return {"Внимание|Не найденна системная библиотека fbclient.dll|0x110", kNotConnectedBox};
    }
    return {"Ошибка|Ошибка при подключении к БД EOSError:" + text + "|0x130", kNotConnectedBox};
}

inline void ExpectConnected(FormFixture& f, const std::string& target) {
    EXPECT_TRUE(f.form.Components().Database.Connected());
    EXPECT_EQ(f.s.State(Control::eDBPath).caption, target);
    EXPECT_FALSE(f.s.State(Control::eDBPath).enabled);
    EXPECT_FALSE(f.s.State(Control::bDBChangePath).enabled);
    EXPECT_TRUE(f.s.State(Control::cblNDSSelectSource).enabled);
    // The rate lists are loaded and rate 0 preselected.
    EXPECT_EQ(f.s.lookupShown[Control::cblNDSSelectSource],
              f.EntryOf(Control::cblNDSSelectSource, "Без НДС"));
    EXPECT_TRUE(f.form.GoodsList().Active());
}

inline void ExpectDisconnected(FormFixture& f) {
    EXPECT_FALSE(f.form.Components().Database.Connected());
    EXPECT_EQ(f.s.State(Control::eDBPath).caption, "");
    EXPECT_TRUE(f.s.State(Control::eDBPath).enabled);
    EXPECT_TRUE(f.s.State(Control::bDBChangePath).enabled);
    EXPECT_FALSE(f.s.State(Control::cblNDSSelectSource).enabled);
    EXPECT_FALSE(f.s.State(Control::bApplyChangeNDS).enabled);
    EXPECT_EQ(f.s.State(Control::bApplyChangeNDS).caption, "Применить");
    for (const auto& [box, names] : f.s.lookupItems) {
        EXPECT_TRUE(names.empty()) << ControlName(box) << " lists rates";
    }
}

}  // namespace rm::test
