#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <array>

namespace vantle {

class RevealEffect;

// The look of one revealed piece: transparent and at 94 % size until it is
// revealed (full size throughout when it must not grow).
struct BreathReveal {
    static constexpr qreal kHiddenScale = 0.94;
    static qreal opacity(bool active) { return active ? 1.0 : 0.0; }
    static qreal scale(bool active, bool grow) { return grow && !active ? kHiddenScale : 1.0; }
};

// A leading-aligned column of three pieces (spacing 24) that fade, and grow
// unless motion is reduced, into view one after another the first time the
// column is shown: at once, 0.15 s and 0.4 s later, each over 0.4 s. The
// pieces take their full space from the start, so nothing moves.
class BreathStaggerStack : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPieceCount = 3;
    static constexpr int kSpacing = 24;
    static constexpr std::array<int, kPieceCount> kDelaysMs{0, 150, 400};
    static constexpr int kFadeMs = 400;

    // Takes the three pieces, top to bottom. `grow` is false under reduced
    // motion.
    BreathStaggerStack(QWidget* top, QWidget* middle, QWidget* bottom, bool grow, QWidget* parent = nullptr);

    bool isIn(int piece) const { return m_in[piece]; }
    QWidget* piece(int i) const { return m_pieces[i]; }
    RevealEffect* effect(int i) const { return m_effects[i]; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reveal(int piece);

    bool m_grow;
    bool m_started = false;
    std::array<QWidget*, kPieceCount> m_pieces{};
    std::array<RevealEffect*, kPieceCount> m_effects{};
    std::array<bool, kPieceCount> m_in{};
    std::array<QVariantAnimation*, kPieceCount> m_animations{};
};

} // namespace vantle
