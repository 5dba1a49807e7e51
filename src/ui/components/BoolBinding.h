#pragma once

#include <QObject>

namespace vantle {

// A flag shared between a view and its caller, such as whether a popover is
// open: either side may set it, both hear every change.
class BoolBinding : public QObject {
    Q_OBJECT
public:
    explicit BoolBinding(bool value = false, QObject* parent = nullptr) : QObject(parent), m_value(value) {}

    bool value() const { return m_value; }
    void setValue(bool value) {
        if (value == m_value)
            return;
        m_value = value;
        emit valueChanged(value);
    }

signals:
    void valueChanged(bool value);

private:
    bool m_value;
};

} // namespace vantle
