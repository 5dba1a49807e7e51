#pragma once

#include <QLineEdit>

namespace vantle {

// A one-line text field in the rounded-border style: the text on the
// surface colour in a rounded rectangle (radius 6) with a hairline border,
// as tall as a regular button beside it, and the focus ring while it has
// the keyboard.
class RoundedTextField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 6;
    static constexpr int kHorizontalInset = 8;

    explicit RoundedTextField(QWidget* parent = nullptr);
    explicit RoundedTextField(const QString& text, QWidget* parent = nullptr);

    // The height of a regular themed button, which the field matches.
    static int fieldHeight();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void clearStockBackground();
};

} // namespace vantle
