#pragma once

#include <QAbstractItemView>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace vantle {

class AnimatedValue;

// The pointer's hover over the rows of a list: the row under it fades its
// wash in, the row it left fades out, each with the sidebar's animation
// (instant under reduce motion), and the pointing hand shows over a row.
// Rows are known by a key of their own (a file id), so a list that changes
// under the pointer keeps the right row lit.
class RowHoverFade : public QObject {
    Q_OBJECT
public:
    using KeyOf = std::function<QString(const QModelIndex&)>;

    RowHoverFade(QAbstractItemView* view, KeyOf keyOf);

    // How lit a row is, 0 to 1.
    qreal strength(const QString& key) const;
    QString hoveredKey() const { return m_hovered; }
    // The row's fade, while one runs or holds it lit; for tests.
    AnimatedValue* fadeOf(const QString& key) const { return m_fades.value(key); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hover(const QModelIndex& index);
    void repaint();

    QAbstractItemView* m_view;
    QPointer<QWidget> m_viewport;
    KeyOf m_keyOf;
    QString m_hovered;
    QHash<QString, AnimatedValue*> m_fades;
};

} // namespace vantle
