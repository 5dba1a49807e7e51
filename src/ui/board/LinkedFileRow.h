#pragma once

#include "model/FileEntry.h"

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QLabel;

namespace vantle {

class BoardIconButton;
class BoardStore;

// One file linked to the inspector's card: its kind mark, title and folder,
// and buttons to open it in Files, show it in the file manager and unlink
// it. A click anywhere else on the row opens it too; the context menu adds
// "Copy path".
class LinkedFileRow : public QWidget {
    Q_OBJECT
public:
    LinkedFileRow(BoardStore& store, const FileEntry& file, const QString& cardId,
                  std::function<void()> onOpenRequested = {}, QWidget* parent = nullptr);

    const FileEntry& file() const { return m_file; }
    // The same file with a newer title or path.
    void setFile(const FileEntry& file);
    bool isHovering() const { return m_hovering; }
    // 0 to 1: how far the hover look (fill, button opacity) has come.
    qreal hoverProgress() const { return m_hoverProgress; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* folderLabel() const { return m_folder; }
    BoardIconButton* openButton() const { return m_open; }
    BoardIconButton* revealButton() const { return m_reveal; }
    BoardIconButton* unlinkButton() const { return m_unlink; }
    QList<QAction*> menuActions() const { return m_actions; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void setHovering(bool hovering);

    BoardStore& m_store;
    FileEntry m_file;
    QString m_cardId;
    std::function<void()> m_onOpenRequested;
    bool m_hovering = false;
    qreal m_hoverProgress = 0;
    QVariantAnimation m_hoverAnimation;
    QWidget* m_tile = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_folder = nullptr;
    QWidget* m_buttons = nullptr;
    BoardIconButton* m_open = nullptr;
    BoardIconButton* m_reveal = nullptr;
    BoardIconButton* m_unlink = nullptr;
    QList<QAction*> m_actions;
};

} // namespace vantle
