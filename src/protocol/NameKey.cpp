#include "protocol/NameKey.h"

#include "protocol/WireText.h"

namespace qor
{

QString nameKey(const QString &name)
{
    // The round trip first: a character the code page cannot hold reaches the
    // other side as "?", so it must compare as "?" here too.
    return fromWire1252(toWire1252(name.trimmed())).toCaseFolded();
}

} // namespace qor
