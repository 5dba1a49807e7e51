#pragma once

#include <QString>

#include <optional>

namespace vantle {

// The add-column control: collapsed, or an inline form with a title.
class AddColumnModel {
public:
    bool isAdding() const { return m_isAdding; }
    const QString& title() const { return m_title; }

    // Opens the form, with a title kept from a form that never closed (a
    // crash, a quit): what is typed is kept on disk while it is typed
    // (ComposerDrafts::fields()), and commit lets it go, as does cancel once
    // it was changed: cancel on the kept words as they came back keeps them.
    void begin();
    // The title is such kept words, as they came back: the view selects
    // them, so typing replaces them.
    bool titleIsKept() const { return m_kept; }
    void setTitle(const QString& title);
    // The "Add column" button is enabled for a title with more than blanks.
    bool canCommit() const;
    // The trimmed title to add, after which the form collapses empty; none
    // (and the form stays as it is) when nothing but blanks was typed.
    std::optional<QString> commit();
    void cancel();

private:
    bool m_isAdding = false;
    QString m_title;
    bool m_kept = false;
};

} // namespace vantle
