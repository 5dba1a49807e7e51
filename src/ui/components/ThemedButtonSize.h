#pragma once

#include <QFont>
#include <QtGlobal>

namespace vantle {

// The size scale of the themed buttons, the tertiary fill button and the
// menu chrome.
enum class ThemedButtonSize : quint8 { compact, regular, large };

// What a size means, in points.
struct ThemedButtonMetrics {
    int labelFontSize;
    int horizontalPadding;
    int verticalPadding;
    int minimumHeight;

    static ThemedButtonMetrics of(ThemedButtonSize size);
    // Semibold system font of the label size.
    QFont labelFont() const;

    bool operator==(const ThemedButtonMetrics&) const = default;
};

} // namespace vantle
