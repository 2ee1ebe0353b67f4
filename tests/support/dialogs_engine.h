// The engine logged on against the scripted loopback server for the dialogs'
// tests, with no request pause, and a way to collect what the client sent.
#pragma once

#include "engine/QorClient.h"
#include "support/engine_manual_clock.h"
#include "support/engine_wait.h"
#include "support/loopback_peer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qor::test
{

class DialogsEngine
{
  public:
    DialogsEngine()
    {
        client.Timings.TickMs = 5;
        client.Timings.ReadWaitMs = 10;
        client.Timings.RequestPauseMs = 0;
    }
    ~DialogsEngine() { client.StopReader(); }

    // Connects, starts the reader and marks the user as logged on.
    bool logOn()
    {
        client.Port = peer.port();
        client.Connect(QStringLiteral("127.0.0.1"));
        if (!peer.accept())
            return false;
        client.StartReader();
        client.LoggedOn = true;
        return true;
    }

    // Every command the client sent before a marker queued now, each
    // confirmed; the marker itself is consumed.
    std::vector<std::unique_ptr<TQorCommand>> sentCommands()
    {
        TQorCommandHeader marker = MakeHeader(ClientCode::Uptime);
        marker.ParamA = 24680;
        client.Enqueue(BuildCommand(marker));
        std::vector<std::unique_ptr<TQorCommand>> sent;
        for (;;) {
            std::unique_ptr<TQorCommand> frame = peer.readFrame();
            if (!frame) {
                ADD_FAILURE() << "the marker command never arrived";
                return sent;
            }
            peer.confirm(frame->Stamp());
            if (frame->IsCode(uint8_t(ClientCode::Uptime)) && frame->ParamA() == 24680)
                return sent;
            sent.push_back(std::move(frame));
        }
    }

    ManualClock clock;
    TQorClient client{&clock};
    LoopbackPeer peer;
};

} // namespace qor::test
