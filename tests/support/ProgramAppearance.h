#pragma once

// The appearance the built program starts in, for naming the pictures taken
// of it: `-ForceLightAppearance` wins, then the stored preference; with none
// stored it starts dark. "system" under a bare X server is the plain light
// palette there is no desktop theme to change.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace vantle::test {

inline QString programAppearance(const QStringList& arguments) {
    if (arguments.contains(QStringLiteral("-ForceLightAppearance")))
        return QStringLiteral("light");
    Defaults defaults(AppPaths::configDir() + QStringLiteral("/defaults.json"));
    const std::optional<QString> stored = defaults.string(QStringLiteral("appearancePreference"));
    return stored == QStringLiteral("light") || stored == QStringLiteral("system") ? QStringLiteral("light")
                                                                                    : QStringLiteral("dark");
}

// `name` ending in the appearance it shows, as every picture's name does.
inline QString withAppearance(const QString& name, const QString& appearance) {
    if (name.endsWith(QStringLiteral("-dark")) || name.endsWith(QStringLiteral("-light")))
        return name;
    return name + u'-' + appearance;
}

// A program test's fixture whose program starts in the appearance named by
// the test's parameter ("light" or "dark"), for pictures of a moment no
// switch in the running program can wait for.
template <typename Fixture>
class StartedInAppearance : public Fixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        Fixture::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        Defaults(AppPaths::configDir() + QStringLiteral("/defaults.json"))
            .setString(QStringLiteral("appearancePreference"), QString::fromLatin1(GetParam()));
    }
};

} // namespace vantle::test
