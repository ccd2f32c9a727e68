// The program entry's work. An error that escapes a handler while the loop runs is shown in the
// standard error box and the loop goes on. When the system asks the program to end, a run stops
// after the item in progress, open boxes close as by Esc, and the program ends as after the close
// box: the database is disconnected on the way out.
#include "app/Program.h"

#include <unistd.h>
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "app/Termination.h"
#include "data/fb/FbAccess.h"
#include "form/RatemendForm.h"
#include "journal/CsvJournal.h"
#include "qt/EventLoop.h"
#include "qt/MessageBox.h"
#include "qt/QtWindow.h"
#include "qt/Translations.h"

namespace rm {

namespace {

class RatemendApplication : public QApplication {
  public:
    using QApplication::QApplication;
    std::function<void(const std::exception&)> onError;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Report(e);
        } catch (...) {
            Report(std::runtime_error("Unknown error"));
        }
        return false;
    }

  private:
    void Report(const std::exception& e) {
        if (onError) {
            try {
                onError(e);
            } catch (...) {
                // the error box itself failed: nothing more can be shown
            }
        }
    }
};

const char* const kNoScreen =
    "Ratemend: окно программы показать негде: нет экрана (не заданы переменные DISPLAY и "
    "WAYLAND_DISPLAY). Запустите программу в графическом сеансе.\n";

// The program ended from inside its message loop by exit(): the window system went away (Qt's
// platform layer then ends the process). Before the client library's own exit handlers run, the
// program ends as the system asks it to: no box is shown any more, a run's journal is closed
// (the loop runs between two items: the item before is on record), the database is detached,
// and the process ends without the handlers that would find it half torn down.
std::function<void()>* gEndInsideExit = nullptr;

void EndInsideExit() {
    if (gEndInsideExit != nullptr) {
        (*gEndInsideExit)();
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

// Qt warns at every start when the session names no runtime folder (a root shell, a service):
// the program then takes a private one of its own.
void EnsureRuntimeFolder() {
    const char* named = std::getenv("XDG_RUNTIME_DIR");
    if (named != nullptr && *named != '\0') {
        return;
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ratemend-runtime-" + std::to_string(getuid()));
    std::error_code ec;
    std::filesystem::create_directory(dir, ec);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    if (!ec) {
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
}

// Whether there is a screen for the window: a display, or a platform of Qt's named outright.
bool HasScreen() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace

int RunRatemend(int& argc, char** argv,
                const std::function<void(QtWindow&, TRatemendForm&)>& drive) {
    // First of all, before any thread is started.
    Termination::HoldSignals();
    if (!HasScreen()) {
        std::fputs(kNoScreen, stderr);
        return 1;
    }
    EnsureRuntimeFolder();
    ChooseQtEventLoop();

    RatemendApplication app(argc, argv);
    // The file dialog and the standard buttons speak Russian like the rest of the window.
    InstallRussianQtTranslations(app);
    QGuiApplication::setDesktopFileName(QStringLiteral("ratemend"));
    // The main window alone decides when the program ends; boxes shown before it is visible
    // must not end the loop.
    QApplication::setQuitOnLastWindowClosed(false);

    const QString exe = argc > 0 && argv[0] && argv[0][0] ? QString::fromLocal8Bit(argv[0])
                                                          : QCoreApplication::applicationFilePath();
    const QString title = ApplicationTitle(exe);

    QtWindow window(title);  // created invisible
    // Boxes of their own take the window's picture, drawn once.
    QApplication::setWindowIcon(window.windowIcon());
    // Every run is recorded in Logs beside the settings folder (or the user's own folder).
    CsvApplyJournal journal(DefaultJournalFolders());
    TRatemendForm form(window, title.toStdString());
    form.SetJournal(&journal);
    auto showError = [&form](const std::exception& e) { form.Application_ShowException(e); };
    window.SetEvents(&form);
    window.SetErrorHandler(showError);
    app.onError = showError;
    QObject::connect(&window, &QtWindow::closeAccepted, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    Termination termination;
    QObject::connect(&termination, &Termination::requested, &app, [&window, &form] {
        window.EndSession();
        form.FormEndSession();
        QCoreApplication::exit(0);
    });

    std::function<void()> endInsideExit = [&] {
        window.EndSession();
        form.FormEndSession();
        journal.RunEnded({RunEnding::ProgramEnded});
        form.FormDestroy();
    };
    gEndInsideExit = &endInsideExit;
    fb::SetExitHook(&EndInsideExit);

    if (drive) {
        drive(window, form);
    }
    form.FormCreate();
    form.FormShow();
    // A request during the start-up boxes ends the program before the loop would start.
    if (!termination.Requested()) {
        window.ShowCentred();
        QApplication::exec();
    }

    window.hide();
    gEndInsideExit = nullptr;  // from here on the program ends the usual way
    form.FormDestroy();
    // The goods list belongs to the logic and goes before the window.
    window.SetEvents(nullptr);
    window.SetGridSource(nullptr);
    app.onError = nullptr;
    return 0;
}

}  // namespace rm
