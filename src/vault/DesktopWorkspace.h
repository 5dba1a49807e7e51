#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace vantle {

// The desktop's file manager, URL opener and clipboard. The program uses
// current(); tests may put another in its place.
class DesktopWorkspace {
public:
    virtual ~DesktopWorkspace() = default;

    // Asks the file manager (org.freedesktop.FileManager1.ShowItems on the
    // session bus) to show the item selected in its folder; `done` gets
    // whether a file manager took the request. Does not block.
    virtual void showItem(const QString& path, std::function<void(bool shown)> done);
    // QDesktopServices::openUrl.
    virtual bool openUrl(const QUrl& url);
    // Replaces the clipboard's content with plain text.
    virtual void setClipboardText(const QString& text);

    static DesktopWorkspace& current();
    // Null restores the desktop's own.
    static void setCurrentForTesting(DesktopWorkspace* workspace);
};

} // namespace vantle
