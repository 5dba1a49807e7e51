/*
 * Shows one linked file as a clickable row with a kind tile, two text lines and three buttons. The
 * row's copy of the file is what the tile, the buttons and the menu read when they are used, so
 * replacing it and refreshing is enough to change them all. Entering and leaving the row drive a
 * single progress value, from which both the painted fill and the buttons' opacity follow. The
 * actions themselves are left to LinkedFileActions.
 */
#include "LinkedFileRow.h"

#include "BoardIconButton.h"
#include "LinkedFileActions.h"

#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/LabelColor.h"
#include "ui/components/PlainToolTip.h"
#include "ui/components/PointerOnHover.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/effects/Animation.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vantle {

namespace {

// The 28-point tile with the file's kind mark.
class KindTile : public QWidget {
public:
    // Keeps a reference to the row, not a copy of the file, so an update() after the file changes
    // repaints the right mark.
    KindTile(const LinkedFileRow& row, QWidget* parent) : QWidget(parent), m_row(row) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half of the 1-point stroke, so that the line is not cut off at the tile's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = ContinuousShape::roundedRect(box, 4);
        painter.fillPath(shape, Theme::surfaceRaised().resolved());
        painter.strokePath(shape, QPen(Theme::wash().resolved(), 1));
        const auto mark = LinkedFileActions::kindMark(m_row.file().relativePath);
        if (!mark.symbol.isEmpty()) {
            const qreal side = Symbols::boxSize(12);
            // 14 is the middle of the 28-point tile; the symbol's box is centred on it.
            Symbols::paint(painter, QRectF(14 - side / 2, 14 - side / 2, side, side), mark.symbol, 12, QFont::Normal,
                           mark.color.resolved());
            return;
        }
        QFont font = Fonts::monospaced(9, QFont::Bold);
        painter.setFont(font);
        painter.setPen(mark.color.resolved());
        // Leaves a point free on either side, so a long extension is shortened to fit 26 points.
        const QString text = QFontMetrics(font).elidedText(mark.text, Qt::ElideRight, width() - 2);
        painter.drawText(rect(), Qt::AlignCenter, text);
    }

private:
    const LinkedFileRow& m_row;
};

} // namespace

LinkedFileRow::LinkedFileRow(BoardStore& store, const FileEntry& file, const QString& cardId,
                             std::function<void()> onOpenRequested, QWidget* parent)
    : QWidget(parent), m_store(store), m_file(file), m_cardId(cardId), m_onOpenRequested(std::move(onOpenRequested)) {
    setAttribute(Qt::WA_Hover);
    PointerOnHover::apply(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    m_tile = new KindTile(*this, this);
    layout->addWidget(m_tile);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Fonts::system(13, QFont::Medium));
    // With the Ignored policy the text's length has no say in the row's width: a long title cannot
    // push the buttons out, and eliding it again does not change the width it is elided to.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    colorLabel(m_title, Theme::textPrimary());
    m_folder = new QLabel(this);
    m_folder->setTextFormat(Qt::PlainText);
    m_folder->setFont(Fonts::system(11));
    colorLabel(m_folder, Theme::textTertiary());
    texts->addWidget(m_title);
    texts->addWidget(m_folder);
    layout->addLayout(texts, 1);

    m_buttons = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    // The buttons rest faded; in the primary colour they still stand out 3:1.
    auto makeButton = [this, buttons](const char* symbol, const char* label) {
        auto* button = new BoardIconButton(QString::fromUtf8(symbol), 11, QFont::Normal, Theme::textPrimary(),
                                           QSize(26, 26), m_buttons);
        button->setToolTip(QString::fromUtf8(label));
        button->setAccessibleName(QString::fromUtf8(label));
        // Tab reaches the buttons, while a click on one does not take the keyboard focus.
        button->setFocusPolicy(Qt::TabFocus);
        buttons->addWidget(button);
        return button;
    };
    m_open = makeButton("arrow.up.right", "Open in Files");
    m_reveal = makeButton("folder", "Show in File Manager");
    m_unlink = makeButton("xmark", "Unlink");
    // The handlers read m_file at the time of the click, so setFile() needs no new connections.
    connect(m_open, &QAbstractButton::clicked, this,
            [this] { LinkedFileActions::open(m_store, m_file, m_onOpenRequested); });
    connect(m_reveal, &QAbstractButton::clicked, this, [this] { LinkedFileActions::reveal(m_file); });
    connect(m_unlink, &QAbstractButton::clicked, this,
            [this] { LinkedFileActions::unlink(m_store, m_cardId, m_file); });
    auto* fade = new QGraphicsOpacityEffect(m_buttons);
    fade->setOpacity(0.7);
    // The widget takes ownership of the effect. The hover animation casts it back to
    // QGraphicsOpacityEffect, so another kind of effect must not be set here.
    m_buttons->setGraphicsEffect(fade);
    layout->addWidget(m_buttons);

    auto* reveal = new QAction(QStringLiteral("Open in File Manager"), this);
    connect(reveal, &QAction::triggered, this, [this] { LinkedFileActions::reveal(m_file); });
    auto* copy = new QAction(QStringLiteral("Copy path"), this);
    connect(copy, &QAction::triggered, this, [this] { LinkedFileActions::copyPath(m_file); });
    // The row owns the actions and each context menu only borrows them, so they outlast the menus.
    m_actions = {reveal, copy};
    connect(&m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Halfway, at 0.5, the buttons are at 0.7 + 0.15 = 0.85 opacity and the fill, repainted by
        // update(), at 0.2 + 0.15 = 0.35.
        m_hoverProgress = value.toReal();
        static_cast<QGraphicsOpacityEffect*>(m_buttons->graphicsEffect())->setOpacity(0.7 + 0.3 * m_hoverProgress);
        update();
    });
    refresh();
}

void LinkedFileRow::setFile(const FileEntry& file) {
    m_file = file;
    refresh();
}

// Brings the widgets in line with m_file. The title is always cut from the full text in m_file,
// never from the label, so it grows back when the row widens; the tooltip and the accessible name
// keep it whole.
void LinkedFileRow::refresh() {
    // The floor of 40 keeps a narrow label from eliding the title away to nothing.
    m_title->setText(m_title->fontMetrics().elidedText(m_file.title, Qt::ElideRight, std::max(40, m_title->width())));
    m_title->setToolTip(plainToolTip(m_file.title));
    const QString folder = LinkedFileActions::folderLine(m_file.relativePath);
    m_folder->setText(folder);
    // A file at the top of its registered folder has no folder line, and the title then has the
    // height to itself.
    m_folder->setVisible(!folder.isEmpty());
    setAccessibleName(m_file.title);
    m_tile->update();
}

void LinkedFileRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The elided title depends on the label's width, so a new size needs a new text.
    refresh();
}

void LinkedFileRow::setHovering(bool hovering) {
    // A repeated state would only restart the animation.
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    // Fill and buttons change together; reduce motion makes it instant.
    m_hoverAnimation.stop();
    Animation::easeInOut(0.15).motionAdapted().applyTo(m_hoverAnimation);
    // Starts from where the look is now: if the pointer leaves at 0.4, it runs from 0.4 to 0
    // without a jump to 1.
    m_hoverAnimation.setStartValue(m_hoverProgress);
    m_hoverAnimation.setEndValue(hovering ? 1.0 : 0.0);
    m_hoverAnimation.start();
}

void LinkedFileRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    const QPainterPath shape = ContinuousShape::roundedRect(box, 6);
    painter.fillPath(shape, Theme::wash().withOpacity(0.2 + 0.3 * m_hoverProgress).resolved());
    painter.strokePath(shape, QPen(Theme::wash().resolved(), 0.5));
}

void LinkedFileRow::mouseReleaseEvent(QMouseEvent* event) {
    // Opens on release, and only inside the row, so dragging off before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        LinkedFileActions::open(m_store, m_file, m_onOpenRequested);
}

void LinkedFileRow::enterEvent(QEnterEvent*) { setHovering(true); }

void LinkedFileRow::leaveEvent(QEvent*) { setHovering(false); }

void LinkedFileRow::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu has to live on the heap and delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(m_actions);
    menu->popup(event->globalPos());
}

} // namespace vantle
