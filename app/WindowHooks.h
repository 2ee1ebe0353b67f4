// The wizard's calls into the other windows (main window, single-instance
// guard), filled in at start-up. Main thread only.
#pragma once

namespace qor {

void installWindowHooks();

} // namespace qor
