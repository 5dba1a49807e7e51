#pragma once

// The running program's appearance switched the way a person switches it,
// by keys: Ctrl+, opens the settings window with the keys on the theme in
// use, the arrow picks the one beside it (Light lies left of Dark), Escape
// closes the window, and the window that had the keys gets them back. A
// state pictured in one appearance is pictured in the other this way without
// starting the program again. The pointer is not moved, so what it hovered
// stays hovered.
#include "ProgramAppearance.h"
#include "TestUtil.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vantle::test {

// Runs xdotool on the program's display with `arguments`: whether it did,
// and its output into `output` when given.
using Xdotool = std::function<bool(const QStringList& arguments, QString* output)>;

// Switches from dark to light or back (`to`); whether the program took it
// and the window that had the keys has them again.
inline bool switchAppearance(const Xdotool& xdotool, const QString& to) {
    const auto focused = [&] {
        QString window;
        xdotool({"getwindowfocus"}, &window);
        return window;
    };
    const auto settings = [&] {
        QString windows;
        xdotool({"search", "--onlyvisible", "--name", "^Settings$"}, &windows);
        return windows.section('\n', 0, 0);
    };
    const QString had = focused();
    if (had.isEmpty() || !xdotool({"key", "--clearmodifiers", "ctrl+comma"}, nullptr))
        return false;
    QString window;
    if (!waitUntil([&] { return !(window = settings()).isEmpty() && focused() == window; }, 20000))
        return false;
    xdotool({"key", to == QStringLiteral("light") ? "Left" : "Right"}, nullptr);
    const bool taken = waitUntil([&] { return programAppearance({}) == to; }, 10000);
    xdotool({"key", "Escape"}, nullptr);
    if (!waitUntil([&] { return settings().isEmpty(); }, 10000))
        return false;
    // A window manager hands the keys back; on a bare X server nobody does.
    if (!waitUntil([&] { return focused() == had; }, 1000))
        xdotool({"windowfocus", "--sync", had}, nullptr);
    return taken && waitUntil([&] { return focused() == had; }, 10000);
}

// The appearance other than `appearance`.
inline QString otherAppearance(const QString& appearance) {
    return appearance == QStringLiteral("dark") ? QStringLiteral("light") : QStringLiteral("dark");
}

} // namespace vantle::test
