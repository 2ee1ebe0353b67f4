// Whether a shared library is mapped into this process, for tests of what
// loads when (a plugin, a keyring or sound library). `namePart` is matched
// anywhere in the loaded file's path: "libSDL2", "/imageformats/".
#pragma once

#include <cstring>
#include <link.h>

namespace qor::testkit {

inline bool libraryLoaded(const char *namePart)
{
    struct Search {
        const char *namePart;
        bool found = false;
    } search{namePart};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->namePart))
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

} // namespace qor::testkit
