/*
 * Turns the stored appearance choice (system, light or dark) into the scheme the program draws in.
 * The desktop's own scheme is kept in one process-wide value, which the system choice resolves to.
 * launchScheme() only returns a scheme, while applyPreference() and desktopSchemeChanged() hand
 * theirs to Appearance.
 */
#include "AppearancePreference.h"

#include "Appearance.h"
#include "platform/Defaults.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStringList>

namespace vantle::appearance {

namespace {
// Light stands until rememberDesktopScheme() or desktopSchemeChanged() writes a value.
ColorScheme& storedDesktopScheme() {
    static ColorScheme scheme = ColorScheme::light;
    return scheme;
}
} // namespace

QString rawValue(AppearancePreference preference) {
    switch (preference) {
    case AppearancePreference::system: return QStringLiteral("system");
    case AppearancePreference::light: return QStringLiteral("light");
    case AppearancePreference::dark: return QStringLiteral("dark");
    }
    return QStringLiteral("dark");
}

QString displayLabel(AppearancePreference preference) {
    switch (preference) {
    case AppearancePreference::system: return QStringLiteral("System");
    case AppearancePreference::light: return QStringLiteral("Light");
    case AppearancePreference::dark: return QStringLiteral("Dark");
    }
    return QStringLiteral("Dark");
}

// A missing or unknown value gives dark; the strings matched here must stay those rawValue()
// writes, or a saved choice is lost.
AppearancePreference loadPreference(Defaults& defaults) {
    const std::optional<QString> stored = defaults.string(QString::fromLatin1(kPreferenceKey));
    if (stored == QStringLiteral("system"))
        return AppearancePreference::system;
    if (stored == QStringLiteral("light"))
        return AppearancePreference::light;
    return AppearancePreference::dark;
}

void rememberDesktopScheme() {
    // A dark window colour means the desktop runs a dark theme.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Call this before Appearance::setScheme(), which replaces the application palette: afterwards
    // the program's own window colour would be measured. A window of #202020 has a lightness of
    // about 0.13 and gives dark; exactly 0.5 gives light.
    storedDesktopScheme() = window.lightnessF() < 0.5 ? ColorScheme::dark : ColorScheme::light;
}

ColorScheme desktopScheme() { return storedDesktopScheme(); }

void desktopSchemeChanged(ColorScheme scheme, Defaults& defaults) {
    // Kept even under a fixed light or dark choice, so a later switch to system finds the
    // desktop's latest scheme.
    storedDesktopScheme() = scheme;
    if (loadPreference(defaults) == AppearancePreference::system)
        Appearance::shared().setScheme(scheme);
}

void applyPreference(AppearancePreference preference, Defaults& defaults) {
    // Stored before the scheme changes, so whoever loads the preference on schemeChanged already
    // reads the new one.
    defaults.setString(QString::fromLatin1(kPreferenceKey), rawValue(preference));
    switch (preference) {
    case AppearancePreference::system: Appearance::shared().setScheme(desktopScheme()); break;
    case AppearancePreference::light: Appearance::shared().setScheme(ColorScheme::light); break;
    case AppearancePreference::dark: Appearance::shared().setScheme(ColorScheme::dark); break;
    }
}

ColorScheme launchScheme(const QStringList& arguments, Defaults& defaults) {
    // The argument outranks the stored preference and leaves it unchanged.
    if (arguments.contains(QStringLiteral("-ForceLightAppearance")))
        return ColorScheme::light;
    switch (loadPreference(defaults)) {
    case AppearancePreference::system: return desktopScheme();
    case AppearancePreference::light: return ColorScheme::light;
    case AppearancePreference::dark: return ColorScheme::dark;
    }
    return ColorScheme::dark;
}

} // namespace vantle::appearance
