// The own profile's submission.
#include "engine/QorClient.h"

namespace qor
{

void TQorClient::SubmitUserInfo(const TProfileRecord &profile)
{
    if (!LoggedOn)
        return;
    TQorCommandHeader h = MakeHeader(ClientCode::SubmitUserInfo);
    h.ParamB = profile.Id;
    // The record's raw bytes are the payload, so its in-memory layout is what the server reads;
    // ParamB repeats its Id.
    QueueRequest(h, QByteArray(reinterpret_cast<const char *>(&profile), sizeof profile));
}

} // namespace qor
