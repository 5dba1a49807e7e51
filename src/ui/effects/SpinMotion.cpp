/*
 * Integrates a spin angle in degrees. Friction slows it first, then a spring carries it on to a
 * whole turn, where it rests. A kick returns it to the friction phase from any state.
 */
#include "SpinMotion.h"

#include <algorithm>
#include <cmath>

namespace vantle {

void SpinMotion::kick() {
    m_speed = std::abs(m_speed) > kStillSpeed ? std::min(m_speed + kKick, kMaximumSpeed) : kKick;
    m_springing = false;
    m_resting = false;
}

void SpinMotion::advance(double seconds) {
    // Small steps keep the spring stable whatever the frame rate.
    while (seconds > 0 && !m_resting) {
        const double dt = std::min(seconds, 0.004);
        seconds -= dt;
        if (!m_springing) {
            m_speed = std::max(0.0, m_speed - kFriction * dt);
            m_angle += m_speed * dt;
            if (m_speed <= kFreeSpeed) {
                m_springing = true;
                // Rounds up so the spin finishes forwards: 800 goes to 1080.
                m_target = std::ceil(m_angle / 360.0) * 360.0;
                // Already on a whole turn, so it goes one further: 720 goes to 1080.
                if (m_target - m_angle < 1e-6)
                    m_target += 360.0;
            }
            continue;
        }
        // Critically damped towards the whole turn, response 1 s.
        const double omega = 2 * M_PI;
        const double acceleration = omega * omega * (m_target - m_angle) - 2 * omega * m_speed;
        m_speed += acceleration * dt;
        m_angle += m_speed * dt;
        // A spring only approaches its target, so close and slow enough counts as arrived.
        if (std::abs(m_target - m_angle) < 0.05 && std::abs(m_speed) < 1) {
            m_angle = m_target;
            m_speed = 0;
            m_resting = true;
            m_springing = false;
        }
    }
}

} // namespace vantle
