#pragma once

#include <QFont>

namespace vantle {

// The system font (Inter) and the monospaced font (JetBrains Mono). Sizes are
// in points, drawn as that many pixels at scale 1.
class Fonts {
public:
    static constexpr const char* kSystemFamily = "Inter";
    static constexpr const char* kMonospacedFamily = "JetBrains Mono";
    // The size of body text when nothing else is asked for.
    static constexpr int kBodySize = 13;

    static QFont system(int size, QFont::Weight weight = QFont::Normal);
    static QFont monospaced(int size, QFont::Weight weight = QFont::Normal);

    // Makes the system font at body size the application's default font.
    static void installApplicationFont();

    // Reads the system's font configuration on a worker thread, so that the
    // first text measured on the GUI thread does not wait for it.
    static void preloadDatabase();
};

} // namespace vantle
