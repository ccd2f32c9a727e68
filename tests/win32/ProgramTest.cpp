// The Windows program as an operator starts it, under Wine with a Russian locale: a workstation
// whose settings name a database while no fbclient.dll is anywhere near the program. The boxes
// come in their order (the library's, with Wine's own text for error 126, then the failed
// connect, then the start-up warning), then the window with its title, disconnected; the close
// box ends the program with status 0. A picture of each box and of the window is saved.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "form/Design.h"
#include "platform/Platform.h"
#include "tests/win32/BoxWatch.h"
#include "tests/win32/Screens.h"

using rm::Control;

namespace {

// A path of this machine as Wine's programs name it (the root is drive Z:); a Windows path (an
// installed program) as it is.
std::wstring WindowsPath(const std::string& unixPath) {
    if (unixPath.size() > 1 && unixPath[1] == ':') {
        return rm::platform::Widen(unixPath);
    }
    std::wstring path = L"Z:" + rm::platform::Widen(unixPath);
    for (wchar_t& ch : path) {
        if (ch == L'/') {
            ch = L'\\';
        }
    }
    return path;
}

std::wstring TempFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring dir = std::wstring(temp) + name + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

HWND ControlOf(HWND window, Control c) {
    return GetDlgItem(window, 1000 + static_cast<int>(c));
}

}  // namespace

TEST(Win32Program, WithoutTheClientLibraryItShowsItsBoxesInOrderThenItsWindow) {
    const char* program = std::getenv("RATEMEND_PROGRAM");
    ASSERT_NE(program, nullptr) << "RATEMEND_PROGRAM is set by ctest";
    // The program alone in a folder of its own, started from a working folder whose settings
    // name a database.
    const std::wstring dir = TempFolder(L"ratemend-program-");
    std::wstring exe = dir + L"\\Ratemend.exe";
    if (std::getenv("RATEMEND_PROGRAM_IN_PLACE") != nullptr) {
        exe = WindowsPath(program);  // an installed program, started where it is
    } else {
        ASSERT_TRUE(CopyFileW(WindowsPath(program).c_str(), exe.c_str(), FALSE));
    }
    CreateDirectoryW((dir + L"\\Net").c_str(), nullptr);
    std::ofstream(std::filesystem::path(dir + L"\\Net\\ConnectionInfo.ini"))
        << "[Connect]\r\nServer=localhost\r\nDatabase=C:\\Base\\main.fdb\r\n";
    const char* screensDir = std::getenv("RATEMEND_SCREENS");
    const std::wstring screens =
        screensDir != nullptr ? rm::platform::Widen(screensDir) + L"\\" : std::wstring();
    if (!screens.empty()) {
        CreateDirectoryW(screens.c_str(), nullptr);
    }

    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(rm::test::StartProgram(exe, dir, pi));

    struct Expected {
        const char* caption;
        std::string textStart;
        const wchar_t* screen;
    };
    const Expected boxes[] = {
        {"Ошибка", "Ошибка при подключении к БД EOSError:System Error.  Code: 126.\r\n",
         L"program-box-library"},
        {"Ошибка", "Не удалось выполнить подключение к базе данных", L"program-box-not-connected"},
        {"Утилита изменения ставки НДС",
         "Внимание\n\rДанная утилита выполняет смену ставки НДС для товаров.\n\rНастоятельно "
         "рекомендуем перед выполнением данной операции выполнить резервное копирование.",
         L"program-box-warning"},
    };
    for (const auto& expected : boxes) {
        SCOPED_TRACE(expected.caption);
        HWND box = rm::test::WaitForBox(pi.dwProcessId, 30000);
        ASSERT_NE(box, nullptr) << "no box came";
        Sleep(200);
        const rm::test::SeenBox seen = rm::test::ReadBox(box);
        EXPECT_EQ(seen.caption, expected.caption);
        EXPECT_EQ(seen.text.rfind(expected.textStart, 0), 0u) << seen.text;
        EXPECT_TRUE(seen.ok);
        EXPECT_FALSE(seen.cancel);
        EXPECT_NE(seen.icon, nullptr);
        // Shown before the window: no window of the program is visible yet.
        EXPECT_EQ(rm::test::WaitForMainWindow(pi.dwProcessId, 0), nullptr);
        if (!screens.empty()) {
            rm::test::SaveWindow(box, screens + expected.screen + L".bmp");
        }
        rm::test::PressButton(box, rm::test::kIdOk);
        for (int i = 0; i < 200 && IsWindow(box); ++i) {
            Sleep(10);
        }
    }

    HWND window = rm::test::WaitForMainWindow(pi.dwProcessId, 30000);
    ASSERT_NE(window, nullptr) << "the window did not appear";
    Sleep(300);
    EXPECT_EQ(rm::test::WindowText(window), "Изменение ставки НДС для товаров");
    // Disconnected: "..." usable, the path empty, the rate boxes off.
    EXPECT_TRUE(IsWindowEnabled(ControlOf(window, Control::bDBChangePath)));
    EXPECT_EQ(rm::test::WindowText(ControlOf(window, Control::eDBPath)), "");
    EXPECT_FALSE(IsWindowEnabled(ControlOf(window, Control::cblNDSSelectSource)));
    EXPECT_FALSE(IsWindowEnabled(ControlOf(window, Control::bApplyChangeNDS)));
    EXPECT_FALSE(IsWindowVisible(ControlOf(window, Control::pbChangeProgress)));
    if (!screens.empty()) {
        rm::test::SaveWindow(window, screens + L"program-window.bmp");
    }

    EXPECT_EQ(rm::test::CloseProgram(window, pi), 0u) << "the program ended, with status 0";
}
