#pragma once

#include <QWidget>

class QLabel;

namespace vantle {

class BoardStore;

// The store's toast as one line at the bottom of the window, until the
// design's toast overlay takes its place. Lets clicks through.
class ToastFallbackOverlay : public QWidget {
    Q_OBJECT
public:
    ToastFallbackOverlay(BoardStore& store, QWidget* parent);

    QString shownText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    BoardStore* m_store;
    QLabel* m_label;
};

} // namespace vantle
