#pragma once

#include <QObject>

namespace vantle {

class DesktopAnimationSetting;

// Whether views should replace their springs and eases with
// Animation::instant(): the user's "reduceMotion" default, or the desktop's
// animations switched off.
class ReduceMotion : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kDefaultsKey = "reduceMotion";

    // The process-wide instance; lives on the GUI thread.
    static ReduceMotion& shared();

    bool isOn() const;
    bool desktopAnimationsEnabled() const { return m_desktopAnimations; }
    void setDesktopAnimationsEnabled(bool enabled);

signals:
    void changed(bool on);

private:
    ReduceMotion();
    void reconsider();

    bool m_desktopAnimations = true;
    bool m_lastOn = false;
    DesktopAnimationSetting* m_desktopSetting = nullptr;
};

// Shorthand for views deciding between their animation and an instant change.
inline bool reducesMotion() { return ReduceMotion::shared().isOn(); }

} // namespace vantle
