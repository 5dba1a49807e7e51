#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantle::toolargs {

// Optional tool arguments: a member of the wrong JSON type reads as absent.

std::optional<QString> optionalString(const QJsonObject& arguments, const QString& key);
std::optional<bool> optionalBool(const QJsonObject& arguments, const QString& key);
// A number with no fractional part, clamped to the range of qint64.
std::optional<qint64> optionalInteger(const QJsonObject& arguments, const QString& key);
// An array whose every element is a string; one element of another type makes
// the whole member read as absent.
std::optional<QStringList> optionalStringList(const QJsonObject& arguments, const QString& key);

} // namespace vantle::toolargs
