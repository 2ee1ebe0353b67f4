// Server commands of any code, parameters and payload dispatched to an
// engine that is logged on and in a room, the way the reader thread hands
// them over: whatever arrives, the handlers read only inside the payload
// and the engine stays usable for the next command.
#include "engine/FrameReader.h"
#include "engine/QorClient.h"
#include "engine/QorClientRoom.h"
#include "fuzz_commands.h"

#include <QCoreApplication>

using namespace qor;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TQorClient client;
    client.LoggedOn = true;
    client.UserInfo.Info.Id = 42;
    client.UserInfo.Info.Name = QStringLiteral("me");
    TRoomRecord room{};
    room.Id = 5;
    room.Name.Set(QStringLiteral("Garden"));
    client.CurrentRoom = std::make_unique<TQorClientRoom>(&client, room, false);

    FrameReader reader;
    forEachFuzzCommand(data, size, [&](const TQorCommandHeader &header, const QByteArray &payload) {
        const QByteArray wire = QByteArray(reinterpret_cast<const char *>(&header), sizeof header) + payload;
        reader.append(wire.constData(), wire.size());
        while (auto command = reader.next())
            client.Dispatch(*command);
    });
    return 0;
}
