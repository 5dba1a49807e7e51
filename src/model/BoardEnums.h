/*
 * Defines the board's enumerations and, for each, a compile-time table pairing its values with
 * their texts. A new value needs an entry in its table as well.
 */
#pragma once

#include "EnumText.h"

namespace vantle {

// Kind of a board column; the Inbox is the column of type `identified`.
enum class ColumnType { identified, standard, review, done };

// Where a card came from.
enum class CardSource { granola, claude, manual, slack };

enum class Priority { high, medium, low };

enum class CardType { task, decision };

template <>
struct EnumText<ColumnType> {
    // The size is written out and must grow with the entries: too small does not compile, too
    // large leaves a trailing pair with a null text.
    static constexpr std::array<std::pair<ColumnType, const char*>, 4> entries{{
        {ColumnType::identified, "identified"},
        {ColumnType::standard, "standard"},
        {ColumnType::review, "review"},
        {ColumnType::done, "done"},
    }};
};

template <>
struct EnumText<CardSource> {
    static constexpr std::array<std::pair<CardSource, const char*>, 4> entries{{
        {CardSource::granola, "granola"},
        {CardSource::claude, "claude"},
        {CardSource::manual, "manual"},
        {CardSource::slack, "slack"},
    }};
};

template <>
struct EnumText<Priority> {
    static constexpr std::array<std::pair<Priority, const char*>, 3> entries{{
        {Priority::high, "high"},
        {Priority::medium, "medium"},
        {Priority::low, "low"},
    }};
};

template <>
struct EnumText<CardType> {
    // The scan reply does not read this table; it compares with its own "decision" literal, so a
    // changed text here does not reach it.
    static constexpr std::array<std::pair<CardType, const char*>, 2> entries{{
        {CardType::task, "task"},
        {CardType::decision, "decision"},
    }};
};

} // namespace vantle
