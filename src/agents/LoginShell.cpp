/*
 * Looks up the real user's shell and quotes text for a shell command line.
 */
#include "LoginShell.h"

#include <QFile>

#include <pwd.h>
#include <unistd.h>

namespace vantle {

QString loginShell() {
    const struct passwd* entry = ::getpwuid(::getuid());
    if (entry && entry->pw_shell && *entry->pw_shell)
        return QFile::decodeName(entry->pw_shell);
    return QStringLiteral("/bin/sh");
}

QString shellQuoted(const QString& text) {
    QString quoted = text;
    // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace vantle
