#pragma once

#include "ui/components/ThemeColor.h"

#include <QLabel>

namespace vantle {

// A plain-text label in a theme colour that follows the appearance, cut
// with an ellipsis after a number of lines when asked. Outside text never
// becomes markup here.
class ThemedLabel : public QLabel {
    Q_OBJECT
public:
    ThemedLabel(const QString& text, const QFont& font, const ThemeColor& color, QWidget* parent = nullptr);

    void setColor(const ThemeColor& color);
    // 0 shows every line (wrapping); otherwise the text is cut after `lines`.
    // Turning word wrap off afterwards keeps each line of the text on a row
    // of its own, cut at its end where it is wider than the label, and cuts
    // after `lines` of them.
    void setMaximumLines(int lines);
    // The whole text, also while it is shown cut.
    QString fullText() const { return m_fullText; }
    void setFullText(const QString& text);
    // Lets the text be selected with the mouse and the keyboard.
    void setSelectable(bool selectable);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColor();
    void refit();

    ThemeColor m_color;
    QString m_fullText;
    int m_maxLines = 0;
};

// `text` cut to at most `lines` lines of `width` in `font`, the last one
// ending in an ellipsis when anything was left out.
QString elidedToLines(const QString& text, const QFont& font, int width, int lines);

} // namespace vantle
