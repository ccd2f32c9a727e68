// The Windows program's whole run, as an operator makes it, under Wine against the private
// Firebird server: the settings file names the server, the program shows the rates and the goods
// of the preselected rate; the operator picks the new rate, ticks everything, presses
// "Применить" and confirms twice; the program moves every item with a progress bar and reloads an
// empty list. The database shows every item moved, the journal names each of them, and a picture
// is saved at each step.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// after <windows.h>, which it needs
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "form/WindowSurface.h"
#include "platform/Platform.h"
#include "tests/support/CsvRead.h"
#include "tests/support/RateReads.h"
#include "tests/support/TestDb.h"
#include "tests/win32/BoxWatch.h"
#include "tests/win32/Screens.h"

using rm::Control;

namespace {

namespace fs = std::filesystem;

constexpr int kGoods = 400;  // enough for the progress bar to be seen on its way

std::wstring WindowsPath(const std::string& unixPath) {
    std::wstring path = L"Z:" + rm::platform::Widen(unixPath);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

HWND ControlOf(HWND window, Control c) {
    return GetDlgItem(window, 1000 + static_cast<int>(c));
}

// Waits until the condition holds (up to `ms`); whether it did.
template <typename Fn>
bool WaitFor(Fn&& holds, DWORD ms) {
    const DWORD start = GetTickCount();
    while (!holds()) {
        if (GetTickCount() - start >= ms) {
            return false;
        }
        Sleep(20);
    }
    return true;
}

class Screens {
  public:
    Screens() {
        const char* dir = std::getenv("RATEMEND_SCREENS");
        if (dir != nullptr && *dir != '\0') {
            fDir = rm::platform::Widen(dir) + L"\\";
            CreateDirectoryW(fDir.c_str(), nullptr);
        }
    }
    void Take(HWND window, const wchar_t* name) const {
        if (!fDir.empty()) {
            rm::test::SaveWindow(window, fDir + name + L".bmp");
        }
    }

  private:
    std::wstring fDir;
};

// Answers the next box of the process with OK after its picture; its caption and text.
rm::test::SeenBox AnswerBox(DWORD process, const Screens& screens, const wchar_t* name) {
    HWND box = rm::test::WaitForBox(process, 30000);
    if (box == nullptr) {
        return {};
    }
    Sleep(200);
    rm::test::SeenBox seen = rm::test::ReadBox(box);
    screens.Take(box, name);
    rm::test::PressButton(box, rm::test::kIdOk);
    WaitFor([&] { return !IsWindow(box); }, 5000);
    return seen;
}

}  // namespace

TEST(Win32ProgramRun, MovesEveryTickedItemThroughTheServerAndJournalsIt) {
    const char* program = std::getenv("RATEMEND_PROGRAM");
    ASSERT_NE(program, nullptr) << "RATEMEND_PROGRAM is set by ctest";
    const Screens screens;

    // The product database on the private server; the program in a folder of its own with the
    // client library beside it, started from a working folder whose settings name the server.
    const std::string dir = rm::test::MakeTempDir("program-run");
    const std::string db = dir + "/product.fdb";
    std::string sql =
        "insert into \"dcNds\" values (0, 'Без НДС', 0);\n"
        "insert into \"dcNds\" values (10, 'НДС 10%', 10);\n"
        "insert into \"dcNds\" values (20, 'НДС 20%', 20);\n"
        "insert into \"dcItemsGrps\" values (1, 'Продукты');\n"
        "execute block as declare i integer = 1; begin while (i <= " +
        std::to_string(kGoods) +
        ") do begin insert into \"dcItems\" values (:i, 'Товар ' || :i, 'Товар № ' || :i, 0, 1, "
        "1); i = i + 1; end end;\n";
    rm::test::CreateProductDb(db, sql);
    const std::string target = rm::test::LocalTarget(db);
    const std::wstring work = rm::platform::Widen(dir);
    const std::wstring exe = work + L"\\Ratemend.exe";
    ASSERT_TRUE(CopyFileW(WindowsPath(program).c_str(), exe.c_str(), FALSE));
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring client = fs::path(self).parent_path() / L"fbclient.dll";
    ASSERT_TRUE(CopyFileW(client.c_str(), (work + L"\\fbclient.dll").c_str(), FALSE))
        << "fbclient.dll is beside the database tests";
    fs::create_directories(fs::path(work) / L"Net");
    std::ofstream(fs::path(work) / L"Net" / L"ConnectionInfo.ini")
        << "[Connect]\r\n"
        << rm::test::LocalConnectLines(db);

    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(rm::test::StartProgram(exe, work, pi));

    // Connected at start: the warning box, then the window with the goods of rate 0.
    const rm::test::SeenBox warning = AnswerBox(pi.dwProcessId, screens, L"run-0-warning");
    EXPECT_EQ(warning.caption, "Утилита изменения ставки НДС");
    HWND window = rm::test::WaitForMainWindow(pi.dwProcessId, 30000);
    ASSERT_NE(window, nullptr);
    HWND grid = ControlOf(window, Control::GridItems);
    ASSERT_TRUE(
        WaitFor([&] { return SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0) == kGoods; }, 30000));
    EXPECT_EQ(rm::test::ControlText(ControlOf(window, Control::eDBPath)), target);
    HWND source = ControlOf(window, Control::cblNDSSelectSource);
    HWND newRate = ControlOf(window, Control::cblNDSSelectTarget);
    EXPECT_EQ(SendMessageW(source, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(source, CB_GETCURSEL, 0, 0), 0);  // "Без НДС"
    screens.Take(window, L"run-1-connected");

    // The new rate, every item ticked.
    SendMessageW(newRate, CB_SETCURSEL, 2, 0);  // "НДС 20%"
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(newRate), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(newRate));
    SendMessageW(ControlOf(window, Control::bbSelAll), BM_CLICK, 0, 0);
    const auto ticked = [&](int row) {
        return (SendMessageW(grid, LVM_GETITEMSTATE, static_cast<WPARAM>(row),
                             LVIS_STATEIMAGEMASK) >>
                12) == 2;
    };
    ASSERT_TRUE(WaitFor([&] { return ticked(0) && ticked(kGoods - 1); }, 10000));
    screens.Take(window, L"run-2-ticked");

    // "Применить", the two confirmations, the run.
    PostMessageW(ControlOf(window, Control::bApplyChangeNDS), BM_CLICK, 0, 0);
    const rm::test::SeenBox first = AnswerBox(pi.dwProcessId, screens, L"run-3-confirm-first");
    EXPECT_EQ(first.text, "Выполнить смену ставки НДС cо ставки Без НДС на ставку НДС 20% для " +
                              std::to_string(kGoods) + " позиций товаров");
    const rm::test::SeenBox second = AnswerBox(pi.dwProcessId, screens, L"run-4-confirm-second");
    EXPECT_EQ(second.text.rfind("Выполнение данной операции не обратимо.", 0), 0u);
    HWND progress = ControlOf(window, Control::pbChangeProgress);
    if (WaitFor([&] { return IsWindowVisible(progress) != FALSE; }, 10000)) {
        Sleep(100);
        screens.Take(window, L"run-5-progress");
    }
    // Every item moved, the list reloaded empty, the window at rest again.
    ASSERT_TRUE(WaitFor(
        [&] {
            return !IsWindowVisible(progress) && SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0) == 0;
        },
        120000));
    EXPECT_FALSE(IsWindowEnabled(ControlOf(window, Control::bApplyChangeNDS)));
    EXPECT_EQ(rm::test::WaitForBox(pi.dwProcessId, 500), nullptr);  // a completed run: no box
    screens.Take(window, L"run-6-done");

    EXPECT_EQ(rm::test::CloseProgram(window, pi), 0u) << "the program ended, with status 0";

    // The database and the journal say the same: every item at rate 20, each named "изменён".
    EXPECT_EQ(rm::test::IdsOfRate(target, 20).size(), static_cast<std::size_t>(kGoods));
    EXPECT_TRUE(rm::test::IdsOfRate(target, 0).empty());
    const auto files = rm::test::JournalFiles(fs::path(work) / L"Logs");
    ASSERT_EQ(files.size(), 1u);
    const rm::test::CsvRows rows = rm::test::ReadJournal(files[0]);
    // The header, the database's line, the closing line.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kGoods) + 3);
    std::vector<int> journaled;
    EXPECT_EQ(rows.back().at(2), "Смена ставки НДС завершена");
    for (std::size_t i = 2; i + 1 < rows.size(); ++i) {
        EXPECT_EQ(rows[i].at(7), "изменён");
        journaled.push_back(std::stoi(rows[i].at(1)));
    }
    std::sort(journaled.begin(), journaled.end());
    std::vector<int> all(kGoods);
    for (int i = 0; i < kGoods; ++i) {
        all[static_cast<std::size_t>(i)] = i + 1;
    }
    EXPECT_EQ(journaled, all);
}
