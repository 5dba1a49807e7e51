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

// One tag as a compact chip with a remove control.
class TagChipWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 16;

    TagChipWidget(const Tag& tag, QWidget* parent = nullptr);
    const Tag& tag() const { return m_tag; }
    // The name as shown: cut to 15 characters and "…" past 16.
    static QString shownName(const QString& name, int maxLength = kMaxNameLength);

signals:
    void removeRequested(const QString& tagId);

private:
    Tag m_tag;
};

// The filter's tag picker: every tag of the board, the ones in the filter
// ticked; choosing one toggles it in the filter and leaves the list open.
class TagFilterPicker : public QWidget {
    Q_OBJECT
public:
    TagFilterPicker(QList<Tag> tags, QSet<QString> chosen, QWidget* parent = nullptr);
    void setChosen(const QSet<QString>& chosen);

signals:
    void toggled(const Tag& tag);

private:
    void rebuild();

    QList<Tag> m_tags;
    QSet<QString> m_chosen;
};

} // namespace vantle
