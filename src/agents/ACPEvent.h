/*
 * Carries one update from the adapter, or the exit of its process, as a plain value that can be
 * compared. ACPMessages fills the alternatives it parses from JSON, ACPConnection adds the exit,
 * and the receiver asks for an alternative with as().
 */
#pragma once

#include "ACPPermissionRequest.h"

#include <QString>

#include <optional>
#include <variant>

namespace vantle {

// What the client reports to its owner, one value per incoming update.
struct ACPEvent {
    struct AgentText {
        QString text;
        bool operator==(const AgentText&) const = default;
    };
    struct AgentThought {
        QString text;
        bool operator==(const AgentThought&) const = default;
    };
    struct ToolCall {
        QString id;
        QString title;
        QString status;
        std::optional<QString> preview;
        bool operator==(const ToolCall&) const = default;
    };
    // Status and title stay empty when the adapter sent no string for them, which differs from
    // sending an empty one.
    struct ToolCallUpdate {
        QString id;
        std::optional<QString> status;
        std::optional<QString> title;
        std::optional<QString> preview;
        bool operator==(const ToolCallUpdate&) const = default;
    };
    struct PermissionRequest {
        ACPPermissionRequest request;
        bool operator==(const PermissionRequest&) const = default;
    };
    struct ModeChanged {
        QString modeId;
        bool operator==(const ModeChanged&) const = default;
    };
    struct ProcessExited {
        qint32 code = 0;
        // At most the last 4000 grapheme clusters the adapter wrote to standard error.
        QString stderrTail;
        // Ended by a signal, whose number `code` then holds.
        bool crashed = false;
        bool operator==(const ProcessExited&) const = default;
    };

    using Payload = std::variant<AgentText, AgentThought, ToolCall, ToolCallUpdate, PermissionRequest,
                                 ModeChanged, ProcessExited>;

    Payload payload;

    // Null when the payload holds another alternative; the pointer leads into this event and must
    // not outlive it.
    template <typename T>
    const T* as() const { return std::get_if<T>(&payload); }

    bool operator==(const ACPEvent&) const = default;
};

} // namespace vantle
