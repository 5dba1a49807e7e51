#pragma once

#include <QLabel>

namespace vantle {

// One line of plain text that asks for the width of its whole text and,
// given less, elides it: a long name never pushes what stands beside it out
// of its row.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();

    Qt::TextElideMode m_mode;
    QString m_full;
};

} // namespace vantle
