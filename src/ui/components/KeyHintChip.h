#pragma once

#include <QWidget>

namespace vantle {

// A tiny monospaced chip showing a keyboard shortcut beside an action's
// label. Decorative: screen readers skip it.
class KeyHintChip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFontSize = 11;
    static constexpr int kHorizontalPadding = 4;
    static constexpr int kVerticalPadding = 2;
    static constexpr qreal kCornerRadius = 4;
    static constexpr qreal kWashOpacity = 0.5;

    // `keys` as the caller spells it; modifier glyphs show as Ctrl, Alt and
    // Shift.
    explicit KeyHintChip(const QString& keys, QWidget* parent = nullptr);

    QString keys() const { return m_keys; }
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_keys;
};

} // namespace vantle
