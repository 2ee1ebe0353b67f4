// Random payloads and parameters for every server code, both pure noise and
// valid payloads with bytes flipped: the client handles or rejects each one
// and goes on with the next. Run under the sanitizers this is the check that
// no handler reads outside its payload or trips on a wild index.
#include "engine_rooms_fixture.h"

#include "protocol/LogonReply.h"
#include "protocol/LookupReply.h"
#include "support/logon_replies.h"

#include <algorithm>
#include <cstring>
#include <random>

using namespace qor;
using namespace qor::test;

namespace {

std::vector<QByteArray> validPayloads()
{
    return {
        roomsListPayload({{roomRecord(5, "Garden"), gameRecord(gsIdle, 2)}, {roomRecord(7, "Attic"), gameRecord(gsVoting)}}),
        roomUsersPayload({userEntry(1, "ann"), userEntry(2, "bob", true)}),
        rawBytes(userEntry(3, "cy")),
        rawBytes(gameRecord(gsVoting, 2, 40, 10)),
        captionListPayload({{"ann", "one"}, {"bob", "two"}}, 40),
        winnerPayload("bob", "two"),
        MakeChatRecord("ann", "", "hi"),
        MakeLookupReply("ann", true, "Garden"),
        logonReplyPayload(42, "me", "Welcome"),
        QByteArray(1, '\5') + QByteArray("hello"),
    };
}

} // namespace

using RandomPayloads = RoomsFixture;

TEST_F(RandomPayloads, NeverUpsetTheClient)
{
    logOn();
    enterGarden();
    serve({serverFrame(ServerCode::RoomUsers, roomUsersPayload({userEntry(1, "ann"), userEntry(2, "bob")}), 5),
           serverFrame(ServerCode::GameState, rawBytes(gameRecord(gsVoting, 2, 40)), 5),
           serverFrame(ServerCode::CaptionsForVoting, captionListPayload({{"ann", "one"}, {"bob", "two"}}), 5)});

    std::mt19937 random(20261213);
    const auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    const std::vector<QByteArray> valid = validPayloads();
    const int32_t params[] = {0, 1, -1, 2, 5, 7, kOwnId, 40, 255, 256, INT32_MAX, INT32_MIN};
    for (int round = 0; round < 12; ++round) {
        std::vector<QByteArray> frames;
        for (uint8_t code = 2; code <= 30; ++code) {
            if (code == uint8_t(ServerCode::Signal))
                continue;
            QByteArray payload;
            if (pick(2) == 0) {
                payload.resize(pick(3) == 0 ? pick(2000) : pick(80));
                for (char &c : payload)
                    c = char(random());
            } else {
                payload = valid[size_t(pick(int(valid.size())))];
                for (int flips = 1 + pick(4); flips > 0 && !payload.isEmpty(); --flips)
                    payload[pick(int(payload.size()))] = char(pick(3) == 0 ? 0xff : random());
                if (pick(4) == 0)
                    payload.truncate(pick(int(payload.size()) + 1));
            }
            const auto param = [&] { return pick(2) ? params[pick(std::size(params))] : int32_t(random()); };
            QByteArray frame = rawFrame(code, payload);
            TQorCommandHeader header{};
            std::memcpy(&header, frame.constData(), sizeof header);
            header.Arg8 = uint8_t(pick(3) ? pick(4) : int(random()));
            header.ParamA = param();
            header.ParamB = param();
            header.ParamC = param();
            header.ParamD = param();
            header.ParamE = param();
            std::memcpy(frame.data(), &header, sizeof header);
            frames.push_back(frame);
        }
        std::shuffle(frames.begin(), frames.end(), random);
        serve(frames);
        // Some codes (a LogonReply failing, a server error) may end the
        // session; the point is that the client is still standing.
        if (!client.IsConnected())
            break;
    }
}
