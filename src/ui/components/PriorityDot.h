#pragma once

#include "InteractiveButton.h"
#include "PriorityDotModel.h"

#include <QMenu>

#include <memory>

namespace vantle {

// A card's priority as a dot that opens a menu to change it; each choice is
// reported through prioritySet (none for "None"), the current one included.
class PriorityDot : public InteractiveButton {
    Q_OBJECT
public:
    explicit PriorityDot(std::optional<Priority> priority, QWidget* parent = nullptr);

    std::optional<Priority> priority() const { return m_priority; }
    void setPriority(std::optional<Priority> priority);

    // The dot for a priority centred in `rect`; a card tile draws its dot
    // with it until it makes the widget.
    static void paintDot(QPainter& painter, const QRectF& rect, std::optional<Priority> priority);

    // Made on first use: a board shows many dots and opens few menus.
    QMenu* priorityMenu();
    // Closes the menu when it is open; a choice no longer comes.
    void closeMenu();

signals:
    void prioritySet(std::optional<vantle::Priority> priority);
    // The menu is about to open: whoever shows the dot binds it to what it
    // shows now.
    void menuAboutToShow();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QSize contentSizeHint() const override;
    void paintContent(QPainter& painter, const QRectF& rect) override;
    qreal focusRingRadius() const override;

private:
    std::optional<Priority> m_priority;
    std::unique_ptr<QMenu> m_menu;
};

} // namespace vantle
