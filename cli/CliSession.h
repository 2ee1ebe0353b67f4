// One run of qor-cli: find the server, connect, log on, carry out the lines
// of standard input, and at their end wait for the queued commands, log out
// and leave. Owns the reading of standard input (without blocking the event
// loop) and decides the exit status. Main thread only.
#pragma once

#include "CliOptions.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <memory>

class QSocketNotifier;

namespace qor {
class TQorClient;
}

namespace qor::cli {

class CliSession : public QObject {
public:
    CliSession(const CliOptions &options, TQorClient &client);
    ~CliSession() override;

    // Runs from the event loop; ends it with QCoreApplication::exit.
    void Start();

private:
    void Fail(const QString &text);
    // Prints text (when any) on standard error and ends the event loop.
    void ExitWith(int status, const QString &text);
    void Finish();
    void StartReadingInput();
    void ReadInput();
    void TakeLines(bool endOfInput);
    void ComplainLongLine();
    void ScheduleNext(int delayMs = 0);
    void RunNextLine();
    void Execute(const QString &line);
    void BeginEnd();
    void CheckEndReady();
    void Complain(const QString &text);

    CliOptions m_options;
    TQorClient &m_client;
    std::unique_ptr<QSocketNotifier> m_stdin;
    QByteArray m_partial;
    bool m_skippingLine = false; // the rest of a line too long to keep
    std::deque<QString> m_lines;
    QStringList m_lost; // what the server never confirmed
    bool m_inputEnded = false;
    bool m_busy = false;      // a line is being carried out
    bool m_waiting = false;   // a :wait is running
    bool m_ending = false;    // waiting for the queued commands before logging out
    bool m_logoutQueued = false;
    bool m_finished = false;  // logged out (or failed): disconnects are expected
    QTimer m_next;
    QTimer m_endPoll;
};

} // namespace qor::cli
