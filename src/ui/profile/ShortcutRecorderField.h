#pragma once

#include "capture/ShortcutName.h"

#include <QWidget>

namespace vantle {

class ShortcutSettings;

// The recorder of one named global shortcut: shows the keys the name holds
// ("Record Shortcut" when none); a click starts recording, the next
// combination of Ctrl, Alt or Meta with a letter or digit becomes the
// shortcut, Escape or leaving the field cancels, Backspace or Delete (or
// the small clear mark) clears it.
class ShortcutRecorderField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 28;
    static constexpr int kMinimumWidth = 150;

    ShortcutRecorderField(ShortcutSettings& settings, ShortcutName name, QWidget* parent = nullptr);

    bool isRecording() const { return m_recording; }
    void startRecording();
    void stopRecording();
    // What the field shows now.
    QString displayText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRectF clearMarkRect() const;
    bool hasShortcut() const;
    void refreshAccessibleText();

    ShortcutSettings& m_settings;
    ShortcutName m_name;
    bool m_recording = false;
};

} // namespace vantle
