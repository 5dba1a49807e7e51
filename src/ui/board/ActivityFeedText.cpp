/*
 * Turns a card event into the words of the activity feed: a sentence, a symbol name and a relative
 * time. relativeTime() words a time, RelativeTimes keeps those words for reuse, and
 * secondsUntilChange() tells when they go stale. The last two find the largest whole unit from the
 * same kUnits table, which has to match the way DateText counts; otherwise a kept text could be
 * wrong or a redraw come at the wrong moment.
 */
#include "ActivityFeedText.h"

#include "platform/DateText.h"

#include <cmath>
#include <iterator>

namespace vantle {

namespace {

// Every actor but the one tested for here reads "You", so a sentence that must not say that has to
// branch before it uses the name, as the created case does.
QString actorName(CardEvent::Actor actor) {
    return actor == CardEvent::Actor::claude ? QStringLiteral("Claude") : QStringLiteral("You");
}

// A nil detail takes the fallback; an empty one is used as it is.
QString detailOr(const CardEvent& event, const char* fallback) {
    return event.detail ? *event.detail : QString::fromUtf8(fallback);
}

// The units DateText counts in, largest first.
constexpr double kUnits[] = {365 * 86400.0, 30 * 86400.0, 7 * 86400.0, 86400.0, 3600.0, 60.0, 1.0};

} // namespace

QString ActivityFeedText::sentence(const CardEvent& event) {
    const QString name = actorName(event.actor);
    switch (event.kind) {
    case CardEvent::Kind::created:
        if (event.actor == CardEvent::Actor::granola)
            return QStringLiteral("Created from ") + detailOr(event, "a meeting");
        return name + QStringLiteral(" created this");
    case CardEvent::Kind::accepted:
        return name + QStringLiteral(" accepted this from Inbox");
    case CardEvent::Kind::moved:
        return name + QStringLiteral(" moved this to ") + detailOr(event, "another column");
    case CardEvent::Kind::completed:
        return name + QStringLiteral(" completed this");
    case CardEvent::Kind::reopened:
        return name + QStringLiteral(" reopened this");
    case CardEvent::Kind::claudeSession:
        return QStringLiteral("Claude worked on this");
    case CardEvent::Kind::fileLinked:
        if (event.actor == CardEvent::Actor::claude)
            return QStringLiteral("Claude linked ") + detailOr(event, "a file");
        return QStringLiteral("Linked ") + detailOr(event, "a file");
    }
    return {};
}

QString ActivityFeedText::symbol(CardEvent::Kind kind) {
    switch (kind) {
    case CardEvent::Kind::created:
        return QStringLiteral("plus.circle");
    case CardEvent::Kind::accepted:
        return QStringLiteral("tray.and.arrow.up");
    case CardEvent::Kind::moved:
        return QStringLiteral("arrow.right");
    case CardEvent::Kind::completed:
        return QStringLiteral("checkmark.circle");
    case CardEvent::Kind::reopened:
        return QStringLiteral("arrow.uturn.backward");
    case CardEvent::Kind::claudeSession:
        return QStringLiteral("sparkle");
    case CardEvent::Kind::fileLinked:
        return QStringLiteral("doc.text");
    }
    return {};
}

QString ActivityFeedText::relativeTime(double createdAt, double now, const QLocale& locale) {
    if (std::abs(now - createdAt) < kNowSeconds)
        return DateText::now(locale);
    return DateText::relative(createdAt, now, locale, DateText::Width::abbreviated);
}

// The first unit that fits at least once makes the key, together with its count: 150 and 170
// seconds ago are both unit 5, count -2, and share one text. The sign keeps past and future apart.
QString ActivityFeedText::RelativeTimes::text(double createdAt, double now) {
    const double difference = createdAt - now;
    const double distance = std::abs(difference);
    if (distance < kNowSeconds)
        return relativeTime(createdAt, now, m_locale);
    // The words depend only on the largest whole unit and its count.
    for (int unit = 0; unit < int(std::size(kUnits)); ++unit) {
        const double count = std::floor(distance / kUnits[unit]);
        if (count < 1)
            continue;
        const std::pair<int, qint64> key(unit, qint64(difference < 0 ? -count : count));
        if (const auto found = m_texts.constFind(key); found != m_texts.constEnd())
            return *found;
        const QString worded = relativeTime(createdAt, now, m_locale);
        m_texts.insert(key, worded);
        return worded;
    }
    return relativeTime(createdAt, now, m_locale);
}

double ActivityFeedText::secondsUntilChange(double createdAt, double now) {
    const double difference = now - createdAt;
    const double distance = std::abs(difference);
    // "Now" lasts until kNowSeconds after the event, on whichever side of it we are: 2 seconds
    // past leaves 3, 2 seconds ahead leaves 7.
    if (distance < kNowSeconds)
        return kNowSeconds - difference;
    for (const double unit : kUnits) {
        if (distance < unit)
            continue;
        const double intoUnit = std::fmod(distance, unit);
        if (difference < 0) // ahead: the count drops as the moment nears
            return intoUnit;
        // 90 seconds ago is 30 into its minute, so the count moves on in 30.
        double next = unit - intoUnit;
        // The next larger unit can begin before the count moves on (weeks
        // into months).
        for (const double larger : kUnits) {
            // At 29 days the fifth week is 6 days off but the 30-day month only 1, so the answer
            // is 1 day.
            if (larger > distance)
                next = std::min(next, larger - distance);
        }
        return next;
    }
    return kNowSeconds - difference;
}

} // namespace vantle
