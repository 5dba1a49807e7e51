#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace vantle {

// The desktop's file manager, URL opener and clipboard.
class DesktopWorkspace {
public:
    // Asks the file manager (org.freedesktop.FileManager1.ShowItems on the
    // session bus) to show the item selected in its folder; `done` gets
    // whether a file manager took the request. Does not block.
    void showItem(const QString& path, std::function<void(bool shown)> done);
    // QDesktopServices::openUrl.
    bool openUrl(const QUrl& url);
    // Replaces the clipboard's content with plain text.
    void setClipboardText(const QString& text);

    static DesktopWorkspace& current();
};

} // namespace vantle
