#include "ToolCallBlock.h"

#include "RunPanelModel.h"
#include "ThemedLabel.h"
#include "ui/components/AccessibleRole.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vantle {

namespace {

constexpr int kPadX = 8;
constexpr int kPadY = 4;
constexpr int kSpacing = 4;
constexpr int kSymbolGap = 8;
constexpr int kDetailLines = 2;
constexpr qreal kSymbolPoints = 12;
constexpr qreal kRadius = 6;

const QFont& titleFont() {
    static const QFont font = Fonts::system(13, QFont::Medium);
    return font;
}

const QFont& detailFont() {
    static const QFont font = Fonts::monospaced(11);
    return font;
}

int symbolSide() {
    static const int side = int(Symbols::boxSize(kSymbolPoints));
    return side;
}

} // namespace

ToolCallBlock::ToolCallBlock(QWidget* parent) : QWidget(parent) {
    AccessibleRole::set(this, QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

ToolCallBlock::~ToolCallBlock() {
    dropPicture();
}

void ToolCallBlock::dropPicture() {
    QPixmapCache::remove(m_picture);
    m_picture = {};
}

void ToolCallBlock::setCall(const QString& status, const QString& title,
                            const std::optional<QString>& detail) {
    const QString symbol = RunPanelModel::toolStatusSymbol(status);
    const ThemeColor color = RunPanelModel::toolStatusColor(status);
    const bool wordsChanged = title != m_title || detail != m_detail;
    if (symbol != m_symbol || !(color == m_symbolColor)) {
        m_symbol = symbol;
        m_symbolColor = color;
        // The symbol is drawn over the picture of the words: only its
        // square is shown again, and the picture stays.
        update(symbolRect());
    }
    if (!wordsChanged)
        return;
    m_title = title;
    m_detail = detail;
    dropPicture();
    m_detailDocument.reset();
    m_detailWidth = -1;
    m_detailSizes.clear();
    m_sizeHint.reset();
    m_titleWidth = -1;
    // The preview takes the keys as a selectable label would.
    setFocusPolicy(m_detail && !m_detailLabel ? Qt::StrongFocus : Qt::NoFocus);
    if (m_detailLabel) {
        m_detailLabel->setFullText(m_detail.value_or(QString()));
        m_detailLabel->setVisible(m_detail.has_value());
        m_detailLabel->setGeometry(detailRect());
    }
    updateAccessibility();
    updateGeometry();
    update();
}

int ToolCallBlock::lineHeight() const {
    static const int height = std::max(symbolSide(), QFontMetrics(titleFont()).height());
    return height;
}

namespace {

// The preview cut to two lines at `width`, laid out as a label lays it out.
void layOut(QTextDocument& document, const QString& detail, int width) {
    document.setPlainText(width > 0 ? elidedToLines(detail, detailFont(), width, kDetailLines) : detail);
    document.setTextWidth(width);
}

std::unique_ptr<QTextDocument> makeDetailDocument() {
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(detailFont());
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document->setDefaultTextOption(option);
    document->setDocumentMargin(0);
    return document;
}

} // namespace

QTextDocument& ToolCallBlock::detailDocument(int width) const {
    if (!m_detailDocument) {
        m_detailDocument = makeDetailDocument();
        m_detailWidth = -2;
    }
    if (m_detailWidth != width) {
        m_detailWidth = width;
        layOut(*m_detailDocument, m_detail.value_or(QString()), width);
    }
    return *m_detailDocument;
}

ToolCallBlock::DetailSize ToolCallBlock::detailSize(int width, bool drawn) const {
    for (const auto& [at, size] : m_detailSizes) {
        if (at == width)
            return size;
    }
    // A width that is measured but not drawn is laid out apart, so that the
    // block's own document stays at the width it draws; in a new document,
    // which costs less than clearing a used one.
    std::unique_ptr<QTextDocument> apart;
    QTextDocument* document = nullptr;
    if (drawn) {
        document = &detailDocument(width);
    } else {
        apart = makeDetailDocument();
        document = apart.get();
        layOut(*document, *m_detail, width);
    }
    const DetailSize size{int(std::ceil(document->idealWidth())), int(std::ceil(document->size().height()))};
    // A few widths are asked for over and over; a resizing window asks for
    // new ones.
    if (m_detailSizes.size() >= 8)
        m_detailSizes.clear();
    m_detailSizes.append({width, size});
    return size;
}

QSize ToolCallBlock::sizeHint() const {
    if (m_sizeHint)
        return *m_sizeHint;
    m_titleAdvance = QFontMetrics(titleFont()).horizontalAdvance(m_title.section(QLatin1Char('\n'), 0, 0));
    int width = symbolSide() + kSymbolGap + m_titleAdvance + 2;
    int height = lineHeight();
    if (m_detail) {
        // A wrapping label asks for the room of its text at about 80
        // characters, or a quarter of that when it is short.
        const int room = QFontMetrics(detailFont()).averageCharWidth() * 80;
        DetailSize laid = detailSize(room, false);
        const int line = QFontMetrics(detailFont()).lineSpacing();
        for (int narrower : {room / 2, room / 4}) {
            const int limit = narrower == room / 2 ? 4 : 2;
            if (laid.height < limit * line && laid.idealWidth > narrower)
                laid = detailSize(narrower, false);
        }
        width = std::max(width, laid.idealWidth);
        height += kSpacing + laid.height;
    }
    m_sizeHint = QSize(width + 2 * kPadX, height + 2 * kPadY);
    return *m_sizeHint;
}

QSize ToolCallBlock::minimumSizeHint() const {
    // Its title and a line of the preview: the height at a width comes from
    // heightForWidth. Measured at a width of one, each new row laid its
    // preview out once more.
    const int detail = m_detail ? kSpacing + QFontMetrics(detailFont()).lineSpacing() : 0;
    return {2 * kPadX + symbolSide() + kSymbolGap, lineHeight() + detail + 2 * kPadY};
}

int ToolCallBlock::heightForWidth(int width) const {
    int height = lineHeight();
    if (m_detail) {
        // The width the block is placed at is the one it draws at: measured
        // there, the preview is laid out once for both.
        const int detailWidth = std::max(1, width - 2 * kPadX);
        height += kSpacing + detailSize(detailWidth, width > 0).height;
    }
    return height + 2 * kPadY;
}

QRect ToolCallBlock::detailRect() const {
    const int top = kPadY + lineHeight() + kSpacing;
    return {kPadX, top, std::max(0, width() - 2 * kPadX), std::max(0, height() - kPadY - top)};
}

QRect ToolCallBlock::symbolRect() const {
    return {kPadX, kPadY + (lineHeight() - symbolSide()) / 2, symbolSide(), symbolSide()};
}

void ToolCallBlock::paintEvent(QPaintEvent*) {
    const qreal scale = devicePixelRatioF();
    // The colours as the appearance resolves them now.
    const std::array<QRgb, 4> inks{Theme::surface().resolved().rgba(), Theme::washStrong().resolved().rgba(),
                                   Theme::textSecondary().resolved().rgba(), Theme::textTertiary().resolved().rgba()};
    QPixmap picture;
    if (m_pictureSize != size() || m_pictureScale != scale || m_pictureInks != inks ||
        !QPixmapCache::find(m_picture, &picture)) {
        picture = QPixmap(size() * scale);
        picture.setDevicePixelRatio(scale);
        // On the transcript's surface, as shown: words drawn on a clear
        // picture would be smoothed differently from the label's.
        picture.fill(Theme::surface().resolved());
        QPainter painter(&picture);
        draw(painter);
        painter.end();
        dropPicture();
        m_picture = QPixmapCache::insert(picture);
        m_pictureSize = size();
        m_pictureScale = scale;
        m_pictureInks = inks;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
    // The status changes as the call runs; the words mostly stay.
    Symbols::paint(painter, symbolRect(), m_symbol, kSymbolPoints, QFont::Normal, m_symbolColor.resolved());
}

void ToolCallBlock::draw(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_shapeSize != size()) {
        m_shapeSize = size();
        m_shape = ContinuousShape::roundedRect(QRectF(rect()), kRadius);
    }
    painter.fillPath(m_shape, Theme::washStrong().resolved());

    const int line = lineHeight();
    const int side = symbolSide();
    const QRect title(kPadX + side + kSymbolGap, kPadY, std::max(0, width() - 2 * kPadX - side - kSymbolGap),
                      line);
    if (m_titleWidth != title.width()) {
        m_titleWidth = title.width();
        // A title the hint measured narrower than its room is shown whole:
        // cutting it would lay it out once more to find that.
        sizeHint();
        const QString firstLine = m_title.section(QLatin1Char('\n'), 0, 0);
        const bool fits = m_titleAdvance < title.width() && !m_title.contains(QChar(0x9c));
        m_titleText.setText(!fits                               ? elidedToLines(m_title, titleFont(), title.width(), 1)
                            : firstLine.size() < m_title.size() ? firstLine + QStringLiteral("\u2026")
                                                                : firstLine);
        m_titleText.prepare(QTransform(), titleFont());
    }
    painter.setFont(titleFont());
    painter.setPen(Theme::textSecondary().resolved());
    const int textHeight = QFontMetrics(titleFont()).height();
    painter.drawStaticText(QPointF(title.x(), title.y() + (title.height() - textHeight) / 2), m_titleText);

    // Once the person reached for the preview, its label draws it.
    if (!m_detail || m_detailLabel)
        return;
    const QRect detail = detailRect();
    QTextDocument& document = detailDocument(detail.width());
    painter.translate(detail.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, Theme::textTertiary().resolved());
    context.clip = QRectF(0, 0, detail.width(), detail.height());
    painter.setClipRect(context.clip);
    document.documentLayout()->draw(&painter, context);
}

void ToolCallBlock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_detailLabel)
        m_detailLabel->setGeometry(detailRect());
}

void ToolCallBlock::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // The pointer may go on to select the preview.
    makeDetailLabel();
}

void ToolCallBlock::mousePressEvent(QMouseEvent* event) {
    makeDetailLabel();
    m_forwarding = m_detailLabel && m_detailLabel->geometry().contains(event->position().toPoint());
    forward(event);
}

void ToolCallBlock::mouseMoveEvent(QMouseEvent* event) {
    forward(event);
}

void ToolCallBlock::mouseReleaseEvent(QMouseEvent* event) {
    forward(event);
    m_forwarding = false;
}

void ToolCallBlock::forward(QMouseEvent* event) {
    if (!m_forwarding || !m_detailLabel) {
        event->ignore();
        return;
    }
    const QPointF at = m_detailLabel->mapFrom(this, event->position());
    QMouseEvent moved(event->type(), at, m_detailLabel->mapToGlobal(at), event->button(), event->buttons(),
                      event->modifiers(), event->pointingDevice());
    QCoreApplication::sendEvent(m_detailLabel, &moved);
    event->setAccepted(moved.isAccepted());
}

void ToolCallBlock::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    makeDetailLabel();
    if (m_detailLabel)
        m_detailLabel->setFocus(event->reason());
}

void ToolCallBlock::makeDetailLabel() {
    if (m_detailLabel || !m_detail)
        return;
    // From now on the label draws the preview.
    dropPicture();
    m_detailLabel = new ThemedLabel(QString(), detailFont(), Theme::textTertiary(), this);
    m_detailLabel->setMaximumLines(kDetailLines);
    m_detailLabel->setSelectable(true);
    m_detailLabel->setGeometry(detailRect());
    m_detailLabel->setFullText(*m_detail);
    // The label takes this block's place in the order of the keys (an order
    // is kept only between widgets that take focus).
    setFocusPolicy(Qt::StrongFocus);
    QWidget::setTabOrder(this, m_detailLabel);
    setFocusPolicy(Qt::NoFocus);
    m_detailLabel->show();
    update(detailRect());
}

void ToolCallBlock::updateAccessibility() {
    setAccessibleName(m_title);
    setAccessibleDescription(m_detail.value_or(QString()));
}

} // namespace vantle
