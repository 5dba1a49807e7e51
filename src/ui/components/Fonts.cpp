#include "Fonts.h"

#include <QGuiApplication>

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

} // namespace vantle
