// Termination on Linux (the Qt window's system): the held-back signals (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT), read through a signal descriptor in the message loop. The Win32 window hears the end
// of the session itself (WM_QUERYENDSESSION, WM_ENDSESSION).
#include "app/Termination.h"

#include <sys/signalfd.h>
#include <unistd.h>
#include <QSocketNotifier>

#include "platform/Platform.h"

namespace rm {

void Termination::HoldSignals() {
    platform::HoldStopRequests();
}

Termination::Termination(QObject* parent)
    : QObject(parent), fSignals(platform::StopRequestsDescriptor()) {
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
