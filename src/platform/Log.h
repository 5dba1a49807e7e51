#pragma once

#include <QString>

namespace vantle {

// Diagnostics are single lines with a bracketed area prefix ("[MCP] ...").
// Ordinary diagnostics go to standard output; the few that the original
// design sends to the system log go to standard error.
class Log {
public:
    static void info(const QString& line);
    static void system(const QString& line);
};

} // namespace vantle
