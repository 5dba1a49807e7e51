#pragma once

#include "ui/components/ThemeColor.h"

#include <QWidget>

namespace vantle {

// A status word in capitals (monospaced 11 pt semibold, tracking 1) on a
// rounded fill of radius 6, padded 8 by 4.
class StatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit StatusBadge(QWidget* parent = nullptr);

    void setBadge(const QString& word, const ThemeColor& fill, const ThemeColor& text);
    QString word() const { return m_word; }
    const ThemeColor& fill() const { return m_fill; }
    const ThemeColor& textColor() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_word;
    ThemeColor m_fill;
    ThemeColor m_text;
};

} // namespace vantle
