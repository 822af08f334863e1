/*
 * Turns "name: value" lines from two /proc files into one snapshot. ReadKbTable parses a file into
 * a map, and ReadMemoryStatus looks its names up there. Its lookups with operator[] yield 0 for an
 * absent name, so an unreadable file or a missing line gives a zero figure and raises no error.
 */
#include "platform/os/MemoryStatus.h"

#include <QFile>
#include <QString>

#include <map>

namespace os {
namespace {

// "Name:   1234 kB" lines of a /proc file, in bytes.
std::map<QString, std::uint64_t> ReadKbTable(const QString &path) {
  std::map<QString, std::uint64_t> table;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return table;
  for (const QByteArray &line : f.readAll().split('\n')) {
    const int colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
    bool ok = false;
    const std::uint64_t value = parts.value(0).toULongLong(&ok);
    // Lines whose first word is not a number, such as the process name or state, stay out of the
    // table.
    if (!ok) continue;
    const bool kb = parts.size() > 1 && parts[1] == "kB";
    table[QString::fromLatin1(line.left(colon))] = kb ? value * 1024 : value;
  }
  return table;
}

// The user half of the address space that 64-bit Linux gives a process (47 bits).
constexpr std::uint64_t kUserAddressSpace = sizeof(void *) == 8 ? (std::uint64_t(1) << 47) : (std::uint64_t(3) << 30);

}  // namespace

MemoryStatus ReadMemoryStatus() {
  MemoryStatus s;
  auto mem = ReadKbTable(QStringLiteral("/proc/meminfo"));
  s.totalPhys = mem[QStringLiteral("MemTotal")];
  s.availPhys = mem.count(QStringLiteral("MemAvailable")) ? mem[QStringLiteral("MemAvailable")]
                                                           : mem[QStringLiteral("MemFree")];
  // Both tests guard the unsigned arithmetic, against division by zero and a wrapped subtraction;
  // 16 GB total with 4 GB available gives 75.
  if (s.totalPhys > 0 && s.availPhys <= s.totalPhys)
    s.loadPercent = int((s.totalPhys - s.availPhys) * 100 / s.totalPhys);
  s.totalPageFile = mem[QStringLiteral("SwapTotal")];
  s.availPageFile = mem[QStringLiteral("SwapFree")];
  auto self = ReadKbTable(QStringLiteral("/proc/self/status"));
  s.totalVirtual = kUserAddressSpace;
  const std::uint64_t used = self[QStringLiteral("VmSize")];
  s.availVirtual = used < s.totalVirtual ? s.totalVirtual - used : 0;
  return s;
}

}  // namespace os
