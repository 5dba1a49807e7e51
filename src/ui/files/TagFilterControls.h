#pragma once

#include "model/Tag.h"
#include "ui/components/InteractiveButton.h"

#include <QSet>
#include <QWidget>

#include <functional>

namespace vantle {

// The tag-filter button beside the search field: a tag symbol, lime while a
// filter is on, with a count badge from two tags on.
class TagFilterButton : public InteractiveButton {
    Q_OBJECT
public:
    explicit TagFilterButton(QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return m_count; }
    bool showsBadge() const { return m_count >= 2; }

    static QString accessibleNameFor(int count);

protected:
    QSize contentSizeHint() const override { return QSize(30, 24); }
    void paintContent(QPainter& painter, const QRectF& rect) override;

private:
    int m_count = 0;
};

} // namespace vantle
