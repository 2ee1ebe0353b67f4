// Argon2id password hashes through libsodium. The hash string carries its own
// cost, so a database keeps working when the configured cost changes.
// Thread-safe: called from the worker pool as well as the main thread.
#pragma once

#include "core/ServerOptions.h"

#include <QByteArray>
#include <QString>

namespace qor::server
{

// Must run once before any hash (sodium_init); false when libsodium fails.
bool initPasswordHashing();

// Empty on failure (out of memory).
QByteArray hashPassword(const QString &password, HashCost cost);
bool verifyPassword(const QByteArray &hash, const QString &password);

// A random password of letters and digits (for the first administrator).
QString generatePassword(int length);

} // namespace qor::server
