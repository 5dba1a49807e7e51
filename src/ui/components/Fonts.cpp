#include "Fonts.h"

#include "platform/BackgroundPool.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QThreadPool>

namespace vantle {

namespace {
QFont make(const char* family, const char* fallback, int size, QFont::Weight weight) {
    QFont font;
    font.setFamilies({QString::fromLatin1(family), QString::fromLatin1(fallback)});
    font.setPixelSize(size);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
} // namespace

QFont Fonts::system(int size, QFont::Weight weight) { return make(kSystemFamily, "sans-serif", size, weight); }

QFont Fonts::monospaced(int size, QFont::Weight weight) {
    QFont font = make(kMonospacedFamily, "monospace", size, weight);
    font.setStyleHint(QFont::Monospace);
    return font;
}

void Fonts::installApplicationFont() { QGuiApplication::setFont(system(kBodySize)); }

void Fonts::preloadDatabase() {
    // Fonts are safe off the GUI thread; the database is shared, and filled
    // once by whichever thread asks first.
    BackgroundPool::instance()->start(
        [] { QFontMetricsF(system(kBodySize)).horizontalAdvance(QStringLiteral("Board")); });
}

} // namespace vantle
