#pragma once

#include <QPointer>
#include <QWidget>

namespace vantle {

// A transient panel with an arrow, opened below an anchor widget. A click
// outside or Escape closes it; a click on the anchor itself closes it without
// reaching the anchor, so the anchor's own toggle does not reopen it.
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
    // Whether it was last shown with a see-through background (a compositor
    // runs), rather than opaque around its shape.
    bool isTranslucent() const { return m_translucent; }

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<QWidget> m_anchor;
    QWidget* m_content;
    qreal m_arrowX = 0;
    bool m_translucent = true;
};

} // namespace vantle
