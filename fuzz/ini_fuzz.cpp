// An ini file of any bytes (UTF-8 or not, any line ends): load, read keys
// and sections, write keys back, and the written text must load again to
// the same lines.
#include "fuzz_files.h"
#include "profile/IniFile.h"

#include <cstdlib>

using namespace qor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IniFile ini(fuzzFile(data, size));
    if (!ini.load())
        return 0;
    for (const char *section : {"MAIN", "login", " Proxy_Params ", "", "["}) {
        ini.readString(section, "web_host", "x");
        ini.readInteger(section, "proxy_port", 3128);
        ini.readBool(section, "use_proxy", false);
        ini.sectionLines(section);
    }
    ini.writeString("MAIN", "web_host", "127.0.0.1:8080");
    ini.writeInteger("new section", "n", -1);
    ini.writeBool("login", "save_password", true);
    const QByteArray written = ini.toBytes();

    IniFile again(fuzzFile(reinterpret_cast<const uint8_t *>(written.constData()), size_t(written.size())));
    if (!again.load() || again.toBytes() != written)
        std::abort();
    if (again.readString("MAIN", "web_host") != QLatin1String("127.0.0.1:8080") ||
        again.readInteger("new section", "n", 0) != -1)
        std::abort();
    return 0;
}
