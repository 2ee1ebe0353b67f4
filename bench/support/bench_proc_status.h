// A value of /proc/PID/status in KiB (VmRSS:, VmHWM:), for the memory
// figures of the benchmarks; 0 where unknown.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

namespace qor::bench {

// `pid` 0 is this process.
inline long procStatusKb(qint64 pid, const char *key)
{
    QFile f(pid == 0 ? QStringLiteral("/proc/self/status") : QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

inline double residentMiB(qint64 pid = 0) { return double(procStatusKb(pid, "VmRSS:")) / 1024.0; }

} // namespace qor::bench
