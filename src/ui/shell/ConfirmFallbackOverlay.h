#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vantle {

class BoardStore;

// The store's confirmation request over the dimmed window, until the
// design's confirmation overlay takes its place. Only Confirm runs the
// action; Cancel and Escape drop the request.
class ConfirmFallbackOverlay : public QWidget {
    Q_OBJECT
public:
    ConfirmFallbackOverlay(BoardStore& store, QWidget* parent);

    void confirm();
    void cancel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    BoardStore* m_store;
    QWidget* m_card;
    QLabel* m_title;
    QLabel* m_message;
    QPushButton* m_confirm;
};

} // namespace vantle
