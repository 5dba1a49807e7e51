#pragma once

#include "model/FileEntry.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vantle {

class BoardStore;
class LinkedFileRow;
class StyledButton;

// The inspector's linked files: an empty state that leads to Files, or a
// heading with "Attach" over one row per file.
class LinkedFilesSection : public QWidget {
    Q_OBJECT
public:
    LinkedFilesSection(BoardStore& store, QString cardId, QWidget* parent);

    // The card's files and whether the vault has any, as the store has them.
    void refresh();

    QWidget* emptyState() const { return m_empty; }
    StyledButton* emptyButton() const { return m_emptyButton; }
    QLabel* heading() const { return m_heading; }
    StyledButton* attachButton() const { return m_attach; }
    LinkedFileRow* fileRow(const QString& fileId) const { return m_rows.value(fileId); }

signals:
    // The user asked to pick a file to link.
    void attachRequested();

private:
    BoardStore& m_store;
    QString m_cardId;
    QWidget* m_empty = nullptr;
    StyledButton* m_emptyButton = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_heading = nullptr;
    StyledButton* m_attach = nullptr;
    QVBoxLayout* m_list = nullptr;
    QHash<QString, LinkedFileRow*> m_rows;
};

} // namespace vantle
