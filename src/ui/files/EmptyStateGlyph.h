#pragma once

#include "ui/effects/ParticleSpray.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace vantle {

// The brand glyph of the empty detail pane, a stroked 48-point outline. On
// the prompt it takes clicks on its square, jumps 14 points when asked and
// sprays the shared celebration burst from just above its middle, over the
// view around it so the stars fly past its own box.
class EmptyStateGlyph : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGlyphSize = 48;
    static constexpr int kJumpHeight = 14;

    explicit EmptyStateGlyph(bool interactive, QWidget* parent = nullptr);

    void jump();
    void spray();
    // Where the glyph's square lies now (it moves while jumping).
    QRectF glyphRect() const;
    bool isJumping() const { return m_jump.state() == QAbstractAnimation::Running; }
    bool isSpraying() const;
    // The burst's layer, once the glyph has sprayed.
    ParticleSpray* sprayLayer() const { return m_spray; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_interactive;
    qreal m_offset = 0;
    QVariantAnimation m_jump;
    QPointer<ParticleSpray> m_spray;
};

} // namespace vantle
