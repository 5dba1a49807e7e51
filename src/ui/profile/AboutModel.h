#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace vantle {

// The about window's click counter: every click on the icon is counted;
// with motion allowed each one spins the icon and every fifth also starts
// a burst. Lives as long as the window's view.
class AboutModel : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kBurstEvery = 5;

    using QObject::QObject;

    qint64 iconTapCount() const { return m_tapCount; }
    qint64 iconSpinTick() const { return m_spinTick; }
    qint64 iconSprayTick() const { return m_sprayTick; }

    // One click, with the reduce-motion setting as it is at this moment.
    void handleIconTap(bool reduceMotion);

    // "?" when the information lacks the value or it is not a text.
    static QString appVersion(const std::optional<QVariantMap>& bundleInfo);
    static QString buildNumber(const std::optional<QVariantMap>& bundleInfo);

signals:
    void spin();
    void spray();

private:
    qint64 m_tapCount = 0;
    qint64 m_spinTick = 0;
    qint64 m_sprayTick = 0;
};

} // namespace vantle
