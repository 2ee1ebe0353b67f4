// The wizard's calls into the other windows (main window, single-instance
// guard), filled in at start-up. Main thread only.
#pragma once

namespace qor {

class TFormLogon;

void installWindowHooks();
// True when the wizard's guard found another copy running: this one ends.
bool isSecondCopy(const TFormLogon &wizard);

} // namespace qor
