#pragma once

#include "ColorScheme.h"

#include <QObject>

namespace vantle {

// The appearance the program draws in, light or dark (dark until the shell
// says otherwise). Adaptive theme colours resolve against it when painted.
class Appearance : public QObject {
    Q_OBJECT
public:
    // The process-wide instance; lives on the GUI thread.
    static Appearance& shared();

    ColorScheme scheme() const { return m_scheme; }
    // Switches the appearance, sets the application palette from the theme
    // (so standard widgets follow), applies every style sheet again, tells
    // those who keep theme colours (ThemeBinding) and repaints every widget.
    void setScheme(ColorScheme scheme);

signals:
    void schemeChanged(ColorScheme scheme);

private:
    Appearance() = default;

    ColorScheme m_scheme = ColorScheme::dark;
};

} // namespace vantle
