/*
 * Returns the one hooks object, made on first call and then shared.
 */
#include "ui/FormLogonHooks.h"

namespace qor {

FormLogonHooks &formLogonHooks()
{
    static FormLogonHooks hooks;
    return hooks;
}

} // namespace qor
