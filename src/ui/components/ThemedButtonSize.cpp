/*
 * Maps each button size to its label font size, paddings and minimum height.
 */
#include "ThemedButtonSize.h"

#include "Fonts.h"

namespace vantle {

ThemedButtonMetrics ThemedButtonMetrics::of(ThemedButtonSize size) {
    switch (size) {
    case ThemedButtonSize::compact:
        return {13, 12, 4, 24};
    case ThemedButtonSize::regular:
        return {14, 16, 8, 32};
    case ThemedButtonSize::large:
        return {16, 32, 14, 40};
    }
    // Reached only by a value outside the enum, which gets the regular metrics.
    return {14, 16, 8, 32};
}

QFont ThemedButtonMetrics::labelFont() const { return Fonts::system(labelFontSize, QFont::DemiBold); }

} // namespace vantle
