#pragma once

// The running program's appearance switched the way a person switches it:
// the application menu opened with a click on the menu bar and Settings
// chosen by its letter, the arrow to the theme beside the one in use (Light
// lies left of Dark), Escape to close the settings window; then the keys
// go back to the window that had them and the pointer to where it was. No
// key reaches that window, so no control there starts showing its focus ring
// on the way. A state pictured in one appearance is pictured in the other
// this way without starting the program again.
#include "ProgramAppearance.h"
#include "TestUtil.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vantle::test {

// Runs xdotool on the program's display with `arguments`: whether it did,
// and its output into `output` when given.
using Xdotool = std::function<bool(const QStringList& arguments, QString* output)>;

// Switches from dark to light or back (`to`); whether the program took it,
// the window that had the keys has them again and the pointer is back.
inline bool switchAppearance(const Xdotool& xdotool, const QString& to) {
    const auto output = [&](const QStringList& arguments) {
        QString text;
        xdotool(arguments, &text);
        return text.trimmed();
    };
    const auto focused = [&] { return output({"getwindowfocus"}); };
    const auto visible = [&](const QString& name) {
        return output({"search", "--onlyvisible", "--name", name}).split('\n', Qt::SkipEmptyParts);
    };
    const auto programWindows = [&] {
        return output({"search", "--onlyvisible", "--class", "vantle"}).split('\n', Qt::SkipEmptyParts);
    };
    const QString had = focused();
    const QString pointer = output({"getmouselocation", "--shell"});
    const QString x = pointer.section("X=", 1).section('\n', 0, 0);
    const QString y = pointer.section("Y=", 1).section('\n', 0, 0);
    const QString main = visible("^vantle$").value(0);
    if (had.isEmpty() || x.isEmpty() || main.isEmpty())
        return false;

    // The application menu, the first on the menu bar, and Settings in it.
    const QStringList before = programWindows();
    if (!xdotool({"mousemove", "--window", main, "29", "9", "click", "1"}, nullptr) ||
        !waitUntil([&] { return programWindows().size() > before.size(); }, 10000))
        return false;
    xdotool({"key", "s"}, nullptr);
    QString settings;
    if (!waitUntil([&] { return !(settings = visible("^Settings$").value(0)).isEmpty() && focused() == settings; },
                   20000))
        return false;
    xdotool({"key", to == QStringLiteral("light") ? "Left" : "Right"}, nullptr);
    const bool taken = waitUntil([&] { return programAppearance({}) == to; }, 10000);
    xdotool({"key", "Escape"}, nullptr);
    if (!waitUntil([&] { return visible("^Settings$").isEmpty(); }, 10000))
        return false;
    // A window manager hands the keys on (not always to the window that had
    // them); on a bare X server nobody does.
    if (!waitUntil([&] { return focused() == had; }, 200) &&
        !xdotool({"windowactivate", "--sync", had}, nullptr))
        xdotool({"windowfocus", "--sync", had}, nullptr);
    xdotool({"mousemove", x, y}, nullptr);
    return taken && waitUntil([&] { return focused() == had; }, 10000);
}

// The appearance other than `appearance`.
inline QString otherAppearance(const QString& appearance) {
    return appearance == QStringLiteral("dark") ? QStringLiteral("light") : QStringLiteral("dark");
}

} // namespace vantle::test
