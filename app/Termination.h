// Ends the Qt program when the system asks it to: a termination signal (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT), held and watched through the platform layer (platform::HoldStopRequests,
// StopRequestsDescriptor), which holds the same signals for the console program.
//
// The Firebird client library installs handlers of its own for SIGTERM and SIGINT at its first
// attach, which shut its engine down and leave the program running. Here the signals are held
// back in every thread of the process from the very start, so that no handler, ours or the
// library's, ever runs for them; they are read instead, from the message loop, whenever the
// loop runs.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace rm {

class Termination : public QObject {
    Q_OBJECT
  public:
    // Before the application object and before any thread exists: every thread started later
    // (Qt's, the client library's) holds the signals back too.
    static void HoldSignals();

    // After the application object exists: reads the held-back signals in the message loop.
    explicit Termination(QObject* parent = nullptr);
    ~Termination() override;
    Termination(const Termination&) = delete;
    Termination& operator=(const Termination&) = delete;

    // The system has asked the program to end.
    bool Requested() const { return fRequested; }

  signals:
    // Emitted in the message loop, once per request.
    void requested();

  private:
    void Request();

    bool fRequested = false;
    int fSignals = -1;  // the signal descriptor (Linux)
    QSocketNotifier* fNotifier = nullptr;
};

}  // namespace rm
