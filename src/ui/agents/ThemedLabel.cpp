/*
 * Keeps the whole text apart from what QLabel shows, so the cut can be made afresh when the text,
 * the line limit or the width changes. setFullText, setMaximumLines and resizeEvent all lead to
 * refit, which shows the text whole, cuts each source line on its own row, or lets elidedToLines
 * wrap and cut it. elidedToLines uses no label state, so other drawing code can call it too.
 */
#include "ThemedLabel.h"

#include "ui/components/ThemeBinding.h"

#include <QFontMetrics>
#include <QTextLayout>

namespace vantle {

ThemedLabel::ThemedLabel(const QString& text, const QFont& font, const ThemeColor& color, QWidget* parent)
    : QLabel(parent), m_color(color) {
    setTextFormat(Qt::PlainText);
    // Inside a button a label would draw in the button's text role, which
    // the theme colour does not set.
    setForegroundRole(QPalette::WindowText);
    setFont(font);
    setFullText(text);
    applyColor();
}

void ThemedLabel::setColor(const ThemeColor& color) {
    if (m_color == color)
        return;
    m_color = color;
    applyColor();
}

void ThemedLabel::setMaximumLines(int lines) {
    m_maxLines = lines;
    setWordWrap(lines != 1);
    refit();
}

void ThemedLabel::setFullText(const QString& text) {
    m_fullText = text;
    refit();
}

void ThemedLabel::setSelectable(bool selectable) {
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                       : Qt::NoTextInteraction);
}

QSize ThemedLabel::sizeHint() const {
    if (m_maxLines != 1)
        return QLabel::sizeHint();
    // A one-line label asks for its whole text, not the cut it shows now.
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    // Only the first source line counts, since the one-line cut keeps no other. Measured from the
    // shown cut, a label once narrowed would not ask to grow back.
    return {metrics.horizontalAdvance(m_fullText.section(QLatin1Char('\n'), 0, 0)) + 2 + margins.left() + margins.right(),
            QLabel::sizeHint().height()};
}

QSize ThemedLabel::minimumSizeHint() const {
    // A cut label may shrink to nothing in width: its text adapts.
    QSize hint = QLabel::minimumSizeHint();
    if (m_maxLines > 0)
        hint.setWidth(0);
    return hint;
}

void ThemedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refit();
}

void ThemedLabel::applyColor() {
    ThemeBinding::paletteRole(this, QPalette::WindowText, m_color);
    ThemeBinding::paletteRole(this, QPalette::Text, m_color);
}

void ThemedLabel::refit() {
    QString shown = m_fullText;
    // With wrapping off, each source line keeps its own row. Under a limit of two, the rows a, b,
    // c become a and b…, marked even where b fits, because c was left out. Without a width yet,
    // rows are dropped but not shortened.
    if (m_maxLines > 1 && !wordWrap()) {
        QStringList lines = m_fullText.split(QLatin1Char('\n'));
        const bool more = lines.size() > m_maxLines;
        if (more)
            lines = lines.mid(0, m_maxLines);
        // Each line cut at its own end where it is wider than the label.
        const QFontMetrics metrics(font());
        const int room = width();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString line = lines[i];
            if (more && i == lines.size() - 1) {
                // elidedText adds no mark to a line that fits, so this row is shortened by hand
                // until the mark fits behind it.
                while (room > 0 && !line.isEmpty() &&
                       metrics.horizontalAdvance(line + QStringLiteral("\u2026")) > room)
                    line.chop(1);
                line += QStringLiteral("\u2026");
            } else if (room > 0) {
                line = metrics.elidedText(line, Qt::ElideRight, room);
            }
            lines[i] = line;
        }
        shown = lines.join(QLatin1Char('\n'));
    } else if (m_maxLines > 0 && width() > 0) {
        shown = elidedToLines(m_fullText, font(), width(), m_maxLines);
    }
    if (shown != text())
        setText(shown);
}

QString elidedToLines(const QString& text, const QFont& font, int width, int lines) {
    if (lines <= 0 || width <= 0)
        return text;
    const QFontMetrics metrics(font);
    if (lines == 1) {
        const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
        const QString cut = metrics.elidedText(firstLine, Qt::ElideRight, width);
        // elidedText sees only the first line. Where that fits whole but more lines follow, the
        // mark is added here to show it.
        return cut == firstLine && firstLine.size() < text.size() ? cut + QStringLiteral("\u2026") : cut;
    }
    QString laid = text;
    // QTextLayout breaks at a line separator, not at a newline. The swap is one character for one,
    // so positions in the layout also hold in `text`.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QString result;
    int count = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++count;
        const QString piece = text.mid(line.textStart(), line.textLength());
        if (count == lines) {
            const bool more = line.textStart() + line.textLength() < text.size();
            QString last = piece;
            // A piece can end with the newline that closed it; left in, it would push the ellipsis
            // onto a row of its own.
            while (last.endsWith(QLatin1Char('\n')))
                last.chop(1);
            if (more) {
                while (!last.isEmpty() && metrics.horizontalAdvance(last + QStringLiteral("\u2026")) > width)
                    last.chop(1);
                last += QStringLiteral("\u2026");
            }
            result += last;
            break;
        }
        // Pieces join without added breaks, so the result holds only the text's own newlines and
        // whoever shows it must wrap it again.
        result += piece;
    }
    layout.endLayout();
    return result;
}

} // namespace vantle
