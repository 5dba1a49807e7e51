/*
 * Builds one clickable tile per tool and keeps its badge, hint and accessible name in step with
 * freshly checked statuses. Showing the row or passing a new token first refreshes the tiles and
 * then reports readiness through the host's callback. Clicks go to the host's other callback with
 * the tool's definition. The row itself paints the halos, which therefore lie beneath the tiles,
 * its child widgets.
 */
#include "HarnessTilesView.h"

#include "StatusBadge.h"
#include "SymbolView.h"
#include "ThemedLabel.h"

#include "ui/components/Fonts.h"
#include "ui/components/GlowCardModifier.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vantle {

// One tool: symbol, name, status badge and hint; the whole tile is the button.
class HarnessTile : public InteractiveButton {
public:
    // Badge and hint stay empty until setStatus() is called; the row does that for its tiles at
    // the end of its own constructor.
    HarnessTile(const HarnessDefinition& harness, QWidget* parent)
        : InteractiveButton(ButtonStyle::interactivePlain(), parent), m_harness(harness) {
        auto* content = new QWidget(this);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 24, 0, 24);
        layout->setSpacing(12);
        m_symbol = new SymbolView(harnessSymbol(harness), 40, QFont::Medium, Theme::textPrimary(), content);
        m_label = new ThemedLabel(harness.label, Fonts::system(14, QFont::DemiBold), Theme::textPrimary(), content);
        m_label->setAlignment(Qt::AlignCenter);
        m_badge = new StatusBadge(content);
        m_hint = new ThemedLabel(QString(), Fonts::system(11), Theme::textSecondary(), content);
        m_hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_hint->setWordWrap(true);
        m_hint->setFixedWidth(HarnessTilesView::kTileWidth);
        layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
        layout->addWidget(m_label);
        layout->addWidget(m_badge, 0, Qt::AlignHCenter);
        layout->addWidget(m_hint);
        content->setFixedWidth(HarnessTilesView::kTileWidth);
        setContentWidget(content);
        setFixedWidth(HarnessTilesView::kTileWidth);
        setAccessibleDescription(QStringLiteral("Opens setup details."));
    }

    void setStatus(const HarnessStatus& status) {
        m_status = status;
        const HarnessPresentation look = HarnessPresentation::of(status);
        m_badge->setBadge(look.badgeWord, look.badgeFill, look.badgeText);
        // The text must be set before the height is taken below, because heightForWidth() measures
        // the text the label holds at that moment.
        m_hint->setFullText(look.tileHint);
        // Grows downwards only: as many lines as the tile's width needs.
        m_hint->setFixedHeight(m_hint->heightForWidth(HarnessTilesView::kTileWidth));
        setAccessibleName(harnessTileAccessibleName(m_harness, status));
        setToolTip(look.tileHint);
        updateGeometry();
    }

    const HarnessDefinition& harness() const { return m_harness; }
    const HarnessStatus& status() const { return m_status; }

private:
    HarnessDefinition m_harness;
    HarnessStatus m_status;
    SymbolView* m_symbol;
    ThemedLabel* m_label;
    StatusBadge* m_badge;
    ThemedLabel* m_hint;
};

HarnessTilesView::HarnessTilesView(int refreshToken, std::function<void(bool)> onReadinessChange,
                                   std::function<void(const HarnessDefinition&)> onOpenDetail,
                                   QList<HarnessDefinition> harnesses, QWidget* parent)
    : QWidget(parent), m_refreshToken(refreshToken), m_onReadinessChange(std::move(onReadinessChange)),
      m_onOpenDetail(std::move(onOpenDetail)), m_harnesses(std::move(harnesses)),
      m_glow(std::make_unique<GlowCardModifier>(kGlowSpread)) {
    auto* row = new QHBoxLayout(this);
    // The row paints the halos outside the tiles but cannot paint beyond its own edges, so the
    // glow's margin is kept free all round.
    const int margin = m_glow->margin();
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(kSpacing);
    row->addStretch(1);
    for (const HarnessDefinition& harness : m_harnesses) {
        auto* tile = new HarnessTile(harness, this);
        tile->setObjectName(QStringLiteral("harnessTile-") + harness.id);
        // Ids must be unique within the list: the hash holds one tile per id, and refresh(),
        // tile() and the halo painting reach tiles only through it.
        m_tiles.insert(harness.id, tile);
        row->addWidget(tile, 0, Qt::AlignVCenter);
        // The definition is captured by value, so the click handler does not depend on the loop's
        // reference.
        connect(tile, &QAbstractButton::clicked, this, [this, harness] {
            if (m_onOpenDetail)
                m_onOpenDetail(harness);
        });
    }
    row->addStretch(1);
    // Fills in the statuses without a report, so the host's callback does not run during
    // construction.
    refresh();
}

HarnessTilesView::~HarnessTilesView() = default;

void HarnessTilesView::setRefreshToken(int token) {
    if (token == m_refreshToken)
        return;
    // Stored before the report, so a callback that sets the same token again returns early instead
    // of starting another round.
    m_refreshToken = token;
    refresh();
    reportReadiness();
}

void HarnessTilesView::refresh() {
    for (HarnessTile* tile : std::as_const(m_tiles))
        tile->setStatus(harnessStatus(tile->harness()));
}

QAbstractButton* HarnessTilesView::tile(const QString& id) const { return m_tiles.value(id); }

HarnessStatus HarnessTilesView::shownStatus(const QString& id) const {
    HarnessTile* tile = m_tiles.value(id);
    // An id without a tile reads as a missing CLI, so callers cannot tell the two apart here;
    // tile() returns null for such an id.
    return tile ? tile->status() : HarnessStatus::cliMissing();
}

// The answer comes from a new check and not from the statuses on the tiles, so it can differ from
// them if the machine changed in between. It walks m_harnesses because the hash has no fixed
// order.
void HarnessTilesView::reportReadiness() {
    // Checked afresh, in order, up to the first ready tool.
    const bool ready = anyHarnessReady(m_harnesses);
    if (m_onReadinessChange)
        m_onReadinessChange(ready);
}

void HarnessTilesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and cause neither a check nor a report.
    if (event->spontaneous())
        return;
    refresh();
    reportReadiness();
}

void HarnessTilesView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A tile's geometry is already in this widget's coordinates, so it needs no mapping before
    // painting.
    for (HarnessTile* tile : std::as_const(m_tiles))
        m_glow->paintHalo(painter, QRectF(tile->geometry()));
}

} // namespace vantle
