#pragma once

namespace vantle {

// The motion of a view spun by clicks, one turn at a time: a kick sets the
// speed to 360°/s, or adds 360°/s while the view still turns faster than
// 10°/s, never above 720°/s. Above 240°/s it turns freely and slows
// gradually; below that a spring carries it to the next whole turn, where it
// rests. Advanced in steps of time, so any clock can drive it.
class SpinMotion {
public:
    static constexpr double kKick = 360;
    static constexpr double kMaximumSpeed = 720;
    static constexpr double kStillSpeed = 10;
    static constexpr double kFreeSpeed = 240;
    // How quickly a free turn slows, in degrees per second per second.
    static constexpr double kFriction = 240;

    void kick();
    void advance(double seconds);

    double angle() const { return m_angle; }
    double speed() const { return m_speed; }
    bool isResting() const { return m_resting; }

private:
    double m_angle = 0;
    double m_speed = 0;
    double m_target = 0;
    bool m_springing = false;
    bool m_resting = true;
};

} // namespace vantle
