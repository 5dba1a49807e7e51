/*
 * Crossfades a marker between two cards with one progress value from 0 to 1: the target gets it as
 * opacity and the card being left gets the rest, so 0.25 gives 0.25 and 0.75.
 */
#include "DropMarkerFade.h"

#include "ui/effects/Animation.h"
#include "ui/effects/ReduceMotion.h"

namespace vantle {

DropMarkerFade::DropMarkerFade(QObject* parent) : QObject(parent) {
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        emit changed();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        m_progress = 1;
        m_fading.reset();
        emit changed();
    });
}

void DropMarkerFade::setTarget(const std::optional<QString>& cardId) {
    if (m_target == cardId)
        return;
    // A target still at 0 was never seen, so the card already fading is kept.
    if (m_target && m_progress > 0)
        m_fading = m_target;
    m_target = cardId;
    m_animation.stop();
    const Animation animation = reducesMotion() ? Animation::instant() : Animation::easeInOut(0.15);
    animation.applyTo(m_animation);
    // Reset before start(), since a run of no length may finish inside it.
    m_progress = 0;
    m_animation.start();
    emit changed();
}

std::optional<QString> DropMarkerFade::fading() const {
    return m_progress < 1 ? m_fading : std::nullopt;
}

qreal DropMarkerFade::opacity(const QString& cardId) const {
    if (m_target == cardId)
        return m_progress;
    if (m_fading == cardId)
        return 1 - m_progress;
    return 0;
}

} // namespace vantle
