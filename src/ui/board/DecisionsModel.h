#pragma once

#include "model/Card.h"

#include <QAbstractListModel>
#include <QList>

namespace vantle {

// The decisions list's rows, one per decision card, kept by card id: a new
// list moves, inserts, removes and updates rows one by one, so the view
// never lays out again the rows that stayed.
class DecisionsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1 };

    explicit DecisionsModel(QObject* parent = nullptr);

    void setDecisions(const QList<Card>& decisions);
    const QList<Card>& decisions() const { return m_cards; }
    const Card* cardAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int rowOf(const QString& id, int from) const;
    static bool sameRow(const Card& a, const Card& b);

    QList<Card> m_cards;
};

} // namespace vantle
