#pragma once

#include <QString>

namespace vantle {

// Makes the desktop hand "vantle://" URLs (browser sign-in, the Granola
// callback) to this program: its desktop file in the user's applications
// folder, with Exec naming the running binary, set as the default handler of
// x-scheme-handler/vantle in the user's mimeapps.list. Blocking file work:
// run it off the GUI thread.
class SchemeHandlerRegistration {
public:
    static constexpr const char* kMimeType = "x-scheme-handler/vantle";
    static constexpr const char* kDesktopFileName = "vantle.desktop";

    // Where the desktop looks for the program's icon (Icon=vantle), below
    // the data folder.
    static constexpr const char* kIconPath = "icons/hicolor/scalable/apps/vantle.svg";

    struct Result {
        bool desktopFileWritten = false;
        bool defaultHandlerWritten = false;
        bool iconWritten = false;
        QString error; // empty when nothing failed
    };

    // `desktopTemplate` is the bundled desktop file; `binary` the absolute
    // path of the running program; `dataHome` and `configHome` the XDG
    // folders. Files already right are left untouched.
    static Result ensure(const QString& desktopTemplate, const QString& binary, const QString& dataHome,
                         const QString& configHome);
    // Installs `svg` as the program's scalable icon under `dataHome`
    // unless it is there already; sets the result's iconWritten or error.
    static void ensureIcon(const QByteArray& svg, const QString& dataHome, Result& result);
    // The program's own call: the bundled template and icon, the running
    // binary and the XDG folders of this session.
    static Result ensureForThisProgram();

    // The template with its Exec line naming `binary`, quoted as desktop
    // files require, followed by %u.
    static QString desktopFileFor(const QString& desktopTemplate, const QString& binary);
    // `mimeapps` (the text of a mimeapps.list) with the scheme's default set
    // to our desktop file in [Default Applications]; other lines and groups
    // stay as they were.
    static QString withDefaultHandler(const QString& mimeapps);
    // The desktop file that `mimeapps` names first as the scheme's default.
    static QString defaultHandlerIn(const QString& mimeapps);
};

} // namespace vantle
