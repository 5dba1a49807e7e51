#include "ActivityFeedText.h"

#include <cmath>

namespace vantle {

namespace {

QString actorName(CardEvent::Actor actor) {
    return actor == CardEvent::Actor::claude ? QStringLiteral("Claude") : QStringLiteral("You");
}

// A nil detail takes the fallback; an empty one is used as it is.
QString detailOr(const CardEvent& event, const char* fallback) {
    return event.detail ? *event.detail : QString::fromUtf8(fallback);
}

struct Unit {
    double seconds;
    const char* one;
    const char* many;
};

// Largest first.
constexpr Unit kUnits[] = {
    {365 * 86400.0, "yr.", "yr."}, {30 * 86400.0, "mo.", "mo."}, {7 * 86400.0, "wk.", "wk."},
    {86400.0, "day", "days"},      {3600.0, "hr.", "hr."},       {60.0, "min.", "min."},
    {1.0, "sec.", "sec."},
};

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

QString ActivityFeedText::relativeTime(double createdAt, double now) {
    const double difference = now - createdAt;
    const double distance = std::abs(difference);
    if (distance < kNowSeconds)
        return QStringLiteral("now");
    for (const Unit& unit : kUnits) {
        if (distance < unit.seconds)
            continue;
        const qint64 count = qint64(std::floor(distance / unit.seconds));
        const QString amount =
            QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(count == 1 ? unit.one : unit.many);
        return difference >= 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    }
    return QStringLiteral("now");
}

double ActivityFeedText::secondsUntilChange(double createdAt, double now) {
    const double difference = now - createdAt;
    const double distance = std::abs(difference);
    if (distance < kNowSeconds)
        return kNowSeconds - difference;
    for (const Unit& unit : kUnits) {
        if (distance < unit.seconds)
            continue;
        const double intoUnit = std::fmod(distance, unit.seconds);
        if (difference < 0) // ahead: the count drops as the moment nears
            return intoUnit;
        double next = unit.seconds - intoUnit;
        // The next larger unit can begin before the count moves on (weeks
        // into months).
        for (const Unit& larger : kUnits) {
            if (larger.seconds > distance)
                next = std::min(next, larger.seconds - distance);
        }
        return next;
    }
    return kNowSeconds - difference;
}

} // namespace vantle
