/*
 * Reveals a column of three pieces one after another by driving an opacity and scale effect on
 * each. The constructor puts all pieces into the layout in their hidden look and prepares one
 * animation for each; the first show event then starts the first animation and sets timers for the
 * others. The first piece is done at 400 ms, just as the last one starts, and that one ends at 800
 * ms.
 */
#include "BreathStaggerStack.h"

#include "RevealEffect.h"

#include <QTimer>
#include <QVBoxLayout>

namespace vantle {

BreathStaggerStack::BreathStaggerStack(QWidget* top, QWidget* middle, QWidget* bottom, bool grow, QWidget* parent)
    : QWidget(parent), m_grow(grow), m_pieces{top, middle, bottom} {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    for (int i = 0; i < kPieceCount; ++i) {
        layout->addWidget(m_pieces[i]);
        auto* effect = new RevealEffect(m_pieces[i]);
        effect->setOpacity(BreathReveal::opacity(false));
        effect->setScale(BreathReveal::scale(false, m_grow));
        m_pieces[i]->setGraphicsEffect(effect);
        m_effects[i] = effect;
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(kFadeMs);
        animation->setEasingCurve(QEasingCurve::OutQuad);
        connect(animation, &QVariantAnimation::valueChanged, this, [this, i](const QVariant& value) {
            const qreal p = value.toReal();
            // The progress is already eased. Halfway, a growing piece is at 0.94 + 0.06 * 0.5 =
            // 0.97; without growth the start is 1.0, so the scale stays there and only the opacity
            // changes.
            const qreal from = BreathReveal::scale(false, m_grow);
            m_effects[i]->setOpacity(p);
            m_effects[i]->setScale(from + (1.0 - from) * p);
        });
        m_animations[i] = animation;
    }
}

void BreathStaggerStack::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first appearance reveals; later ones keep the pieces shown.
    if (m_started)
        return;
    m_started = true;
    reveal(0);
    // The stack is the timers' context, so a reveal still waiting is dropped if the stack is
    // destroyed first.
    for (int i = 1; i < kPieceCount; ++i)
        QTimer::singleShot(kDelaysMs[i], this, [this, i] { reveal(i); });
}

void BreathStaggerStack::reveal(int piece) {
    // Starting a piece again would take it back to transparent, so each is revealed once.
    if (m_in[piece])
        return;
    m_in[piece] = true;
    m_animations[piece]->start();
}

} // namespace vantle
