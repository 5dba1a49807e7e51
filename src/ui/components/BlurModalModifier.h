#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace vantle {

class BlurredOverlay;
class BoolBinding;
class CloseButton;

// Presents a modal card over a screen while the screen's flag is on: the
// screen behind blurs and goes inert, the card (the content padded by 32 pt,
// floating on a glow, with a close button at its top right, at most 460 pt
// wide) grows in, and a click outside the card or on its close button
// switches the flag off. The screen may switch the flag off itself too.
class BlurModalModifier : public QObject {
    Q_OBJECT
public:
    static constexpr int kContentPadding = 32;
    static constexpr int kMaximumWidth = 460;
    static constexpr qreal kGlowSpread = 28;
    static constexpr int kCloseButtonPadding = 8;

    // `modalContent` builds the card's content each time the card opens.
    BlurModalModifier(QWidget* covered, BoolBinding* isPresented, std::function<QWidget*()> modalContent,
                      QObject* parent = nullptr);

    // The one way the card closes itself: outside click and close button.
    void dismiss();

    BlurredOverlay* overlay() const { return m_overlay; }
    // The card on screen (content, padding and close button), or null.
    QWidget* card() const;
    CloseButton* closeButton() const;

private:
    void presentedChanged(bool presented);

    QPointer<BoolBinding> m_isPresented;
    std::function<QWidget*()> m_modalContent;
    BlurredOverlay* m_overlay;
};

} // namespace vantle
