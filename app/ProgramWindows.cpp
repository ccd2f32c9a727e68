// The program entry's work on Windows. An error that escapes a handler is shown in the standard
// error box and the loop goes on. When the session ends, a run stops after the item in progress,
// no box is shown any more, and the program ends as after the close box: the journal is closed
// and the database disconnected before the process ends.
#include "app/ProgramWindows.h"

#include <commctrl.h>

#include "form/RatemendForm.h"
#include "journal/CsvJournal.h"
#include "win32/Boxes.h"
#include "win32/Win32Window.h"

namespace rm {

int RunRatemendWindows(HINSTANCE instance,
                       const std::function<void(win32::Win32Window&, TRatemendForm&)>& drive) {
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES;
    InitCommonControlsEx(&icc);

    const std::string title = win32::ApplicationTitle();
    win32::Win32Window window(instance, title);  // created invisible
    // Every run is recorded in Logs beside the settings folder (or the user's own folder).
    CsvApplyJournal journal(DefaultJournalFolders());
    TRatemendForm form(window, title);
    form.SetJournal(&journal);
    window.SetEvents(&form);
    window.SetErrorHandler([&form](const std::exception& e) { form.Application_ShowException(e); });

    // The session ends: asked first, a run stops after the item in progress and no box is shown
    // any more (called off, the boxes kept meanwhile are shown, the stopped run's report among
    // them); ended, the program ends at once (it may be inside a run's message handling), the
    // item before on record, the journal closed, the database detached.
    window.onSessionEnding = [&] {
        window.EndSession();
        form.FormEndSession();
    };
    window.onSessionGoesOn = [&] { form.FormEndSessionCalledOff(); };
    window.onSessionEnded = [&] {
        window.EndSession();
        form.FormEndSession();
        journal.RunEnded({RunEnding::StoppedBySystem});
        form.FormDestroy();
        ExitProcess(0);
    };

    if (drive) {
        drive(window, form);
    }
    form.FormCreate();
    form.FormShow();
    int status = 0;
    if (!window.Ending()) {
        window.ShowCentred();
        status = window.RunMessageLoop();
    }
    ShowWindow(window.Handle(), SW_HIDE);
    form.FormDestroy();
    // The goods list belongs to the logic and goes before the window.
    window.SetEvents(nullptr);
    window.SetGridSource(nullptr);
    return status;
}

}  // namespace rm
