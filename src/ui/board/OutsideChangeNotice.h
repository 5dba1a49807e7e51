#pragma once

#include <QWidget>

class QLabel;

namespace vantle {

class StyledButton;

// One line under an inspector text field whose text changed elsewhere while
// the user was editing it: says so and offers both texts.
class OutsideChangeNotice : public QWidget {
    Q_OBJECT
public:
    // `what`: the field as the sentence names it ("title", "description").
    // A click on the notice leaves the keyboard focus in `field`.
    OutsideChangeNotice(const QString& what, QWidget* field, QWidget* parent = nullptr);

    QLabel* message() const { return m_message; }
    StyledButton* showTheirsButton() const { return m_theirs; }
    StyledButton* keepMineButton() const { return m_mine; }

signals:
    void showTheirs();
    void keepMine();

private:
    QLabel* m_message = nullptr;
    StyledButton* m_theirs = nullptr;
    StyledButton* m_mine = nullptr;
};

} // namespace vantle
