// The command line of the desktop client.
#pragma once

#include <QString>

class QCoreApplication;

namespace qor {

struct ProgramOptions {
    QString webHost;     // --web-host HOST[:PORT]; empty: qor.ini [MAIN] "web_host"
    QString storeFolder; // --store DIR; empty: the remembered store folder
};

} // namespace qor
