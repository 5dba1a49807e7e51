#pragma once

#include "ui/effects/Animation.h"

#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace vantle {

class PressFeedbackEffect;

// Shows one card centred over a widget (`covered`, usually a window's whole
// content): the content behind is blurred, takes no clicks or keys and is
// hidden from screen readers while the card is up; an invisible catcher
// around the card reports clicks outside it. The card grows from 96 % and
// fades in, and the reverse on the way out, with the caller's spring (or
// the instant animation under reduce motion). The modal card and the
// confirmation overlay are built on it.
class BlurredOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kBlurRadius = 16;
    static constexpr qreal kStartScale = 0.96;

    // Made a child of `covered`, kept over all of it, hidden until a card is
    // presented.
    explicit BlurredOverlay(QWidget* covered, Animation animation = Animation::spring(0.22, 0.75));

    QWidget* covered() const { return m_covered; }

    // The width range the card is laid out in (before the room around it);
    // the card's height follows from its width.
    void setCardWidthRange(int minimum, int maximum);
    // Room kept around the card for what it draws outside its edge (a glow,
    // a shadow); clicks there count as outside.
    void setCardMargin(int margin);
    // Paints what the card has around and behind itself (a glow, a shadow),
    // in the same layer as the card so it grows and fades with it. `card`
    // is the card's rectangle in the painter's coordinates.
    using Decoration = std::function<void(QPainter& painter, const QRectF& card)>;
    void setCardDecoration(Decoration decoration);

    // Shows `card` (the overlay takes it over). When a card is already up it
    // is replaced at once and the new one grows in; the backdrop stays.
    void present(QWidget* card);
    // Takes the card down: the content is interactive again at once, the
    // card and the blur fade out.
    void dismiss();

    bool isPresented() const { return m_presented; }
    QWidget* card() const { return m_card; }
    // Where the card is, in the overlay's coordinates.
    QRect cardGeometry() const;
    // 0 to 1: how far the backdrop blur and the card have come in.
    qreal backdropProgress() const { return m_backdrop; }
    qreal cardProgress() const { return m_cardProgress; }
    // The length of the card's last transition, in milliseconds.
    int cardTransitionMs() const { return m_cardAnimation.duration(); }
    // Whether the blur and the card have ended their transitions.
    bool isSettled() const {
        return m_backdropAnimation.state() == QAbstractAnimation::Stopped &&
               m_cardAnimation.state() == QAbstractAnimation::Stopped;
    }

signals:
    void outsideClicked();
    void returnPressed();
    void escapePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutCard();
    static void retire(QWidget* card);
    void takeSnapshot();
    void setInert(bool inert);
    void animate(QVariantAnimation& animation, qreal from, qreal to);
    bool isInCovered(QObject* object) const;
    // The modal keeps the keyboard: Tab and Shift+Tab go round its own
    // controls, Escape and Return are its own, and the focus never goes
    // behind it.
    bool keepsKey(QObject* watched, QEvent* event);
    QList<QWidget*> focusChain() const;

    QPointer<QWidget> m_covered;
    Animation m_animation;
    int m_minimumWidth = 0;
    int m_maximumWidth = QWIDGETSIZE_MAX;
    int m_margin = 0;
    bool m_presented = false;
    bool m_inert = false;
    class Holder;
    Holder* m_holder = nullptr;
    PressFeedbackEffect* m_holderEffect = nullptr;
    QPointer<QWidget> m_card;
    QImage m_blurred;
    qreal m_backdrop = 0;
    qreal m_cardProgress = 0;
    QVariantAnimation m_backdropAnimation;
    QVariantAnimation m_cardAnimation;
    QPointer<QWidget> m_focusBefore;
    QList<QPointer<QWidget>> m_hiddenFromReaders;
};

} // namespace vantle
