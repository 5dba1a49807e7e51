#pragma once

#include "RowHeights.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QTextBlock>

#include <utility>
#include <vector>

namespace vantle {

// A document layout that lays a paragraph out only when something needs it:
// painted, hit by the pointer, or walked by the caret. The others count with
// a height estimated from their length and fonts, so a megabyte of reply
// shows its end at once, as a plain editor does, instead of laying out every
// line above it first. Laid out, a paragraph is placed and drawn exactly as
// Qt's own document layout places and draws it, for the documents a reply
// holds: paragraphs of text wrapped at words (and anywhere in a word wider
// than the line), without frames, tables, lists, margins or indents. A height found to differ from its estimate is announced on the
// next turn of the event loop, never from within a paint. A paragraph kept
// in pieces (ParagraphPieces) wraps as one: a piece goes on on the last
// line of the piece before, right after its text, where its first word fits.
class LazyTextLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
    // Set by QTextEdit's cursorWidth.
    Q_PROPERTY(int cursorWidth READ cursorWidth WRITE setCursorWidth)
public:
    explicit LazyTextLayout(QTextDocument* document);

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    // Lays the paragraph out when it is not yet.
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // The character format at `point`, as QAbstractTextDocumentLayout's
    // formatAt() gives it, without laying out every paragraph above it.
    QTextCharFormat charFormatAt(const QPointF& point) const;

    int cursorWidth() const { return m_cursorWidth; }
    void setCursorWidth(int width) { m_cursorWidth = width; }

    // How many lines this layout has laid out since it was made: what a
    // test counts to see that only what shows is laid out.
    qint64 linesLaidOut() const { return m_linesLaidOut; }
    // Whether the paragraph is laid out (its height measured, not estimated).
    bool isLaidOut(const QTextBlock& block) const;
    // Heights were found that the next turn of the event loop announces.
    bool hasHeightsToAnnounce() const { return m_announcing; }
    // How far the text that stood at `y` has moved down (up when negative)
    // since the last call, as paragraphs above it were laid out and found
    // taller or shorter than estimated: what a view scrolled back keeps in
    // place by scrolling as much. Forgets what it told.
    qreal takeShiftAbove(qreal y);

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // Heights are kept in 64ths of a pixel, as Qt's layout adds them up.
    static constexpr int kUnit = 64;

    struct FontLine {
        qreal ascent = 0;
        qreal descent = 0;
        qreal leading = 0;
        qreal averageWidth = 0;
        qreal maximumWidth = 0;
    };
    const FontLine& fontLine(const QFont& font) const;
    // The same by the index of a character format in the document: reading
    // a format's font for every paragraph would cost more than the rest of
    // its estimate.
    FontLine formatLine(int formatIndex) const;

    qreal width() const;
    // The block's top, in pixels, by the heights of the blocks above it.
    qreal top(int blockNumber) const;
    // Lays `block` out at its place when it is not laid out yet; returns
    // whether its height changed. `depth` counts the pieces after it being
    // placed: at kSeamDepth the piece before is not laid out for it.
    bool ensureLaidOut(const QTextBlock& block, int depth = 0) const;
    // Where a piece may go on after `block`: x on its last line (-1: on a
    // line of its own), and how far that line's top stands above the row
    // that follows, in units.
    struct Seam {
        qreal x = -1;
        int lift = 0;
        bool operator==(const Seam&) const = default;
    };
    Seam seamAfter(const QTextBlock& block) const;
    // Lays `block` out where it goes on after the piece before it, that one
    // laid out first when it is not and `depth` allows (else the line is
    // taken as new until it is); returns whether its height changed.
    bool place(const QTextBlock& block, int depth) const;
    // The block's height and lift (how far its first line stands above its
    // row, shared with the line before), laid out after `seam`.
    std::pair<int, int> layOut(const QTextBlock& block, Seam seam) const;
    // The top of the block's first line: its row's top, less the line it
    // shares with the piece before.
    qreal layoutTop(int blockNumber) const;
    int estimate(const QTextBlock& block) const;
    // Every block from `first` on measured again (estimated, or kept when
    // laid out at this width).
    void restartFrom(const QTextBlock& first);
    // The height changes found since the last announcement, announced on the
    // next turn of the event loop.
    void heightChanged() const;

    mutable RowHeights m_heights;
    // 0: not laid out; 1: laid out; 2: laid out on a line of its own only
    // because the piece before was not, to be placed again when it is.
    mutable std::vector<char> m_laidOut;
    // For each laid out block, the seam it was laid out after and its lift.
    struct Placed {
        Seam offered;
        int lift = 0;
    };
    mutable std::vector<Placed> m_placed;
    mutable qint64 m_linesLaidOut = 0;
    // Each height found since the last takeShiftAbove(): the paragraph's
    // top, and how much taller it was than estimated.
    mutable std::vector<std::pair<qreal, qreal>> m_shifts;
    mutable bool m_announcing = false;
    mutable QHash<QString, FontLine> m_fontLines;
    mutable QHash<int, FontLine> m_formatLines;
    qreal m_width = -1;
    int m_cursorWidth = 1;
};

} // namespace vantle
