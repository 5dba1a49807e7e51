/*
 * Defines an entry of a card's history together with the texts that stand for its two enums in
 * coded form. The struct is a plain aggregate, which fromJson fills by position, so reordering its
 * fields changes what that code builds.
 */
#pragma once

#include "EnumText.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantle {

// One entry of a card's activity history.
struct CardEvent {
    enum class Kind { created, accepted, moved, completed, reopened, claudeSession, fileLinked };
    enum class Actor { user, claude, granola };

    QString id;
    QString cardId;
    Kind kind = Kind::created;
    Actor actor = Actor::user;
    std::optional<QString> detail;
    double createdAt = 0;

    QJsonObject toJson() const;
    // Throws DecodeError.
    static CardEvent fromJson(const QJsonObject& object);

    // Compares all fields, unlike Card, so two entries with the same id but different details are
    // unequal.
    friend bool operator==(const CardEvent&, const CardEvent&) = default;
};

size_t qHash(const CardEvent& event, size_t seed = 0) noexcept;

template <>
struct EnumText<CardEvent::Kind> {
    // The texts are part of the coded form, and two differ from their enumerators: claudeSession
    // is "claude_session" and fileLinked is "file_linked". Renaming an enumerator is harmless, but
    // changing a text breaks JSON already written.
    static constexpr std::array<std::pair<CardEvent::Kind, const char*>, 7> entries{{
        {CardEvent::Kind::created, "created"},
        {CardEvent::Kind::accepted, "accepted"},
        {CardEvent::Kind::moved, "moved"},
        {CardEvent::Kind::completed, "completed"},
        {CardEvent::Kind::reopened, "reopened"},
        {CardEvent::Kind::claudeSession, "claude_session"},
        {CardEvent::Kind::fileLinked, "file_linked"},
    }};
};

template <>
struct EnumText<CardEvent::Actor> {
    static constexpr std::array<std::pair<CardEvent::Actor, const char*>, 3> entries{{
        {CardEvent::Actor::user, "user"},
        {CardEvent::Actor::claude, "claude"},
        {CardEvent::Actor::granola, "granola"},
    }};
};

} // namespace vantle
