#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QVariantAnimation>
#include <QWidget>

namespace vantle {

// The brand glyph of the empty detail pane, a stroked 48-point outline. On
// the prompt it takes clicks on its square, jumps 14 points when asked and
// sprays small lime stars from just above its middle.
class EmptyStateGlyph : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGlyphSize = 48;
    static constexpr int kJumpHeight = 14;
    static constexpr int kSprayMs = 700;

    explicit EmptyStateGlyph(bool interactive, QWidget* parent = nullptr);

    void jump();
    void spray();
    // Where the glyph's square lies now (it moves while jumping).
    QRectF glyphRect() const;
    bool isJumping() const { return m_jump.state() == QAbstractAnimation::Running; }
    bool isSpraying() const { return m_spray.state() == QAbstractAnimation::Running; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Particle {
        qreal angle;
        qreal distance;
        qreal size;
    };

    bool m_interactive;
    qreal m_offset = 0;
    qreal m_sprayProgress = 0;
    QList<Particle> m_particles;
    QVariantAnimation m_jump;
    QVariantAnimation m_spray;
};

} // namespace vantle
