// Small helpers shared by the window logic's source files: the kinds of message box it shows and
// scope helpers (an error's type name and text are in form/ErrorText.h).
#pragma once

#include <exception>
#include <string>

#include "form/ErrorText.h"
#include "form/WindowSurface.h"

namespace rm::form {

// The kinds of box the window shows, with their Windows flags. The plain message (text, OK, no
// icon, the application's title) is the surface's ShowMessage.
namespace box {
inline constexpr unsigned kError = mb::OK | mb::ICONERROR;              // 0x10
inline constexpr unsigned kWarning = mb::OK | mb::ICONWARNING;          // 0x30
inline constexpr unsigned kInformation = mb::OK | mb::ICONINFORMATION;  // 0x40
// The connect procedure's boxes: OK only, yet the second button is named the default.
inline constexpr unsigned kConnectError = mb::OK | mb::ICONERROR | mb::DEFBUTTON2;      // 0x110
inline constexpr unsigned kConnectWarning = mb::OK | mb::ICONWARNING | mb::DEFBUTTON2;  // 0x130
// Questions with Cancel as the default answer.
inline constexpr unsigned kQuestion = mb::OKCANCEL | mb::ICONWARNING | mb::DEFBUTTON2;    // 0x131
inline constexpr unsigned kQuestionStop = mb::OKCANCEL | mb::ICONERROR | mb::DEFBUTTON2;  // 0x111
}  // namespace box

// Runs fn where an error is deliberately not reported: the step is a courtesy whose failure
// changes nothing the operator must know (taking a filter off, the reload after a run).
template <typename Fn>
void TryQuietly(Fn&& fn) noexcept {
    try {
        fn();
    } catch (...) {
    }
}

// Holds a flag set for one scope: true now, false when the scope ends, also by an error.
class FlagWhile {
  public:
    explicit FlagWhile(bool& flag) : fFlag(flag) { fFlag = true; }
    ~FlagWhile() { fFlag = false; }
    FlagWhile(const FlagWhile&) = delete;
    FlagWhile& operator=(const FlagWhile&) = delete;

  private:
    bool& fFlag;
};

// Tells the window that the goods list is loading for one scope: rows 0 now, -1 when the scope
// ends, also by an error.
class GoodsLoadingShown {
  public:
    explicit GoodsLoadingShown(IWindowSurface& surface) : fSurface(surface) {
        fSurface.ShowGoodsLoading(0);
    }
    ~GoodsLoadingShown() {
        TryQuietly([this] { fSurface.ShowGoodsLoading(-1); });
    }
    GoodsLoadingShown(const GoodsLoadingShown&) = delete;
    GoodsLoadingShown& operator=(const GoodsLoadingShown&) = delete;

  private:
    IWindowSurface& fSurface;
};

}  // namespace rm::form
