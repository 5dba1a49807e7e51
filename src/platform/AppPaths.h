#pragma once

#include <QString>

namespace vantle {

// The program's folders on Linux.
class AppPaths {
public:
    // $XDG_DATA_HOME/vantle, created with mode 0700: the database, the MCP
    // token file and the attachments live here.
    static QString dataDir();
    // $XDG_CONFIG_HOME/vantle, created with mode 0700: the defaults file.
    static QString configDir();
    // The user's Documents folder (taken as always present; not created).
    static QString documentsDir();
    // $XDG_RUNTIME_DIR, or a private folder under the temp folder without it
    // (the data folder when that name is taken by anything but our own folder).
    static QString runtimeDir();
    // The user's home folder.
    static QString homeDir();

    // Creates `path` with intermediate folders and gives the last one `mode`.
    static bool ensureDir(const QString& path, unsigned mode = 0700);
};

} // namespace vantle
