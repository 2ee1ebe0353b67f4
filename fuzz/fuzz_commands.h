// The fuzzers' command input: a run of [code][arg8][ParamA..E, 20 bytes]
// [payload length, 2 bytes][payload], the last payload cut at the input's end.
#pragma once

#include "protocol/QorCommand.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

template <typename F> void forEachFuzzCommand(const uint8_t *data, size_t size, F &&take)
{
    size_t at = 0;
    while (at + 24 <= size) {
        qor::TQorCommandHeader header{};
        header.Code = data[at];
        header.Arg8 = data[at + 1];
        std::memcpy(&header.ParamA, data + at + 2, 20);
        size_t length = size_t(data[at + 22]) | size_t(data[at + 23]) << 8;
        at += 24;
        length = std::min(length, size - at);
        header.PayloadLength = uint16_t(length);
        take(header, QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(length)));
        at += length;
    }
}
