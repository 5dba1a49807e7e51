#pragma once

#include "InlineMarkdown.h"

#include <QPoint>
#include <QTextEdit>
#include <QUrl>

#include <functional>

class QTextCursor;

namespace vantle {

class LazyTextLayout;

// The agent's reply: its inline markdown drawn with bold, italic, struck,
// code and link styles, as runs of plain text (nothing the agent writes is
// read as HTML); or, for a thought, its plain text in the thought's look.
// Selectable, wrapping, as tall as its text. A text that grows (a streamed
// reply) is read only where it grows: what is settled stays in the document
// untouched. A long text is put in the document a few slices per turn of the
// event loop, so that no burst holds the window, and only its lines that
// show are laid out (LazyTextLayout); a long paragraph is kept in pieces
// (ParagraphPieces), so that one that grows without a line break is laid out
// again only at its end. A click on a link opens it in the browser when it
// is a web address. A screen reader reads the view by the start of its text.
class AgentTextView : public QTextEdit {
    Q_OBJECT
public:
    enum class Style { reply, thought };
    using LinkOpener = std::function<void(const QUrl&)>;

    explicit AgentTextView(QWidget* parent = nullptr, Style style = Style::reply);

    // Texts are put in the document in slices of this many characters, for
    // at most kTurnBudgetMs in one turn of the event loop (all views together).
    static constexpr qsizetype kSliceLength = 1000;
    static constexpr int kTurnBudgetMs = 6;
    // The accessible name: the text's start, cut after this many characters.
    static constexpr qsizetype kNameLength = 160;

    // Redraws only what changed: a text that continues the shown one adds
    // its new part; any other text is drawn anew.
    void setMarkdown(const QString& text);
    const QString& markdown() const { return m_markdown; }
    // Whether all of markdown() is drawn (a long text takes some turns; a
    // hidden view draws once shown).
    bool isDrawn() const { return m_drawn == m_markdown.size(); }

    // The layout of the document: what is laid out, and how much.
    LazyTextLayout* textLayout() const { return m_layout; }
    // How far the text at `y` (in this view) moved down since last asked, as
    // lines above it were laid out only when they came into view.
    int takeShiftAbove(int y);

    // The view in which a drag that selects text is under way, if any.
    static const AgentTextView* selecting();

    // Only http and https links open: no file, script or other scheme.
    static bool opensLink(const QUrl& url);
    // How links are opened (the desktop's browser unless replaced); returns
    // the opener it replaces.
    static LinkOpener setLinkOpener(LinkOpener opener);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A copy leaves out where a long paragraph was cut into pieces.
    QMimeData* createMimeDataFromSelection() const override;

private:
    // Everything again (a new text, another appearance).
    void render();
    // Draws the next slice of the text, and asks for the next turn when more is left.
    void drawSlice();
    // Replaces the unsettled end of the document by the text from
    // m_settled up to `end`.
    void renderUpTo(qsizetype end);
    // `from`: what the text before `text` leaves for reading it.
    void insert(QTextCursor& cursor, QStringView text, const InlineMarkdown::Resume& from);
    void openLink(const QString& href);
    // The link under `point` (in the viewport), or "".
    QString linkAt(const QPoint& point) const;
    void fitHeight();
    void refreshAccessibleName();

    const Style m_style;
    LazyTextLayout* m_layout = nullptr;
    QString m_markdown;
    // How much of m_markdown is drawn for good, and where in the document
    // the drawing of the rest begins.
    qsizetype m_settled = 0;
    // What the settled text leaves for reading on (an open code fence, the
    // character before).
    InlineMarkdown::Resume m_settledResume;
    int m_liveStart = 0;
    // How much of m_markdown is in the document (settled or not).
    qsizetype m_drawn = 0;
    bool m_slicePending = false;
    QString m_pressedLink;
    QPoint m_pressedAt;
    bool m_fitting = false;
};

} // namespace vantle
