#pragma once

#include <QKeyCombination>
#include <QString>

namespace vantle {

// A named global shortcut with its default keys. Everything that binds the
// name (the capture, the settings recorder) sees the same keys.
struct ShortcutName {
    QString name;
    QKeyCombination defaultKeys;

    // "captureSnippet": Ctrl+Alt+S.
    static const ShortcutName& captureSnippet();
};

} // namespace vantle
