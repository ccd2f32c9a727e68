// The platform parts of Termination: on Linux the held-back signals (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT), read through a signal descriptor; on Windows the end of the session, which Qt reports
// from the end-session messages.
#include "app/Termination.h"

#ifdef _WIN32
#include <QGuiApplication>
#include <QSessionManager>
#else
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <QSocketNotifier>
#endif

namespace rm {

#ifndef _WIN32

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

#else  // Windows: no signals to hold; the session's end comes as a message.

void Termination::HoldSignals() {}

Termination::Termination(QObject* parent) : QObject(parent) {
    // WM_QUERYENDSESSION: the session ends. The request is not refused, also not during a run:
    // the run stops after the item in progress, as it does after a signal elsewhere.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { Request(); });
}

Termination::~Termination() = default;

#endif

void Termination::Request() {
    fRequested = true;
    emit requested();
}

}  // namespace rm
