#pragma once

#include "capture/ShortcutName.h"

#include <QWidget>

namespace vantle {

class ShortcutSettings;

// The recorder of one named global shortcut: shows the keys the name holds
// ("Record Shortcut" when none); a click starts recording, the next
// combination of Ctrl, Alt or Meta with a letter or digit becomes the
// shortcut, Escape or leaving the field cancels, Backspace or Delete (or
// the small clear mark) clears it. Keys the desktop will not give, and keys
// of the program's own commands or of every program's (TakenKeys), are not
// recorded: the field keeps the keys that work and shows the reason under
// itself.
class ShortcutRecorderField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 28;
    static constexpr int kMinimumWidth = 150;
    // The problem line below the box.
    static constexpr int kProblemGap = 4;

    ShortcutRecorderField(ShortcutSettings& settings, ShortcutName name, QWidget* parent = nullptr);

    bool isRecording() const { return m_recording; }
    void startRecording();
    void stopRecording();
    // What the field shows now.
    QString displayText() const;
    // Why the keys last recorded (or the stored ones) are not held; empty
    // when they are.
    QString problemText() const;

    // The small clear mark, drawn while keys are held and not recording.
    bool showsClearMark() const { return !m_recording && hasShortcut(); }
    QRect clearMarkArea() const { return clearMarkRect().toAlignedRect(); }
    void clearShortcut() { record(std::nullopt); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    int boxWidth() const;
    QRectF boxRect() const;
    QRectF clearMarkRect() const;
    void record(std::optional<QKeyCombination> keys);
    bool hasShortcut() const;
    void refreshAccessibleText();

    ShortcutSettings& m_settings;
    ShortcutName m_name;
    bool m_recording = false;
};

} // namespace vantle
