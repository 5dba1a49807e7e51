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
    // crash): what is typed is kept on disk while it is typed
    // (ComposerDrafts::fields()), and commit or cancel lets it go.
    void begin();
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
};

} // namespace vantle
