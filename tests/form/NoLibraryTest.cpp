// Connecting when the client library is nowhere to be found, over the recording surface. No
// database is reached, so this runs on Windows as well (under Wine in CI), where the message
// comes from the system itself.
#ifdef _WIN32
// First, as a program that uses the Windows API would: the window surface's names
// (MessageBox, IDOK, IDCANCEL) must still work after it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/RatemendForm.h"
#include "tests/support/FakeSurface.h"
#include "tests/support/TestFiles.h"

using rm::Control;
using Lines = std::vector<std::string>;

namespace {

const char* const kCompare = "Не найден указанный модуль";  // Windows' Russian text for 126

// The text the loader gives for a library that cannot be found, trailing stop and line break
// removed: on Windows the system's own message for code 126, elsewhere the layer's own.
std::string ModuleNotFoundText() {
#ifdef _WIN32
    return rmtest::SystemText(ERROR_MOD_NOT_FOUND);
#else
    return kCompare;
#endif
}

bool UnderWine() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace

TEST(FormConnectWithoutLibrary, TheMissingLibraryBoxOnARussianSystem) {
    rmtest::TempDir dir;
    rmtest::WriteBytes(dir / "Net/ConnectionInfo.ini",
                       "[Connect]\r\nServer=srv1\r\nDatabase=C:\\Base\\main.fdb\r\n");
    rmtest::WorkingDirectory cwd(dir.path());

    rm::test::FakeSurface s;
    s.boxAnswers = {rm::mb::IDOK, rm::mb::IDOK};
    rm::TRatemendForm form(s, "Ratemend");
#ifndef _WIN32
    // The client library is installed here; on Windows fbclient.dll is nowhere near the tests.
    form.SetClientLibrary("libfbclient-missing.so.2");
#endif
    form.FormCreate();

    const std::string text = ModuleNotFoundText();
    const std::string notConnected = "Ошибка|Не удалось выполнить подключение к базе данных|0x110";
    if (text == kCompare) {
        // Linux, and a Windows workstation with Russian system messages.
        EXPECT_EQ(
            s.BoxLines(),
            (Lines{"Внимание|Не найденна системная библиотека fbclient.dll|0x110", notConnected}));
    } else {
        // Any other wording gets the general box, with the system's text as UTF-8.
        EXPECT_EQ(s.BoxLines(), (Lines{"Ошибка|Ошибка при подключении к БД EOSError:System "
                                       "Error.  Code: 126.\r\n" +
                                           text + "|0x130",
                                       notConnected}));
    }
    if (UnderWine()) {
        // Wine words error 126 otherwise than Windows does, in Russian too ("Модуль не найден"
        // where Windows says "Не найден указанный модуль"), so under Wine the general box is
        // the right one.
        RecordProperty("system_text_126", text);
    }
    EXPECT_FALSE(form.Components().Database.Connected());
    EXPECT_EQ(s.State(Control::eDBPath).caption, "");
    EXPECT_TRUE(s.State(Control::bDBChangePath).enabled);
    EXPECT_FALSE(s.State(Control::cblNDSSelectSource).enabled);
    form.FormDestroy();
}
