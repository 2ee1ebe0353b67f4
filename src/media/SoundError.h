// The error the sound manager raises; its text is the whole message the user
// may see ("Error loading fileLoad error", "...FSOUND_Init").
#pragma once

#include <stdexcept>
#include <string>

namespace qor {

class SoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace qor
