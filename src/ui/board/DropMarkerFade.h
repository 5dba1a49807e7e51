#pragma once

#include <QObject>
#include <QString>
#include <QVariantAnimation>

#include <optional>

namespace vantle {

// Where a list's insertion marker is, and how far its fade has come: the
// marker fades in above its new card while the old one fades out.
class DropMarkerFade : public QObject {
    Q_OBJECT
public:
    explicit DropMarkerFade(QObject* parent = nullptr);

    // The card the marker is above; none hides it.
    void setTarget(const std::optional<QString>& cardId);
    const std::optional<QString>& target() const { return m_target; }
    // The card the marker is leaving, while it still fades out.
    std::optional<QString> fading() const;
    // 0 to 1: how much of the marker above this card is drawn now.
    qreal opacity(const QString& cardId) const;
    qreal progress() const { return m_progress; }

signals:
    void changed();

private:
    std::optional<QString> m_target;
    std::optional<QString> m_fading;
    qreal m_progress = 1;
    QVariantAnimation m_animation;
};

} // namespace vantle
