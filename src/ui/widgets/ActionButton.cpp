// The button is small enough to live in its header; this unit carries its
// meta-object code.
#include "ui/widgets/ActionButton.h"
