#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantle {

// Whether the desktop program can open windows here, decided before Qt
// loads its platform plugin (which aborts without a display).
class DisplayCheck {
public:
    // The one line to print when no display can be reached; none when one
    // can, or when a platform was chosen explicitly (QT_QPA_PLATFORM or
    // -platform) and Qt decides.
    static std::optional<QString> missingDisplayMessage(const QProcessEnvironment& environment,
                                                        const QStringList& arguments);
};

} // namespace vantle
