#pragma once

#include <QWidget>

#include <functional>

namespace vantle {

class ShortcutRecorderField;
class ShortcutSettings;

// The profile's capture pane: what the shortcut does and a card with the
// recorder of the snippet-capture shortcut. Keeps no state: the recorder
// stores the keys and the capture follows them.
class CaptureSettingsView : public QWidget {
    Q_OBJECT
public:
    CaptureSettingsView(ShortcutSettings& shortcuts, std::function<void()> onBack, QWidget* parent = nullptr);

    ShortcutRecorderField* recorder() const { return m_recorder; }

private:
    std::function<void()> m_onBack;
    ShortcutRecorderField* m_recorder;
};

} // namespace vantle
