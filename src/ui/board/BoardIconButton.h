#pragma once

#include "ui/components/SymbolButton.h"

namespace vantle {

// An icon-only button of the board screens; they take no keyboard focus.
class BoardIconButton : public SymbolButton {
    Q_OBJECT
public:
    BoardIconButton(QString symbol, qreal pointSize, QFont::Weight weight, ThemeColor color, QSize frame,
                    QWidget* parent = nullptr, const ButtonStyle& style = ButtonStyle::interactivePlain())
        : SymbolButton(std::move(symbol), pointSize, weight, std::move(color), frame, parent, style) {
        setFocusPolicy(Qt::NoFocus);
    }
};

} // namespace vantle
