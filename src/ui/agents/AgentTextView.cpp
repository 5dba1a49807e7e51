#include "AgentTextView.h"

#include "InlineMarkdown.h"
#include "LazyTextLayout.h"
#include "ParagraphPieces.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/components/PlainToolTip.h"
#include "ui/components/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>

#include <cmath>

namespace vantle {

namespace {

// The time this turn of the event loop has spent laying out texts: every
// view shares it, so that many views drawing at once (a transcript opening)
// hold the turn no longer than one.
class TurnBudget {
public:
    static void open() {
        if (s_open)
            return;
        s_open = true;
        s_clock.start();
        QTimer::singleShot(0, qApp, [] { s_open = false; });
    }
    static bool spent() { return s_open && s_clock.elapsed() >= AgentTextView::kTurnBudgetMs; }

private:
    static inline bool s_open = false;
    static inline QElapsedTimer s_clock;
};

QPointer<const AgentTextView>& selectingView() {
    static QPointer<const AgentTextView> view;
    return view;
}

AgentTextView::LinkOpener& linkOpener() {
    static AgentTextView::LinkOpener opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return opener;
}

} // namespace

AgentTextView::AgentTextView(QWidget* parent, Style style) : QTextEdit(parent), m_style(style) {
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(style == Style::reply ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                  : Qt::NoTextInteraction);
    // A paragraph of the transcript is read, not a Tab stop; a reply's text
    // is still chosen with the pointer and then copied by keys.
    setFocusPolicy(style == Style::reply ? Qt::ClickFocus : Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    // The pointer turns into a hand over a link.
    viewport()->setMouseTracking(style == Style::reply);
    setStyleSheet(QString());
    setAttribute(Qt::WA_TranslucentBackground);
    document()->setDocumentMargin(0);
    // Laid out where it shows: a megabyte of reply shows its end at once.
    m_layout = new LazyTextLayout(document());
    document()->setDocumentLayout(m_layout);
    QFont font = Fonts::system(style == Style::reply ? 14 : 13);
    font.setItalic(style == Style::thought);
    setFont(font);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, &AgentTextView::render);
    // Long texts are laid out a piece at a time: the height follows each piece.
    connect(m_layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fitHeight(); });
}

void AgentTextView::setMarkdown(const QString& text) {
    if (text == m_markdown)
        return;
    const bool continues = text.size() > m_markdown.size() && text.startsWith(m_markdown);
    m_markdown = text;
    if (continues)
        drawSlice();
    else
        render();
}

void AgentTextView::render() {
    document()->clear();
    refreshAccessibleName();
    m_settled = 0;
    m_settledResume = {};
    m_liveStart = 0;
    m_drawn = 0;
    drawSlice();
}

void AgentTextView::drawSlice() {
    // Laid out at its width only: a text drawn before the view is shown at
    // its place would be laid out twice.
    if (isDrawn() || !isVisible())
        return;
    TurnBudget::open();
    while (!isDrawn() && !TurnBudget::spent()) {
        // A slice ends at a line's end where one is near, so that it settles.
        qsizetype end = std::min(m_markdown.size(), m_drawn + kSliceLength);
        if (end < m_markdown.size()) {
            // Looked for only that near: a megabyte without a line break is
            // not read to its end for each slice.
            const QStringView near = QStringView(m_markdown).sliced(end).first(
                std::min(m_markdown.size() - end, kSliceLength / 4));
            const qsizetype lineEnd = near.indexOf(QLatin1Char('\n'));
            if (lineEnd >= 0)
                end += lineEnd + 1;
        }
        renderUpTo(end);
    }
    if (isDrawn() || m_slicePending)
        return;
    m_slicePending = true;
    QTimer::singleShot(0, this, [this] {
        m_slicePending = false;
        drawSlice();
    });
}

void AgentTextView::renderUpTo(qsizetype end) {
    // The end is drawn again: a selection reaching into it is put back
    // where it was, not shrunk to what stays.
    const QTextCursor selection = textCursor();
    const int anchor = selection.anchor();
    const int position = selection.position();
    const bool keep = selection.hasSelection() && std::max(anchor, position) > m_liveStart;
    QTextCursor cursor(document());
    // One change of the document: its layout runs once, over the end only.
    cursor.beginEditBlock();
    cursor.setPosition(m_liveStart);
    // Set, not moved there: a move lays out the block it ends in.
    cursor.setPosition(document()->characterCount() - 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Line breaks at the very end wait for the text that follows them: a
    // reply that ends a paragraph before a tool call shows no blank lines.
    qsizetype shownEnd = end;
    if (end == m_markdown.size()) {
        while (shownEnd > m_settled && (m_markdown[shownEnd - 1] == u'\n' || m_markdown[shownEnd - 1] == u'\r'))
            --shownEnd;
    }
    const QStringView tail = QStringView(m_markdown).sliced(m_settled, shownEnd - m_settled);
    // A thought is plain text: all of it is settled as it comes.
    InlineMarkdown::Resume resume = m_settledResume;
    const qsizetype settled =
        m_style == Style::reply ? InlineMarkdown::settledLength(tail, m_settledResume, &resume) : tail.size();
    insert(cursor, tail.first(settled), m_settledResume);
    m_settled += settled;
    m_settledResume = resume;
    m_liveStart = cursor.position();
    insert(cursor, tail.sliced(settled), m_settledResume);
    cursor.endEditBlock();
    m_drawn = end;
    if (m_liveStart <= kNameLength || accessibleName().size() < kNameLength)
        refreshAccessibleName();
    if (keep) {
        const int last = document()->characterCount() - 1;
        QTextCursor restored(document());
        restored.setPosition(std::min(anchor, last));
        restored.setPosition(std::min(position, last), QTextCursor::KeepAnchor);
        setTextCursor(restored);
    }
    fitHeight();
}

void AgentTextView::insert(QTextCursor& cursor, QStringView text, const InlineMarkdown::Resume& from) {
    if (text.isEmpty())
        return;
    const ColorScheme scheme = Appearance::shared().scheme();
    QTextCharFormat base;
    base.setFont(font());
    base.setForeground((m_style == Style::reply ? Theme::textPrimary() : Theme::textTertiary()).resolved(scheme));
    if (m_style == Style::thought) {
        ParagraphPieces::insert(cursor, text, base);
        return;
    }
    for (const InlineMarkdown::Run& run : InlineMarkdown::parse(text, from)) {
        QTextCharFormat format = base;
        QFont font = run.code ? Fonts::monospaced(13) : Fonts::system(14);
        if (run.strong)
            font.setWeight(QFont::Bold);
        font.setItalic(run.emphasis);
        font.setStrikeOut(run.strikethrough);
        if (!run.link.isEmpty()) {
            font.setUnderline(true);
            format.setForeground(Theme::accentText().resolved(scheme));
            format.setToolTip(plainToolTip(run.link));
            format.setAnchor(true);
            format.setAnchorHref(run.link);
        }
        if (run.code)
            format.setBackground(Theme::washStrong().resolved(scheme));
        format.setFont(font);
        // The characters go in as they are: no markup is read.
        ParagraphPieces::insert(cursor, run.text, format);
    }
}

void AgentTextView::refreshAccessibleName() {
    // A megabyte of reply is no name: its start is, as it shows.
    QString start;
    for (QTextBlock block = document()->begin(); block.isValid() && start.size() <= kNameLength;
         block = block.next()) {
        if (block.blockNumber() > 0 && !ParagraphPieces::continues(block))
            start += QLatin1Char(' ');
        start += block.text();
    }
    start = start.simplified();
    if (start.size() > kNameLength)
        start = start.first(kNameLength).trimmed() + QChar(0x2026);
    if (start != accessibleName())
        setAccessibleName(start);
}

QMimeData* AgentTextView::createMimeDataFromSelection() const { return ParagraphPieces::mimeData(textCursor()); }

int AgentTextView::takeShiftAbove(int y) { return qRound(m_layout->takeShiftAbove(y)); }

QString AgentTextView::linkAt(const QPoint& point) const {
    const QTextCharFormat format = m_layout->charFormatAt(QPointF(point));
    return format.isAnchor() ? format.anchorHref() : QString();
}

bool AgentTextView::opensLink(const QUrl& url) {
    return url.isValid() && InlineMarkdown::isWebAddress(url.toString(QUrl::FullyEncoded));
}

AgentTextView::LinkOpener AgentTextView::setLinkOpener(LinkOpener opener) {
    return std::exchange(linkOpener(), std::move(opener));
}

void AgentTextView::openLink(const QString& href) {
    const QUrl url(href, QUrl::StrictMode);
    if (opensLink(url) && linkOpener())
        linkOpener()(url);
}

void AgentTextView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    m_pressedLink = event->button() == Qt::LeftButton ? linkAt(at) : QString();
    m_pressedAt = at;
    if (event->button() == Qt::LeftButton)
        selectingView() = this;
    QTextEdit::mousePressEvent(event);
}

void AgentTextView::mouseMoveEvent(QMouseEvent* event) {
    QTextEdit::mouseMoveEvent(event);
    viewport()->setCursor(linkAt(event->position().toPoint()).isEmpty() ? Qt::IBeamCursor
                                                                        : Qt::PointingHandCursor);
}

const AgentTextView* AgentTextView::selecting() { return selectingView(); }

void AgentTextView::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && selectingView() == this)
        selectingView() = nullptr;
    const QString link = std::exchange(m_pressedLink, QString());
    const QPoint at = event->position().toPoint();
    // A drag that selects text is no click.
    if (link.isEmpty() || event->button() != Qt::LeftButton ||
        (at - m_pressedAt).manhattanLength() >= QApplication::startDragDistance() || linkAt(at) != link)
        return;
    openLink(link);
}

void AgentTextView::keyPressEvent(QKeyEvent* event) {
    // Return on a link the keyboard's caret stands in opens it too.
    const QTextCursor caret = textCursor();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !caret.hasSelection() &&
        caret.charFormat().isAnchor()) {
        openLink(caret.charFormat().anchorHref());
        return;
    }
    QTextEdit::keyPressEvent(event);
}

QSize AgentTextView::sizeHint() const {
    return {QTextEdit::sizeHint().width(), int(std::ceil(document()->size().height()))};
}

QSize AgentTextView::minimumSizeHint() const { return {0, int(std::ceil(document()->size().height()))}; }

void AgentTextView::showEvent(QShowEvent* event) {
    QTextEdit::showEvent(event);
    fitHeight();
    drawSlice();
}

void AgentTextView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    fitHeight();
}

void AgentTextView::fitHeight() {
    if (m_fitting)
        return;
    QScopedValueRollback<bool> fitting(m_fitting, true);
    // A new width lays the whole text out again: only when it changed.
    const qreal width = viewport()->width() > 0 ? viewport()->width() : -1;
    if (document()->textWidth() != width)
        document()->setTextWidth(width);
    const int height = std::max(1, int(std::ceil(document()->size().height())));
    if (height != this->height()) {
        setFixedHeight(height);
        updateGeometry();
    }
}

} // namespace vantle
