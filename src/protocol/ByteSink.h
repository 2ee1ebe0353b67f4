// Where a command's wire bytes go: the engine's socket, or a buffer in tests.
#pragma once

#include <cstddef>

namespace qor {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes every byte in one direct write; false when the peer is gone.
    virtual bool writeAll(const char *data, size_t size) = 0;
};

} // namespace qor
