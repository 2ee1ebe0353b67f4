// Every delay and interval of the engine in one place. The program uses the
// defaults; tests and benchmarks shorten them before StartReader.
#pragma once

namespace qor {

struct TQorTimings {
    int RequestPauseMs = 100; // before a request operation queues its command
    int TickMs = 61;          // tmMain: one received command dispatched per tick
    // Received commands waiting longer than this are dispatched together
    // (a backlog after a flood), up to kBacklogPerTick a tick.
    int BacklogAgeMs = 1000;
    int ResendMs = 7000;      // an unconfirmed command is sent again after this
    int MaxResends = 10;      // then it is dropped (11 sends in all)
    int ReadWaitMs = 100;     // a reader pass waits this long for data
    int IdleSleepMs = 500;    // reader pass while stopped or an error is pending
    int LogonWaitMs = 20000;  // logon and logout replies
    // A send that cannot leave for this long (the server stopped reading)
    // ends the connection; "read_timeout" replaces it when set.
    int SendTimeoutMs = 30000;
    int HeartbeatMs = 40;     // the main window's tmIface
    // An HTTP transfer whose web server sends nothing for this long fails,
    // so no wait on a download (the hosts list) can hang.
    int HttpStallMs = 30000;
    // However slowly it trickles, an HTTP transfer ends after this long.
    int HttpDeadlineMs = 120000;
};

} // namespace qor
