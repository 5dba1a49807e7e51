#pragma once

#include "ui/components/ColorScheme.h"

#include <QString>

#include <array>

namespace vantle {

class Defaults;

// The theme the user picked in the settings: follow the desktop, light or
// dark. Stored as its raw value under "appearancePreference".
enum class AppearancePreference { system, light, dark };

namespace appearance {

inline constexpr const char* kPreferenceKey = "appearancePreference";
inline constexpr std::array<AppearancePreference, 3> kAllPreferences{
    AppearancePreference::system, AppearancePreference::light, AppearancePreference::dark};

QString rawValue(AppearancePreference preference);
QString displayLabel(AppearancePreference preference);

// "system" and "light" as stored; anything else (also "dark", a missing key
// or a value that is not text) is dark.
AppearancePreference loadPreference(Defaults& defaults);

// The scheme the desktop itself uses, read once from the platform's palette
// before the program sets its own.
ColorScheme desktopScheme();
void rememberDesktopScheme();
// The desktop switched between light and dark (the settings portal): kept
// as the desktop's scheme, and taken at once while the user's preference is
// "system".
void desktopSchemeChanged(ColorScheme scheme, Defaults& defaults);

// Writes the preference, then switches the program's appearance: the
// desktop's for system, else light or dark.
void applyPreference(AppearancePreference preference, Defaults& defaults);

// The launch appearance: light with "-ForceLightAppearance", else the stored
// preference (the desktop's scheme for "system"). Starting dark while the
// settings show "Light" would leave no way to get light but another pick.
ColorScheme launchScheme(const QStringList& arguments, Defaults& defaults);

} // namespace appearance
} // namespace vantle
