/*
 * Turns a symbol name into a tinted pixmap and draws it sharply. paint() asks pixmap() for a
 * picture at the painter's device pixel ratio; on a cache miss pixmap() has prepared() load the
 * SVG and fit its stroke to whole pixels, renders it in black and then replaces the black with the
 * colour. Two function-level caches live for the whole run: one of parsed SVGs, which knows no
 * colour, and one of finished pixmaps, which does. Because the result is a QPixmap, calls belong
 * on the GUI thread.
 */
#include "Symbols.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <memory>
#include <optional>

// Resources of a static library must be registered by name, outside any
// namespace.
static void registerBundledResources() { Q_INIT_RESOURCE(vantle); }

namespace vantle {

namespace {

// Symbol name to file in the icon set.
const QHash<QString, QString>& symbolFiles() {
    // Built once, at the first lookup. Each value is a bare file name, to which resourcePath()
    // adds the folder; a key listed twice would keep its later file.
    static const QHash<QString, QString> files{
        {QStringLiteral("xmark"), QStringLiteral("x.svg")},
        {QStringLiteral("checkmark"), QStringLiteral("check.svg")},
        {QStringLiteral("plus"), QStringLiteral("plus.svg")},
        {QStringLiteral("ellipsis"), QStringLiteral("dots-filled.svg")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("alert-triangle-filled.svg")},
        {QStringLiteral("pencil"), QStringLiteral("pencil.svg")},
        {QStringLiteral("sparkles"), QStringLiteral("sparkles.svg")},
        {QStringLiteral("waveform"), QStringLiteral("wave-sine.svg")},
        {QStringLiteral("doc.text"), QStringLiteral("file-text.svg")},
        {QStringLiteral("arrow.right"), QStringLiteral("arrow-right.svg")},
        {QStringLiteral("scale.3d"), QStringLiteral("scale.svg")},
        {QStringLiteral("diamond.fill"), QStringLiteral("diamond-filled.svg")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("circle-check-filled.svg")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("alert-circle-filled.svg")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("info-circle-filled.svg")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron-right.svg")},
        {QStringLiteral("chevron.down"), QStringLiteral("chevron-down.svg")},
        {QStringLiteral("star"), QStringLiteral("star.svg")},
        {QStringLiteral("folder"), QStringLiteral("folder.svg")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search.svg")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-plus.svg")},
        {QStringLiteral("doc.badge.plus"), QStringLiteral("file-plus.svg")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("layout-grid.svg")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("upload.svg")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("circle-x-filled.svg")},
        {QStringLiteral("tag.fill"), QStringLiteral("tag-filled.svg")},
        {QStringLiteral("tag"), QStringLiteral("tag.svg")},
        {QStringLiteral("person.fill"), QStringLiteral("user-filled.svg")},
        {QStringLiteral("hand.raised"), QStringLiteral("hand-stop.svg")},
        {QStringLiteral("text.cursor"), QStringLiteral("cursor-text.svg")},
        {QStringLiteral("asterisk"), QStringLiteral("asterisk.svg")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("adjustments-horizontal.svg")},
        {QStringLiteral("arrow.up"), QStringLiteral("arrow-up.svg")},
        {QStringLiteral("xmark.circle"), QStringLiteral("circle-x.svg")},
        {QStringLiteral("circle.dotted"), QStringLiteral("circle-dotted.svg")},
        {QStringLiteral("circle"), QStringLiteral("circle.svg")},
        {QStringLiteral("person.badge.key"), QStringLiteral("user-key.svg")},
        {QStringLiteral("textformat.size"), QStringLiteral("text-size.svg")},
        {QStringLiteral("bold"), QStringLiteral("bold.svg")},
        {QStringLiteral("italic"), QStringLiteral("italic.svg")},
        {QStringLiteral("curlybraces"), QStringLiteral("braces.svg")},
        {QStringLiteral("link"), QStringLiteral("link.svg")},
        {QStringLiteral("list.bullet"), QStringLiteral("list.svg")},
        {QStringLiteral("list.number"), QStringLiteral("list-numbers.svg")},
        {QStringLiteral("checklist"), QStringLiteral("list-check.svg")},
        {QStringLiteral("quote.opening"), QStringLiteral("quote.svg")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("code.svg")},
        {QStringLiteral("terminal"), QStringLiteral("terminal-2.svg")},
        {QStringLiteral("rectangle.stack.badge.sparkles"), QStringLiteral("stack-2.svg")},
        {QStringLiteral("circle.lefthalf.filled"), QStringLiteral("circle-half-2.svg")},
        {QStringLiteral("command"), QStringLiteral("command.svg")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("circle-arrow-down.svg")},
        {QStringLiteral("info.circle"), QStringLiteral("info-circle.svg")},
        {QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("logout.svg")},
        {QStringLiteral("person"), QStringLiteral("user.svg")},
        {QStringLiteral("arrow.left"), QStringLiteral("arrow-left.svg")},
        {QStringLiteral("lock.trianglebadge.exclamationmark"), QStringLiteral("lock-exclamation.svg")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("alert-triangle.svg")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("device-laptop.svg")},
        {QStringLiteral("cloud"), QStringLiteral("cloud.svg")},
        {QStringLiteral("circle.hexagongrid"), QStringLiteral("hexagons.svg")},
        {QStringLiteral("lock.shield"), QStringLiteral("shield-lock.svg")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("copy.svg")},
        {QStringLiteral("key"), QStringLiteral("key.svg")},
        {QStringLiteral("eye"), QStringLiteral("eye.svg")},
        {QStringLiteral("eye.slash"), QStringLiteral("eye-off.svg")},
        {QStringLiteral("arrow.up.right"), QStringLiteral("arrow-up-right.svg")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("refresh.svg")},
        {QStringLiteral("paperclip"), QStringLiteral("paperclip.svg")},
        {QStringLiteral("play.fill"), QStringLiteral("player-play-filled.svg")},
        {QStringLiteral("trash"), QStringLiteral("trash.svg")},
        {QStringLiteral("calendar"), QStringLiteral("calendar.svg")},
        {QStringLiteral("calendar.badge.plus"), QStringLiteral("calendar-plus.svg")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron-left.svg")},
        {QStringLiteral("plus.circle"), QStringLiteral("circle-plus.svg")},
        {QStringLiteral("tray.and.arrow.up"), QStringLiteral("inbox.svg")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("circle-check.svg")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("arrow-back-up.svg")},
        {QStringLiteral("sparkle"), QStringLiteral("sparkle.svg")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("rosette-discount-check-filled.svg")},
    };
    return files;
}

// Stroke width in units of the icons' 24-unit grid.
double strokeUnits(QFont::Weight weight) {
    // Tested from the heaviest down, so a weight between two steps takes the lower one: ExtraBold
    // gives 2.5, Normal falls through to 1.75.
    if (weight >= QFont::Bold)
        return 2.5;
    if (weight >= QFont::DemiBold)
        return 2.25;
    if (weight >= QFont::Medium)
        return 2.0;
    return 1.75;
}

// A symbol ready to draw at one pixel size: its SVG with the stroke widened
// or narrowed to whole device pixels, and whether odd-width strokes need a
// half-pixel shift to sit on pixel centres.
struct PreparedSymbol {
    // Shared, since QSvgRenderer cannot be copied while this struct is copied into and out of the
    // cache.
    std::shared_ptr<QSvgRenderer> renderer;
    // Stays false for an icon whose stroke was not refitted.
    bool halfPixelShift = false;
};

// Loads and refits one SVG per name, weight and pixel side. `side` must be at least 1, as the
// stroke arithmetic divides by it. A failure returns nothing and is not remembered, so the next
// call tries again.
std::optional<PreparedSymbol> prepared(const QString& name, QFont::Weight weight, int side) {
    static QHash<QString, PreparedSymbol> made;
    const QString key = QStringLiteral("%1/%2/%3").arg(name).arg(int(weight)).arg(side);
    if (auto it = made.constFind(key); it != made.constEnd())
        return *it;
    const QString path = Symbols::resourcePath(name);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray svg = file.readAll();
    // Which opaque colour goes in does not matter: pixmap() keeps only the alpha of what is
    // rendered.
    svg.replace("currentColor", "#000000");
    PreparedSymbol symbol;
    // Matches this exact spelling only; an SVG without it is rendered as it is, whatever the
    // weight.
    if (svg.contains("stroke-width=\"2\"")) {
        // Heavier weights round up sooner, so bold stays visibly bold.
        const double pixels = std::max(1.0, std::floor(strokeUnits(weight) * side / 24.0 + 0.6));
        // Back to grid units, because the SVG is scaled to `side` when rendered. At side 16,
        // Medium gives 2.0 * 16 / 24 + 0.6 = 1.93, so 1 pixel or 1.5 units; DemiBold gives 2.1, so
        // 2 pixels or 3 units.
        const double units = pixels * 24.0 / side;
        svg.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(units, 'f', 4) + "\"");
        symbol.halfPixelShift = int(pixels) % 2 == 1;
    }
    symbol.renderer = std::make_shared<QSvgRenderer>(svg);
    if (!symbol.renderer->isValid())
        return std::nullopt;
    made.insert(key, symbol);
    return symbol;
}

// A made picture's key, looked up at every paint of every symbol: not text,
// which took longer to write than the picture took to find.
struct PixmapKey {
    QString name;
    qreal pointSize;
    int weight;
    QRgb color;
    qreal devicePixelRatio;
    bool operator==(const PixmapKey&) const = default;
};

// Hashes the same five fields that operator== compares, so equal keys land together. QHash finds
// it through the key's namespace.
size_t qHash(const PixmapKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.name, key.pointSize, key.weight, key.color, key.devicePixelRatio);
}

} // namespace

QString Symbols::resourcePath(const QString& name) {
    // A static initialiser runs once, and here before the first path is returned, so the files are
    // registered by the time prepared() opens one.
    static const bool registered = (registerBundledResources(), true);
    Q_UNUSED(registered);
    const auto it = symbolFiles().constFind(name);
    return it == symbolFiles().constEnd() ? QString() : QStringLiteral(":/icons/tabler/") + *it;
}

// Rounded to whole units before the device ratio comes in: 8 gives 10, 13 gives 16.25 and so 16.
qreal Symbols::boxSize(qreal pointSize) { return std::round(pointSize * 1.25); }

QPixmap Symbols::pixmap(const QString& name, qreal pointSize, QFont::Weight weight, const QColor& color,
                        qreal devicePixelRatio) {
    static QHash<PixmapKey, QPixmap> cache;
    // rgba() has 8 bits per channel, alpha included, so the same colour at two opacities makes two
    // pictures.
    const PixmapKey key{name, pointSize, int(weight), color.rgba(), devicePixelRatio};
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // Rounded up so that the box is not cut short: 10 points give a box of 13, which at ratio 1.25
    // is 16.25 and becomes 17 pixels.
    const int side = int(std::ceil(boxSize(pointSize) * devicePixelRatio));
    const auto symbol = prepared(name, weight, side);
    if (!symbol)
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and the tint below would colour whatever alpha was
    // left there.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is changed and converted below.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Grid lines fall on pixel edges; an odd-width stroke is sharp only
        // on pixel centres.
        const qreal shift = symbol->halfPixelShift ? 0.5 : 0.0;
        // A 1-pixel stroke centred on edge 8 would cover 7.5 to 8.5, half of two pixels; shifted
        // it fills 8 to 9.
        symbol->renderer->render(&painter, QRectF(shift, shift, side, side));
        // SourceIn keeps the drawn alpha, antialiased edges included, and takes the colour from
        // the fill; a translucent colour scales that alpha down.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    // Set only after painting: with the ratio in place the painter would work in logical units and
    // the `side` square would come out too large.
    image.setDevicePixelRatio(devicePixelRatio);
    QPixmap made = QPixmap::fromImage(image);
    cache.insert(key, made);
    return made;
}

void Symbols::paint(QPainter& painter, const QRectF& rect, const QString& name, qreal pointSize,
                    QFont::Weight weight, const QColor& color) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = pixmap(name, pointSize, weight, color, dpr);
    if (image.isNull())
        return;
    const QSizeF size = image.deviceIndependentSize();
    QPointF topLeft = rect.center() - QPointF(size.width() / 2, size.height() / 2);
    // Whole device pixels keep the strokes sharp.
    const QPointF device = painter.transform().map(topLeft);
    // The transform leaves out the device pixel ratio, so it is multiplied in for the rounding: at
    // ratio 1.5, 10.5 is pixel 15.75, goes to 16 and comes back as 10.67.
    const QPointF snapped(std::round(device.x() * dpr) / dpr, std::round(device.y() * dpr) / dpr);
    // Mapping both points back and subtracting gives the nudge in painter units: under a scale of
    // 2, a device shift of 0.5 moves topLeft by 0.25.
    topLeft += painter.transform().inverted().map(snapped) - painter.transform().inverted().map(device);
    painter.drawPixmap(topLeft, image);
}

} // namespace vantle
