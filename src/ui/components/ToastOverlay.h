#pragma once

#include "model/ToastMessage.h"

#include <QPointer>
#include <QWindow>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QFontMetrics;
class QLabel;

namespace vantle {

class BlurFadeEffect;
class BoardStore;

// One toast: a capsule in its type's colour with the type's icon and the
// message, which wraps rather than being cut.
class ToastView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHorizontalPadding = 16;
    static constexpr int kVerticalPadding = 8;
    static constexpr int kSpacing = 8;
    static constexpr int kFontSize = 14;
    // Room around the capsule for its shadow.
    static constexpr int kShadowMargin = 24;

    ToastView(const ToastMessage& toast, int maximumWidth, QWidget* parent = nullptr);

    const ToastMessage& toast() const { return m_toast; }
    // Lays the toast out for `maximumWidth`, its shadow's room included: as
    // wide as its text up to that, then wrapping into more lines.
    void fitTo(int maximumWidth);
    // `message` as shown in lines of `width`: a word longer than a line
    // keeps its start and end with the middle elided.
    static QString shownText(const QString& message, const QFontMetrics& metrics, int width);
    static QColor fillColor(ToastMessage::ToastType type);
    static QColor foregroundColor(ToastMessage::ToastType type);
    static QString symbolName(ToastMessage::ToastType type);

    QLabel* messageLabel() const { return m_message; }
    // The capsule inside the view.
    QRect capsuleRect() const;
    BlurFadeEffect* transition() const { return m_effect; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToastMessage m_toast;
    QLabel* m_message;
    BlurFadeEffect* m_effect;
    QImage m_shadow;
};

// Shows the board store's toast at the bottom centre of the content it is
// made over (a window's whole content). It never sets or clears the toast
// and takes no clicks; a toast that replaces another blurs and fades in
// while the old one blurs and fades out. While the pointer rests on the
// toast, the toast stays (the store holds it) and the files it names show
// whole in a tooltip.
class ToastOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBottomPadding = 24;
    static constexpr qreal kTransitionBlur = 30;

    ToastOverlay(QWidget* covered, BoardStore& store);
    ~ToastOverlay() override;

    // The toast coming in or shown, if any.
    ToastView* currentView() const { return m_current; }
    // Every toast view still drawn, leaving ones included.
    QList<ToastView*> views() const;
    // The length of the last transition, in milliseconds.
    int transitionMs() const { return m_transitionMs; }
    // Whether the pointer rests on the toast shown.
    bool isHovered() const { return m_hovered; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toastChanged();
    void place(ToastView* view);
    void animate(ToastView* view, qreal to);
    // Follows the pointer at `global` (none: gone from the window).
    void followPointer(std::optional<QPoint> global);
    void watchPointer();

    QPointer<QWidget> m_covered;
    BoardStore& m_store;
    QPointer<ToastView> m_current;
    int m_transitionMs = 0;
    bool m_hovered = false;
    QPointer<QWindow> m_watched;
    // Where the pointer was last seen in the window, none once it left.
    std::optional<QPoint> m_pointer;
};

} // namespace vantle
