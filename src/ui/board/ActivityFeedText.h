#pragma once

#include "model/CardEvent.h"

#include <QHash>
#include <QLocale>
#include <QString>

#include <utility>

namespace vantle {

// The words of the card inspector's activity feed.
class ActivityFeedText {
public:
    // Events closer to the present than this read "now".
    static constexpr double kNowSeconds = 5;

    // "You moved this to Done", "Created from Weekly sync", …
    static QString sentence(const CardEvent& event);
    // The symbol of the event's kind.
    static QString symbol(CardEvent::Kind kind);
    // "now", else an abbreviated relative time ("3 min. ago", "in 2 hr."),
    // in the locale's words. Both times are seconds since 1970.
    static QString relativeTime(double createdAt, double now, const QLocale& locale = QLocale());
    // Seconds from `now` until relativeTime() of the event reads otherwise.
    static double secondsUntilChange(double createdAt, double now);

    // relativeTime() for many events in one locale: each distinct text is
    // worded once (wording one takes the locale's formatter, which is slow).
    class RelativeTimes {
    public:
        explicit RelativeTimes(const QLocale& locale = QLocale()) : m_locale(locale) {}
        QString text(double createdAt, double now);

    private:
        QLocale m_locale;
        // By unit and signed count.
        QHash<std::pair<int, qint64>, QString> m_texts;
    };
};

} // namespace vantle
