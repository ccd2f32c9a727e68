// Termination on Linux (the Qt window's system): the held-back signals (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT), read through a signal descriptor in the message loop. The Win32 window hears the end
// of the session itself (WM_QUERYENDSESSION, WM_ENDSESSION).
#include "app/Termination.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <QSocketNotifier>

namespace rm {

namespace {

sigset_t EndSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // The terminal or the session went away, or the quit key of a terminal.
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGQUIT);
    return set;
}

}  // namespace

void Termination::HoldSignals() {
    const sigset_t set = EndSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

Termination::Termination(QObject* parent) : QObject(parent) {
    const sigset_t set = EndSignals();
    fSignals = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fSignals >= 0) {
        fNotifier = new QSocketNotifier(fSignals, QSocketNotifier::Read, this);
        connect(fNotifier, &QSocketNotifier::activated, this, [this] {
            signalfd_siginfo info;
            bool any = false;
            while (read(fSignals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                any = true;
            }
            if (any) {
                Request();
            }
        });
    }
}

Termination::~Termination() {
    delete fNotifier;
    if (fSignals >= 0) {
        close(fSignals);
    }
}

void Termination::Request() {
    fRequested = true;
    emit requested();
}

}  // namespace rm
