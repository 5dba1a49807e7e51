/*
 * Combines the stored preference with the desktop's animation switch. Either one is enough to
 * reduce motion. A change to either ends in reconsider(), which emits changed() only if the
 * combined answer differs from the last one.
 */
#include "ReduceMotion.h"

#include "DesktopAnimationSetting.h"
#include "platform/Defaults.h"

namespace vantle {

ReduceMotion& ReduceMotion::shared() {
    // Never deleted, so it outlives static destruction at exit.
    static ReduceMotion* instance = new ReduceMotion();
    return *instance;
}

ReduceMotion::ReduceMotion() {
    // Gives reconsider() its baseline before any change can arrive.
    m_lastOn = isOn();
    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(kDefaultsKey))
            reconsider();
    });
    m_desktopSetting = new DesktopAnimationSetting(this);
    connect(m_desktopSetting, &DesktopAnimationSetting::enabledChanged, this,
            &ReduceMotion::setDesktopAnimationsEnabled);
    m_desktopSetting->start();
}

bool ReduceMotion::isOn() const {
    return Defaults::standard().boolValue(QLatin1String(kDefaultsKey)).value_or(false) || !m_desktopAnimations;
}

void ReduceMotion::setDesktopAnimationsEnabled(bool enabled) {
    m_desktopAnimations = enabled;
    reconsider();
}

void ReduceMotion::reconsider() {
    const bool on = isOn();
    if (on == m_lastOn)
        return;
    m_lastOn = on;
    emit changed(on);
}

} // namespace vantle
