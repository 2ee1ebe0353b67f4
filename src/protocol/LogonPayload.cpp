/*
 * Fills a value-initialised Logon record, so bytes the setters leave untouched stay zero.
 */
#include "protocol/LogonPayload.h"

namespace qor {

TLogonRecord MakeLogonRecord(uint8_t accountType, const QString &userName, const QString &password)
{
    TLogonRecord r{};
    r.AccountType = accountType;
    r.UserName.Set(userName);
    r.Password.Set(password);
    return r;
}

} // namespace qor
