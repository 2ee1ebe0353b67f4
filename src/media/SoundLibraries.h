// The sound libraries, opened with dlopen when the first sound needs them
// rather than at program start: SDL2 alone brings some thirty libraries of
// its own (X11, Wayland, PulseAudio, ALSA, codecs) that every start would
// map and relocate before the first window. Each accessor opens its library
// once and returns its calls, or null when the library or one of its calls
// is missing (the reason in soundLibraryError()). A library stays loaded for
// the rest of the run: SDL and its drivers keep threads of their own.
//
// The calls carry the libraries' own names, so a call reads as it would with
// the library linked: sdl->SDL_OpenAudioDevice(...). Any thread; the first
// use of each library is serialised.
#pragma once

#include <SDL.h>
#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>

#include <string>

namespace qor {

struct SdlCalls {
    decltype(&::SDL_SetHint) SDL_SetHint;
    decltype(&::SDL_getenv) SDL_getenv;
    decltype(&::SDL_InitSubSystem) SDL_InitSubSystem;
    decltype(&::SDL_QuitSubSystem) SDL_QuitSubSystem;
    decltype(&::SDL_AudioInit) SDL_AudioInit;
    decltype(&::SDL_AudioQuit) SDL_AudioQuit;
    decltype(&::SDL_GetError) SDL_GetError;
    decltype(&::SDL_OpenAudioDevice) SDL_OpenAudioDevice;
    decltype(&::SDL_PauseAudioDevice) SDL_PauseAudioDevice;
    decltype(&::SDL_CloseAudioDevice) SDL_CloseAudioDevice;
    decltype(&::SDL_GetCurrentAudioDriver) SDL_GetCurrentAudioDriver;
};

struct OpenmptCalls {
    decltype(&::openmpt_log_func_silent) openmpt_log_func_silent;
    decltype(&::openmpt_error_func_ignore) openmpt_error_func_ignore;
    decltype(&::openmpt_module_create_from_memory2) openmpt_module_create_from_memory2;
    decltype(&::openmpt_module_destroy) openmpt_module_destroy;
    decltype(&::openmpt_module_get_metadata) openmpt_module_get_metadata;
    decltype(&::openmpt_free_string) openmpt_free_string;
    decltype(&::openmpt_module_get_duration_seconds) openmpt_module_get_duration_seconds;
    decltype(&::openmpt_module_set_repeat_count) openmpt_module_set_repeat_count;
    decltype(&::openmpt_module_set_position_order_row) openmpt_module_set_position_order_row;
    decltype(&::openmpt_module_set_render_param) openmpt_module_set_render_param;
    decltype(&::openmpt_module_read_interleaved_float_stereo) openmpt_module_read_interleaved_float_stereo;
};

// mpg123.h maps some names to newer entry points (mpg123_param is
// mpg123_param2); the members follow the same mapping.
struct Mpg123Calls {
    decltype(&::mpg123_init) mpg123_init;
    decltype(&::mpg123_new) mpg123_new;
    decltype(&::mpg123_delete) mpg123_delete;
    decltype(&::mpg123_param) mpg123_param;
    decltype(&::mpg123_format_none) mpg123_format_none;
    decltype(&::mpg123_format) mpg123_format;
    decltype(&::mpg123_open_feed) mpg123_open_feed;
    decltype(&::mpg123_close) mpg123_close;
    decltype(&::mpg123_set_filesize) mpg123_set_filesize;
    decltype(&::mpg123_read) mpg123_read;
    decltype(&::mpg123_feed) mpg123_feed;
    decltype(&::mpg123_getformat) mpg123_getformat;
};

const SdlCalls *sdlCalls();
const OpenmptCalls *openmptCalls();
// mpg123_init() has been called once the calls are returned.
const Mpg123Calls *mpg123Calls();

// Why the last accessor that failed returned null.
std::string soundLibraryError();

} // namespace qor
