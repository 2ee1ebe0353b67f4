/*
 * Opens SDL2, libopenmpt and mpg123 on first use. Each accessor keeps its result in a
 * function-local static, so the open runs once and concurrent first callers wait for it.
 * openLibrary fills one static table per Calls type by looking up each member's symbol with dlsym.
 * Failures store their reason in lastError under errorLock. A library that opened successfully is
 * never closed.
 */
#include "media/SoundLibraries.h"

#include <dlfcn.h>

#include <mutex>
#include <type_traits>

namespace qor {

namespace {

// The lock exists because different accessors may fail on different threads.
std::mutex errorLock;
std::string lastError;

void setError(std::string text)
{
    std::lock_guard<std::mutex> lock(errorLock);
    lastError = std::move(text);
}

// Opens `soname` and resolves every call of `Calls` through `resolveAll`;
// null (with the reason kept) when anything is missing.
template <class Calls, class ResolveAll>
const Calls *openLibrary(const char *soname, ResolveAll resolveAll)
{
    void *handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = dlerror();
        // dlerror can return null, so the soname is used to build a message of our own.
        setError(reason ? reason : std::string(soname) + ": cannot be opened");
        return nullptr;
    }
    // There is one table per Calls instantiation. Each accessor's static calls openLibrary once,
    // so every table is filled at most once.
    static Calls calls{};
    std::string missing;
    auto resolve = [&](auto &call, const char *name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(handle, name));
        // Every symbol is still looked up, but only the first missing name is reported.
        if (!call && missing.empty())
            missing = name;
    };
    resolveAll(calls, resolve);
    if (!missing.empty()) {
        setError(std::string(soname) + " has no " + missing);
        // A partly filled table is never handed out: the handle is closed and null returned.
        dlclose(handle);
        return nullptr;
    }
    return &calls;
}

// The symbol a call is exported as, after the header's renaming.
#define QOR_SYMBOL_NAME(call) QOR_SYMBOL_TEXT(call)
// The extra level lets the argument expand before # turns it into text, so a name the header
// renames is looked up under its exported symbol. Stringizing directly would keep the old name.
#define QOR_SYMBOL_TEXT(call) #call
#define QOR_RESOLVE(call) resolve(c.call, QOR_SYMBOL_NAME(call))

} // namespace

const SdlCalls *sdlCalls()
{
    // A failed open is cached as well: later calls return null without retrying, and
    // soundLibraryError keeps the reason only until another accessor fails.
    static const SdlCalls *calls = openLibrary<SdlCalls>("libSDL2-2.0.so.0", [](SdlCalls &c, auto resolve) {
        QOR_RESOLVE(SDL_SetHint);
        QOR_RESOLVE(SDL_getenv);
        QOR_RESOLVE(SDL_InitSubSystem);
        QOR_RESOLVE(SDL_QuitSubSystem);
        QOR_RESOLVE(SDL_AudioInit);
        QOR_RESOLVE(SDL_AudioQuit);
        QOR_RESOLVE(SDL_GetError);
        QOR_RESOLVE(SDL_OpenAudioDevice);
        QOR_RESOLVE(SDL_PauseAudioDevice);
        QOR_RESOLVE(SDL_CloseAudioDevice);
        QOR_RESOLVE(SDL_GetCurrentAudioDriver);
    });
    return calls;
}

const OpenmptCalls *openmptCalls()
{
    static const OpenmptCalls *calls = openLibrary<OpenmptCalls>("libopenmpt.so.0", [](OpenmptCalls &c, auto resolve) {
        QOR_RESOLVE(openmpt_log_func_silent);
        QOR_RESOLVE(openmpt_error_func_ignore);
        QOR_RESOLVE(openmpt_module_create_from_memory2);
        QOR_RESOLVE(openmpt_module_destroy);
        QOR_RESOLVE(openmpt_module_get_metadata);
        QOR_RESOLVE(openmpt_free_string);
        QOR_RESOLVE(openmpt_module_get_duration_seconds);
        QOR_RESOLVE(openmpt_module_set_repeat_count);
        QOR_RESOLVE(openmpt_module_set_position_order_row);
        QOR_RESOLVE(openmpt_module_set_render_param);
        QOR_RESOLVE(openmpt_module_read_interleaved_float_stereo);
    });
    return calls;
}

const Mpg123Calls *mpg123Calls()
{
    // The immediately invoked lambda keeps mpg123_init inside the same one-time static
    // initialisation, so it runs once and only after a successful open.
    static const Mpg123Calls *calls = [] {
        const Mpg123Calls *opened = openLibrary<Mpg123Calls>("libmpg123.so.0", [](Mpg123Calls &c, auto resolve) {
            QOR_RESOLVE(mpg123_init);
            QOR_RESOLVE(mpg123_new);
            QOR_RESOLVE(mpg123_delete);
            QOR_RESOLVE(mpg123_param);
            QOR_RESOLVE(mpg123_format_none);
            QOR_RESOLVE(mpg123_format);
            QOR_RESOLVE(mpg123_open_feed);
            QOR_RESOLVE(mpg123_close);
            QOR_RESOLVE(mpg123_set_filesize);
            QOR_RESOLVE(mpg123_read);
            QOR_RESOLVE(mpg123_feed);
            QOR_RESOLVE(mpg123_getformat);
        });
        if (opened)
            opened->mpg123_init();
        return opened;
    }();
    return calls;
}

std::string soundLibraryError()
{
    // Returns a copy taken under the lock.
    std::lock_guard<std::mutex> lock(errorLock);
    return lastError;
}

} // namespace qor
