#pragma once

#include "InteractiveButton.h"
#include "PriorityDotModel.h"

#include <QMenu>

namespace vantle {

// A card's priority as a dot that opens a menu to change it; each choice is
// reported through prioritySet (none for "None"), the current one included.
class PriorityDot : public InteractiveButton {
    Q_OBJECT
public:
    explicit PriorityDot(std::optional<Priority> priority, QWidget* parent = nullptr);

    std::optional<Priority> priority() const { return m_priority; }
    void setPriority(std::optional<Priority> priority);

    QMenu* priorityMenu() { return &m_menu; }

signals:
    void prioritySet(std::optional<vantle::Priority> priority);

protected:
    QSize contentSizeHint() const override;
    void paintContent(QPainter& painter, const QRectF& rect) override;

private:
    std::optional<Priority> m_priority;
    QMenu m_menu;
};

} // namespace vantle
