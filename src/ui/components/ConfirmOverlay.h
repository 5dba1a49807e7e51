#pragma once

#include "BlurredOverlay.h"
#include "InteractiveButton.h"

#include <QPointer>
#include <QUuid>

class QLabel;

namespace vantle {

class BoardStore;

// The confirm button of a confirmation: red with white text for a
// destructive action, lime with dark text otherwise.
class ConfirmButton : public InteractiveButton {
    Q_OBJECT
public:
    static constexpr int kFontSize = 13;
    static constexpr int kHorizontalPadding = 12;
    static constexpr int kVerticalPadding = 4;
    static constexpr int kMinimumHeight = 24;
    static constexpr qreal kCornerRadius = 6;

    ConfirmButton(const QString& label, bool isDestructive, QWidget* parent = nullptr);

    bool isDestructive() const { return m_destructive; }
    QColor fillColor() const;
    QColor textColor() const;

protected:
    QSize contentSizeHint() const override;
    void paintContent(QPainter& painter, const QRectF& rect) override;

private:
    bool m_destructive;
};

// Shows the board store's ConfirmRequest as a small card over the blurred,
// inert content it covers (a window's whole content), with Cancel and a
// confirm button. Only confirming (its button or Return) runs the request's
// action, once, after the request has been cleared from the store; Cancel,
// Escape and a click beside the card clear it without running anything. A
// new request replaces the one shown.
class ConfirmOverlay : public BlurredOverlay {
    Q_OBJECT
public:
    static constexpr int kMinimumCardWidth = 260;
    static constexpr int kMaximumCardWidth = 340;

    ConfirmOverlay(QWidget* covered, BoardStore& store);

    // The request on screen, if any.
    std::optional<QUuid> shownRequestId() const;
    // The controls of the card on screen; null when none is shown.
    QAbstractButton* confirmButton() const;
    QAbstractButton* cancelButton() const;
    QLabel* titleLabel() const;
    QLabel* messageLabel() const;

    // Confirm and cancel as the card's buttons and keys do them.
    void confirm();
    void cancel();

private:
    void requestChanged();

    BoardStore& m_store;
};

} // namespace vantle
