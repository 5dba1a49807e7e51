/*
 * Packs a dragged card's id into MIME data under two formats and reads ids back out, the card type
 * taking precedence over plain text.
 */
#include "CardDragPayload.h"

namespace vantle::CardDragPayload {

std::unique_ptr<QMimeData> make(const QString& cardId) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(kMimeType), cardId.toUtf8());
    data->setText(cardId);
    return data;
}

bool isCardDrag(const QMimeData& data) { return data.hasFormat(QString::fromLatin1(kMimeType)); }

bool isDroppable(const QMimeData& data) { return isCardDrag(data) || data.hasText(); }

QStringList texts(const QMimeData& data) {
    const QString payload = isCardDrag(data) ? QString::fromUtf8(data.data(QString::fromLatin1(kMimeType)))
                                             : data.hasText() ? data.text()
                                                              : QString();
    // Blank lines are skipped, so a payload of "a", an empty line and "b" yields two entries, not
    // three.
    return payload.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace vantle::CardDragPayload
