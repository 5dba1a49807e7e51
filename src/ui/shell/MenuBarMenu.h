#pragma once

#include <QMenu>

#include <functional>

namespace vantle {

// The tray's pull-down menu: Open Board, Capture Snippet, Settings…, Check
// for Updates…, About vantle, Quit vantle.
class MenuBarMenu : public QMenu {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openBoard;
        // Empty while there is no capture: the entry still brings the
        // board forward, and is never disabled.
        std::function<void()> captureSnippet;
        std::function<void()> openSettings;
        std::function<void()> checkForUpdates;
        std::function<void()> openAbout;
        std::function<void()> quit;
    };

    explicit MenuBarMenu(Actions actions, QWidget* parent = nullptr);

    // The entry titled `title` (as shown, without its mnemonic), or nullptr.
    QAction* entry(const QString& title) const;
};

} // namespace vantle
