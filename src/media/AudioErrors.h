// Error codes of the audio layer and their texts. The codes and texts are the
// ones the sound manager's messages are built from, so they stay as they are.
#pragma once

#include <string>

namespace qor {

enum class AudioError : int {
    None = 0,
    Busy = 1,               // a set-up call after init
    Uninitialized = 2,
    Init = 3,
    Allocated = 4,
    Play = 5,
    OutputFormat = 6,
    CooperativeLevel = 7,
    CreateBuffer = 8,
    FileNotFound = 9,
    FileFormat = 10,
    FileBad = 11,
    Memory = 12,
    Version = 13,
    InvalidParam = 14,
    NoEax = 15,
    ChannelAlloc = 16,
    Record = 17,
    MediaPlayer = 18,
};

// The text for an error code; codes outside 0..18 give "Unknown error".
std::string audioErrorText(int code);

} // namespace qor
