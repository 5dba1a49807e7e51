#include "Symbols.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

// Resources of a static library must be registered by name, outside any
// namespace.
static void registerBundledResources() { Q_INIT_RESOURCE(vantle); }

namespace vantle {

namespace {

// Symbol name to file in the icon set.
const QHash<QString, QString>& symbolFiles() {
    static const QHash<QString, QString> files{
        {QStringLiteral("xmark"), QStringLiteral("x.svg")},
        {QStringLiteral("checkmark"), QStringLiteral("check.svg")},
        {QStringLiteral("plus"), QStringLiteral("plus.svg")},
        {QStringLiteral("ellipsis"), QStringLiteral("dots.svg")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("alert-triangle-filled.svg")},
    };
    return files;
}

// Stroke width in units of the icons' 24-unit grid.
QByteArray strokeWidth(QFont::Weight weight) {
    if (weight >= QFont::Bold)
        return "2.5";
    if (weight >= QFont::DemiBold)
        return "2.25";
    if (weight >= QFont::Medium)
        return "2";
    return "1.75";
}

// One renderer per symbol and weight, made from the file with its stroke
// width set and its colour black (the colour is applied to the pixels).
QSvgRenderer* renderer(const QString& name, QFont::Weight weight) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    const QString key = name + u'/' + QString::number(int(weight));
    if (auto it = renderers.constFind(key); it != renderers.constEnd())
        return it->get();
    const QString path = Symbols::resourcePath(name);
    if (path.isEmpty())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QByteArray svg = file.readAll();
    svg.replace("currentColor", "#000000");
    svg.replace("stroke-width=\"2\"", "stroke-width=\"" + strokeWidth(weight) + "\"");
    auto made = std::make_shared<QSvgRenderer>(svg);
    if (!made->isValid())
        return nullptr;
    renderers.insert(key, made);
    return made.get();
}

} // namespace

QString Symbols::resourcePath(const QString& name) {
    static const bool registered = (registerBundledResources(), true);
    Q_UNUSED(registered);
    const auto it = symbolFiles().constFind(name);
    return it == symbolFiles().constEnd() ? QString() : QStringLiteral(":/icons/tabler/") + *it;
}

qreal Symbols::boxSize(qreal pointSize) { return std::round(pointSize * 1.25); }

QPixmap Symbols::pixmap(const QString& name, qreal pointSize, QFont::Weight weight, const QColor& color,
                        qreal devicePixelRatio) {
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                            .arg(name)
                            .arg(pointSize)
                            .arg(int(weight))
                            .arg(color.name(QColor::HexArgb))
                            .arg(devicePixelRatio);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QSvgRenderer* svg = renderer(name, weight);
    if (!svg)
        return {};
    const int side = int(std::ceil(boxSize(pointSize) * devicePixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg->render(&painter, QRectF(0, 0, side, side));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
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
    const QPointF snapped(std::round(device.x() * dpr) / dpr, std::round(device.y() * dpr) / dpr);
    topLeft += painter.transform().inverted().map(snapped) - painter.transform().inverted().map(device);
    painter.drawPixmap(topLeft, image);
}

} // namespace vantle
