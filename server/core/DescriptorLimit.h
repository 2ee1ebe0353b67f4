// The open-file limit of the server process: every client holds a socket,
// and the usual soft limit of 1,024 descriptors is far below a busy server.
#pragma once

#include <sys/resource.h>

namespace qor::server
{

// Raises the soft RLIMIT_NOFILE to the hard limit; returns the soft limit in
// force afterwards (unchanged when raising is refused).
rlim_t raiseDescriptorLimit();

} // namespace qor::server
