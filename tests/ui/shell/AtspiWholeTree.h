#pragma once

// The program's whole AT-SPI tree, shown or not: what a screen reader may
// still reach of what is hidden (an object reading as focused, a card
// deleted long ago), which a walk of the showing objects leaves out.

#include <atspi/atspi.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vantle::test {

struct TreeObject {
    QString name;
    AtspiRole role = ATSPI_ROLE_INVALID;
    bool focused = false;
    bool focusable = false;
    bool showing = false;

    QString describe() const {
        return QStringLiteral("%1 \"%2\"%3%4")
            .arg(QString::fromUtf8(atspi_role_get_name(role)), name,
                 showing ? QString() : QStringLiteral(" (hidden)"),
                 focusable ? QString() : QStringLiteral(" (not focusable)"));
    }
};

// Every object below `root`, depth first.
inline std::vector<TreeObject> wholeTree(AtspiAccessible* root, int budget = 20000) {
    std::vector<TreeObject> objects;
    std::function<void(AtspiAccessible*, int)> visit = [&](AtspiAccessible* parent, int depth) {
        GError* error = nullptr;
        const gint count = atspi_accessible_get_child_count(parent, &error);
        g_clear_error(&error);
        for (gint i = 0; i < count && budget > 0; ++i, --budget) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(parent, i, &error);
            g_clear_error(&error);
            if (!child)
                continue;
            atspi_accessible_clear_cache(child);
            TreeObject object;
            gchar* name = atspi_accessible_get_name(child, &error);
            g_clear_error(&error);
            object.name = QString::fromUtf8(name ? name : "");
            g_free(name);
            object.role = atspi_accessible_get_role(child, &error);
            g_clear_error(&error);
            if (AtspiStateSet* states = atspi_accessible_get_state_set(child)) {
                object.focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
                object.focusable = atspi_state_set_contains(states, ATSPI_STATE_FOCUSABLE);
                object.showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
                g_object_unref(states);
            }
            objects.push_back(object);
            if (depth < 60)
                visit(child, depth + 1);
            g_object_unref(child);
        }
    };
    visit(root, 0);
    return objects;
}

// The objects that read as focused, hidden ones too. A view's current item
// reads so beside its view, as every toolkit's does: left out.
inline QStringList focusedObjects(const std::vector<TreeObject>& objects) {
    QStringList focused;
    for (const TreeObject& object : objects) {
        if (object.focused && object.role != ATSPI_ROLE_TABLE_CELL && object.role != ATSPI_ROLE_TREE_ITEM)
            focused << object.describe();
    }
    return focused;
}

// The objects named `name`, hidden ones too.
inline QStringList objectsNamed(const std::vector<TreeObject>& objects, const QString& name) {
    QStringList found;
    for (const TreeObject& object : objects) {
        if (object.name == name)
            found << object.describe();
    }
    return found;
}

// A role that only holds others: a Tab stop on it is a stop on nothing.
inline bool isContainer(AtspiRole role) {
    switch (role) {
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_SCROLL_PANE:
    case ATSPI_ROLE_VIEWPORT:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_GROUPING:
    case ATSPI_ROLE_SPLIT_PANE:
    case ATSPI_ROLE_LAYERED_PANE:
    case ATSPI_ROLE_ROOT_PANE:
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
        return true;
    default:
        return false;
    }
}

} // namespace vantle::test
