#pragma once

#include "ui/components/InteractiveButton.h"

namespace vantle {

// The label of a borderless pull-down menu in the run panel's header: a
// symbol, then (optionally) a text, both in the secondary text colour.
class MenuLabelButton : public InteractiveButton {
    Q_OBJECT
public:
    MenuLabelButton(const QString& symbol, int symbolSize, QFont::Weight symbolWeight, QWidget* parent = nullptr);

    // A fixed square frame that takes clicks over its whole area.
    void setFrameSide(int side);
    // The pull-down menu, opened under the button and kept inside the
    // button's window: one that would pass the window's edge opens to the
    // left, its right edge under the button's.
    void setMenu(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize contentSizeHint() const override;
    void paintContent(QPainter& painter, const QRectF& rect) override;

private:
    static constexpr int kSpacing = 4;
    QFont textFont() const;

    QString m_symbol;
    int m_symbolSize;
    QFont::Weight m_symbolWeight;
    int m_frameSide = 0;
};

} // namespace vantle
