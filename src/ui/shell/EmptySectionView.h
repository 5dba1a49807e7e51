#pragma once

#include <QWidget>

class QLabel;

namespace vantle {

// A screen's place while the screen itself is not part of the program: its
// name and one line, centred on the page background.
class EmptySectionView : public QWidget {
    Q_OBJECT
public:
    EmptySectionView(const QString& title, const QString& message, QWidget* parent = nullptr);

    QString title() const;
    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_message;
};

} // namespace vantle
