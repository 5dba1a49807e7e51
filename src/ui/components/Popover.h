#pragma once

#include <QElapsedTimer>
#include <QPainterPath>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

namespace vantle {

// A transient panel with an arrow, opened below an anchor widget (or beside a
// part of it, such as a list row). A click outside or Escape closes it; a
// click on the anchor itself closes it without reaching the anchor, so the
// anchor's own toggle does not reopen it.
class Popover : public QWidget {
    Q_OBJECT
public:
    static constexpr int kArrowHeight = 8;
    static constexpr int kArrowWidth = 16;
    static constexpr qreal kCornerRadius = 10;
    static constexpr int kPadding = 12;

    Popover(QWidget* anchor, QWidget* content);

    QWidget* content() const { return m_content; }
    // Shows the popover with its arrow on the anchor's bottom edge.
    void showBelowAnchor();
    // Shows it to the right of `area` (in the anchor's coordinates), its
    // arrow on its leading edge pointing at the area's middle.
    void showBeside(const QRect& area);
    // Whether it was last shown with a see-through background (a compositor
    // runs), rather than opaque around its shape.
    bool isTranslucent() const { return m_translucent; }

    // Hides it without closing it, while a question of its own is asked over
    // the window (a popup cannot stay open under another window); its
    // content and state live on. comeBack() shows it again where it was, or
    // closes it when its anchor has gone meanwhile; it waits for the focus to
    // come back to the anchor's window first. close() while stepped aside
    // closes it.
    void stepAside();
    void comeBack();
    bool isSteppedAside() const { return m_steppedAside; }

signals:
    // Hidden for good (not stepped aside): its owner lets it go.
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> m_anchor;
    QWidget* m_content;
    void prepareToShow(bool leadingArrow);
    // The panel and its arrow, in the popover's coordinates.
    QPainterPath shape() const;
    void updateMask();

    void showAgainWhenSettled();

    // How long comeBack() waits for the focus to settle on the anchor's
    // window, looking every so often.
    static constexpr int kComeBackWaitMs = 500;
    static constexpr int kComeBackPollMs = 20;

    // Where it was last shown: beside this area of the anchor, or below it.
    std::optional<QRect> m_besideArea;
    bool m_steppedAside = false;
    QElapsedTimer m_comingBack;

    qreal m_arrowX = 0;
    qreal m_arrowY = 0;
    bool m_leadingArrow = false;
    bool m_translucent = true;
};

} // namespace vantle
