#include "TagFilterControls.h"

#include "ui/components/AccessibilityHidden.h"
#include "ui/components/Fonts.h"
#include "ui/components/HexColorCache.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vantle {

// ---- TagFilterButton ----

TagFilterButton::TagFilterButton(QWidget* parent) : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
    setAccessibleName(accessibleNameFor(0));
}

QString TagFilterButton::accessibleNameFor(int count) {
    return count == 0 ? QStringLiteral("Filter files by tag")
                      : QStringLiteral("Filter files by tag, %1 active").arg(count);
}

void TagFilterButton::setCount(int count) {
    if (count == m_count)
        return;
    m_count = count;
    setAccessibleName(accessibleNameFor(count));
    update();
}

void TagFilterButton::paintContent(QPainter& painter, const QRectF& rect) {
    const QRectF symbol(rect.left(), rect.center().y() - 12, 24, 24);
    const QColor color = m_count == 0 ? Theme::textSecondary().resolved() : Theme::accentLimeDeep().resolved();
    Symbols::paint(painter, symbol, QStringLiteral("tag.fill"), 12, QFont::Medium, color);
    if (!showsBadge())
        return;
    const QFont font = Fonts::system(11, QFont::Bold);
    const QString text = QString::number(m_count);
    const qreal width = std::max<qreal>(12, QFontMetricsF(font).horizontalAdvance(text) + 6);
    const QRectF badge(symbol.right() - width / 2 + 3 - 4, symbol.top() - 2 + 2, width, 12);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(badge, 6, 6);
    painter.fillPath(capsule, Theme::accentLimeDeep().resolved());
    painter.setFont(font);
    painter.setPen(Theme::onAccent().resolved());
    painter.drawText(badge, Qt::AlignCenter, text);
}

// ---- TagChipWidget ----

QString TagChipWidget::shownName(const QString& name, int maxLength) {
    return name.size() > maxLength ? name.left(maxLength - 1) + QStringLiteral("\u2026") : name;
}

namespace {

class ChipFrame : public QWidget {
public:
    ChipFrame(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
        QColor fill = m_color;
        fill.setAlphaF(0.18f);
        p.fillPath(path, fill);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(QRectF(7, height() / 2.0 - 3, 6, 6));
    }

private:
    QColor m_color;
};

class RemoveButton : public InteractiveButton {
public:
    explicit RemoveButton(QWidget* parent) : InteractiveButton(ButtonStyle::interactivePlain(), parent) {}

protected:
    QSize contentSizeHint() const override { return QSize(12, 12); }
    void paintContent(QPainter& painter, const QRectF& rect) override {
        Symbols::paint(painter, rect, QStringLiteral("xmark"), 8, QFont::DemiBold, Theme::textSecondary().resolved());
    }
};

} // namespace

TagChipWidget::TagChipWidget(const Tag& tag, QWidget* parent) : QWidget(parent), m_tag(tag) {
    auto* frame = new ChipFrame(HexColorCache::shared().color(tag.color), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    auto* inner = new QHBoxLayout(frame);
    inner->setContentsMargins(18, 2, 4, 2);
    inner->setSpacing(2);
    auto* name = new QLabel(shownName(tag.name), frame);
    name->setTextFormat(Qt::PlainText);
    name->setFont(Fonts::system(11, QFont::Medium));
    QPalette palette = name->palette();
    palette.setColor(QPalette::WindowText, Theme::textPrimary().resolved());
    name->setPalette(palette);
    inner->addWidget(name);
    auto* remove = new RemoveButton(frame);
    remove->setAccessibleName(QStringLiteral("Remove tag ") + tag.name);
    inner->addWidget(remove);
    connect(remove, &QAbstractButton::clicked, this, [this] { emit removeRequested(m_tag.id); });
    setAccessibleName(tag.name);
}

// ---- TagFilterPicker ----

namespace {

class PickerRow : public InteractiveButton {
public:
    PickerRow(const Tag& tag, bool chosen, QWidget* parent)
        : InteractiveButton(ButtonStyle::menuHoverWash(), parent), m_tag(tag), m_chosen(chosen) {
        setAccessibleName(tag.name);
        setCheckable(true);
        setChecked(chosen);
    }

protected:
    QSize contentSizeHint() const override { return QSize(180, 22); }
    void paintContent(QPainter& painter, const QRectF& rect) override {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(HexColorCache::shared().color(m_tag.color));
        painter.drawEllipse(QRectF(rect.left() + 4, rect.center().y() - 4, 8, 8));
        painter.setFont(Fonts::system(13));
        painter.setPen(Theme::textPrimary().resolved());
        painter.drawText(rect.adjusted(20, 0, -20, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(painter.font()).elidedText(m_tag.name, Qt::ElideRight, int(rect.width()) - 40));
        if (m_chosen) {
            Symbols::paint(painter, QRectF(rect.right() - 16, rect.center().y() - 7, 14, 14),
                           QStringLiteral("checkmark"), 11, QFont::DemiBold, Theme::accentLimeDeep().resolved());
        }
    }

private:
    Tag m_tag;
    bool m_chosen;
};

} // namespace

TagFilterPicker::TagFilterPicker(QList<Tag> tags, QSet<QString> chosen, QWidget* parent)
    : QWidget(parent), m_tags(std::move(tags)), m_chosen(std::move(chosen)) {
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
    rebuild();
}

void TagFilterPicker::setChosen(const QSet<QString>& chosen) {
    m_chosen = chosen;
    rebuild();
}

void TagFilterPicker::rebuild() {
    // A row may be the sender of the click that got us here.
    while (QLayoutItem* item = layout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const Tag& tag : m_tags) {
        auto* row = new PickerRow(tag, m_chosen.contains(tag.id), this);
        connect(row, &QAbstractButton::clicked, this, [this, tag] { emit toggled(tag); });
        layout()->addWidget(row);
    }
}

} // namespace vantle
