#pragma once

#include <QString>

namespace vantle {

// The user's login shell from the password database ("/bin/sh" when it
// names none): the shell that runs commands the user would type.
QString loginShell();

// `text` as one single-quoted word of a POSIX shell command line.
QString shellQuoted(const QString& text);

} // namespace vantle
