// A driver of the real program for the termination tests. It runs the program as the entry
// does, answers every box with OK, and once the window is up either rests or runs the apply
// command over every goods item of the preselected rate toward "НДС 20%". The process sends
// itself the termination signal named on its command line: at rest once the window is up; in a
// run when the progress bar reaches item 2, so that item 2 is the item in progress. In "display"
// mode it kills its X server (the process named) instead, at the same point of a run.
//
//   ratemend_driver rest|run SIGNAL-NUMBER
//   ratemend_driver display XVFB-PID
#include <unistd.h>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Program.h"
#include "qt/QtWindow.h"

namespace {

void AnswerOk() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) {
            continue;
        }
        for (QAbstractButton* b : box->buttons()) {
            if (box->buttonRole(b) == QMessageBox::AcceptRole) {
                b->click();
                return;
            }
        }
    }
}

void Click(rm::QtWindow& window, rm::Control c) {
    static_cast<QPushButton*>(window.Widget(c))->click();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const int sig = argc > 2 ? std::atoi(argv[2]) : 0;
    if ((mode != "rest" && mode != "run" && mode != "display") || sig <= 0) {
        std::fprintf(stderr,
                     "usage: ratemend_driver rest|run SIGNAL-NUMBER\n"
                     "       ratemend_driver display XVFB-PID\n");
        return 2;
    }
    return rm::RunRatemend(argc, argv, [mode, sig](rm::QtWindow& window, rm::TRatemendForm&) {
        // Boxes are answered by a timer of their own: a timer is not run again while its own
        // timeout is handled, and the run below goes on inside the other one's.
        auto* answer = new QTimer(&window);
        QObject::connect(answer, &QTimer::timeout, &AnswerOk);
        answer->start(10);

        auto* act = new QTimer(&window);
        QObject::connect(act, &QTimer::timeout, [&window, act, mode, sig] {
            if (!window.isVisible()) {
                return;
            }
            act->stop();
            if (mode == "rest") {
                ::kill(::getpid(), sig);
                return;
            }
            QComboBox* target = window.LookupBox(rm::Control::cblNDSSelectTarget);
            const int index = target->findText(QStringLiteral("НДС 20%"));
            target->setCurrentIndex(index);
            emit target->activated(index);
            QObject::connect(window.ProgressBar(), &QProgressBar::valueChanged,
                             [mode, sig](int value) {
                                 static bool sent = false;
                                 if (value == 2 && !sent) {
                                     sent = true;
                                     if (mode == "display") {
                                         ::kill(sig, SIGKILL);  // the display goes
                                     } else {
                                         ::kill(::getpid(), sig);
                                     }
                                 }
                             });
            Click(window, rm::Control::bbSelAll);
            Click(window, rm::Control::bApplyChangeNDS);
        });
        act->start(10);
    });
}
