// The text that tells the user which of their commands the server never
// confirmed ("Your caption could not be delivered").
#pragma once

#include <QString>
#include <cstdint>

namespace qor {

// code: the client code of the dropped command.
QString CommandLostText(uint8_t code);

} // namespace qor
