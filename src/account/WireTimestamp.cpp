/*
 * Turns JSON values into seconds since 1970. Numbers pass through unchanged; strings go through a
 * pattern match, range checks and a shift to UTC, and a failure at any of these gives an empty
 * result.
 */
#include "WireTimestamp.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace vantle {

namespace {
// With or without a fraction of 1 to 3 digits; "Z" or a "+hh:mm" offset.
// ASCII digits only: \d would take any script's digits.
std::optional<double> parse(const QString& text, bool withFraction) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\.([0-9]{1,3}))?(Z|[+-][0-9]{2}:[0-9]{2})$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    // Group 7 is the fraction, so each call accepts just one of the two forms.
    if (!match.hasMatch() || match.hasCaptured(7) != withFraction)
        return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    // The pattern checks digits only; this rejects 30 February, hour 24 and a leap second written
    // as 60.
    if (!date.isValid() || number(4) > 23 || number(5) > 59 || number(6) > 59)
        return std::nullopt;
    const QString zone = match.captured(8);
    int offsetSeconds = 0;
    if (zone != QLatin1String("Z")) {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // The offset is how far local time runs ahead of UTC, so it is subtracted below: 02:00 at
        // +02:00 gives 7200 and ends as 00:00 UTC.
        offsetSeconds = (hours * 60 + minutes) * 60 * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    const QDateTime utc(date, QTime(number(4), number(5), number(6)), Qt::UTC);
    double seconds = static_cast<double>(utc.toSecsSinceEpoch() - offsetSeconds);
    const QString fraction = match.captured(7);
    // Scaling by the digit count makes "5" 0.5 and "05" 0.05.
    if (!fraction.isEmpty())
        seconds += fraction.toInt() / std::pow(10.0, fraction.size());
    return seconds;
}
} // namespace

std::optional<double> WireTimestamp::parseInternetDateTime(const QString& text) {
    // Fractions longer than milliseconds are cut to three digits first.
    static const QRegularExpression longFraction(QStringLiteral(R"((\.[0-9]{3})[0-9]+)"));
    // Cutting truncates, never rounds: ".1239" becomes ".123".
    QString cut = text;
    cut.replace(longFraction, QStringLiteral("\\1"));
    if (const auto seconds = parse(cut, true))
        return seconds;
    return parse(text, false);
}

WireTimestamp WireTimestamp::fromJson(const QJsonValue& value) {
    if (value.isDouble())
        return {value.toDouble()};
    if (value.isString())
        return {parseInternetDateTime(value.toString())};
    return {};
}

// A member that is present but unreadable gives a timestamp without seconds, which callers can
// tell from a missing one.
std::optional<WireTimestamp> WireTimestamp::optionalMember(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return fromJson(value);
}

} // namespace vantle
