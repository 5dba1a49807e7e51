/*
 * Builds a button whose content is a row of icon, spinner, caption and badge, and keeps it in step
 * with the board store. The store's signals lead to refresh(), which computes a new
 * ScanButtonModel and pushes it into the widgets. A click leads to act(), which reads the action
 * from that stored model instead of asking the store again, so the click follows what the button
 * last showed. The store is held by reference and must outlive the button.
 */
#include "ScanMeetingsButton.h"

#include "store/BoardStore.h"
#include "ui/components/AccessibilityHidden.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/RainbowRing.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/components/VantleSpinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace vantle {

namespace {

// The Inbox count on a faint capsule.
class Badge : public QLabel {
public:
    explicit Badge(QWidget* parent) : QLabel(parent) {
        setFont(Theme::label11Semibold());
        setTextFormat(Qt::PlainText);
        setContentsMargins(4, 4, 4, 4);
        setAlignment(Qt::AlignCenter);
    }

protected:
    // Replaces QLabel's own painting, so the colours are resolved at each paint and follow the
    // appearance.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = Theme::onAccent().resolved();
        fill.setAlphaF(0.2f);
        painter.setBrush(fill);
        // Half the height rounds the ends fully: a badge 20 high gets a radius of 10.
        const qreal radius = height() / 2.0;
        painter.drawPath(ContinuousShape::roundedRect(QRectF(rect()), radius));
        painter.setPen(Theme::onAccent().resolved());
        painter.drawText(contentsRect(), Qt::AlignCenter, text());
    }
};

// The caption, drawn in the button style's label colour as the appearance
// stands when it paints (a palette set once does not follow the appearance).
class Caption : public QLabel {
public:
    Caption(ThemeColor ink, QWidget* parent) : QLabel(parent), m_ink(std::move(ink)) { setTextFormat(Qt::PlainText); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(m_ink.resolved());
        painter.drawText(contentsRect(), int(alignment()), text());
    }

private:
    ThemeColor m_ink;
};

} // namespace

ScanMeetingsButton::ScanMeetingsButton(BoardStore& store, std::function<void()> onConnectGranola, QWidget* parent)
    : InteractiveButton(ButtonStyle::primary(ThemedButtonSize::regular), parent), m_store(store),
      m_onConnectGranola(std::move(onConnectGranola)) {
    m_label = new QWidget;
    auto* row = new QHBoxLayout(m_label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_icon = new QLabel(m_label);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    // Icon and spinner both stay in the row; refresh() shows one of them at a time.
    m_spinner = new VantleSpinner(12, Theme::onAccent(), m_label);
    AccessibilityHidden::apply(m_spinner);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_caption = new Caption(buttonStyle().labelColor().value_or(Theme::onAccent()), m_label);
    m_caption->setFont(buttonStyle().labelFont().value_or(Fonts::system(13, QFont::DemiBold)));
    row->addWidget(m_caption, 0, Qt::AlignVCenter);
    m_badge = new Badge(m_label);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    setContentWidget(m_label);
    m_ring = new RainbowRing(this, RainbowRing::Shape::roundedRect, 1.5, 6);
    m_ring->hide();

    connect(this, &QAbstractButton::clicked, this, &ScanMeetingsButton::act);
    // The four store signals share one slot. refresh() reads all its inputs anew, so the order in
    // which the signals arrive does not matter.
    connect(&store, &BoardStore::isScanningGranolaChanged, this, &ScanMeetingsButton::refresh);
    connect(&store, &BoardStore::granolaConnectedChanged, this, &ScanMeetingsButton::refresh);
    connect(&store, &BoardStore::cardsByColumnChanged, this, &ScanMeetingsButton::refresh);
    connect(&store, &BoardStore::columnsChanged, this, &ScanMeetingsButton::refresh);
    // Fills the widgets for the first time. It must come after they are all created, since
    // refresh() uses them without null checks.
    refresh();
}

void ScanMeetingsButton::refresh() {
    m_model = ScanButtonModel::of(m_store.isScanningGranola(), m_store.granolaConnected(), m_store.inboxCardCount());
    const bool spinning = m_model.icon == ScanButtonModel::Icon::spinner;
    m_spinner->setVisible(spinning);
    m_icon->setVisible(!spinning);
    if (!spinning) {
        // The pixmap has its colour and pixel ratio baked in, so it is rendered anew at each
        // refresh that shows the icon.
        const QColor ink = buttonStyle().labelColor().value_or(Theme::onAccent()).resolved();
        m_icon->setPixmap(Symbols::pixmap(QStringLiteral("sparkles"), 12, QFont::DemiBold, ink, devicePixelRatioF()));
    }
    m_caption->setText(m_model.caption);
    m_ring->setVisible(m_model.ring);
    m_badge->setVisible(m_model.badge.has_value());
    if (m_model.badge)
        m_badge->setText(QString::number(*m_model.badge));
    setToolTip(m_model.tooltip);
    setAccessibleName(m_model.caption);
    setEnabled(m_model.enabled);
    // New texts and hidden parts change the row's width: the content is resized first, then the
    // surrounding layout is told to ask for the size again.
    m_label->adjustSize();
    updateGeometry();
    update();
}

void ScanMeetingsButton::act() {
    switch (m_model.action) {
    case ScanButtonModel::Action::connect:
        // Calling an empty std::function throws, so a missing callback makes the click do nothing.
        if (m_onConnectGranola)
            m_onConnectGranola();
        break;
    case ScanButtonModel::Action::scan:
        // The store reports progress through isScanningGranola; the task is not kept.
        m_store.scanGranola();
        break;
    case ScanButtonModel::Action::none:
        break;
    }
}

} // namespace vantle
