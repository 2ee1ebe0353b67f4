// A hosts list of any bytes: parsed or refused with a QorError, nothing else.
#include "engine/HostsList.h"
#include "engine/QorError.h"

#include <cstdlib>

using namespace qor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const THostsList list = ParseHostsList(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        if (!list.HasLines && (!list.Host.isEmpty() || list.Port != 0))
            std::abort();
    } catch (const QorError &) {
    }
    return 0;
}
