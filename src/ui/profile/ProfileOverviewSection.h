/*
 * Declares the overview pane that ProfileView::makePane builds for ProfileRoute::overview. The
 * section pairs a ProfileOverviewModel, reached through model(), with pointers to the widgets
 * whose text or visibility can change. Input comes in through the constructor as shared objects
 * and callbacks, and a row's step to another pane leaves through onNavigate, which ProfileView
 * turns into a route change. ProfileView deletes the section when its route is left and makes a
 * new one on return, so nothing kept in these members lasts from one visit to the next.
 */
#pragma once

#include "ProfileOverviewModel.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>

namespace vantle {

class BadgeLabel;
class IconTile;
class InsetDivider;
class ProfileRowButton;
class ThemedLabel;

// The profile's first page: the title, the user card, and the
// Integrations, Settings and Account cards of rows. Its widgets are made
// once and updated whenever the session, the store or the settings change.
class ProfileOverviewSection : public QWidget {
    Q_OBJECT
public:
    // The first five arguments are references that ProfileView passes on from its own context, so
    // those objects have to outlive the section. The callbacks are taken by value, which lets
    // makePane move its set in.
    ProfileOverviewSection(BoardStore& store, UserSession& session, Updater& updater, ShortcutSettings& shortcuts,
                           Defaults& defaults, ProfileOverviewModel::RemoteSignOut remoteSignOut,
                           ProfileOverviewModel::Callbacks callbacks, QWidget* parent = nullptr);

    // Dereferences without a check, so it relies on the constructor having set m_model.
    ProfileOverviewModel& model() const { return *m_model; }

    // Reads everything the page shows afresh.
    void refresh();

    // For tests: the widgets by role.
    QWidget* signedInCard() const { return m_signedInCard; }
    QWidget* signedOutCard() const { return m_signedOutCard; }
    BadgeLabel* avatarLabel() const { return m_initial; }
    IconTile* placeholderAvatar() const { return m_placeholderAvatar; }
    ThemedLabel* nameLabel() const { return m_name; }
    ThemedLabel* emailLabel() const { return m_email; }
    QAbstractButton* openBoardButton() const { return m_openBoard; }
    QAbstractButton* signInButton() const { return m_signIn; }
    ThemedLabel* aiToolsStatusLabel() const { return m_aiStatus; }
    ThemedLabel* granolaStatusLabel() const { return m_granolaStatus; }
    ThemedLabel* captureSubtitleLabel() const { return m_captureSubtitle; }
    ThemedLabel* updatesSubtitleLabel() const { return m_updatesSubtitle; }
    ThemedLabel* aboutSubtitleLabel() const { return m_aboutSubtitle; }
    ProfileRowButton* row(const QString& title) const;
    QWidget* appearanceRow() const { return m_appearanceRow; }
    ThemedLabel* appearanceSubtitleLabel() const { return m_appearanceSubtitle; }
    BadgeLabel* appearanceBadge() const { return m_appearanceBadge; }
    bool showsSignOutRow() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeUserCards();
    // Takes finished rows, so each row has to be made before the card that holds it.
    QWidget* section(const QString& title, const QList<QWidget*>& rows);
    // The two ThemedLabel** arguments are outputs: they let one call return the row and also hand
    // over the labels that later updates write to.
    ProfileRowButton* navigationRow(const QString& symbol, const QString& title, ThemedLabel** subtitle,
                                    const QString& subtitleText, ThemedLabel** status, std::function<void()> action);

    // Unlike the pointers below, this one has no default, so the constructor must give it a value.
    ProfileOverviewModel* m_model;
    QWidget* m_signedInCard = nullptr;
    QWidget* m_signedOutCard = nullptr;
    BadgeLabel* m_initial = nullptr;
    IconTile* m_placeholderAvatar = nullptr;
    ThemedLabel* m_name = nullptr;
    ThemedLabel* m_email = nullptr;
    QAbstractButton* m_openBoard = nullptr;
    QAbstractButton* m_signIn = nullptr;
    ThemedLabel* m_aiStatus = nullptr;
    ThemedLabel* m_granolaStatus = nullptr;
    ThemedLabel* m_captureSubtitle = nullptr;
    ThemedLabel* m_updatesSubtitle = nullptr;
    ThemedLabel* m_aboutSubtitle = nullptr;
    QWidget* m_appearanceRow = nullptr;
    ThemedLabel* m_appearanceSubtitle = nullptr;
    BadgeLabel* m_appearanceBadge = nullptr;
    ProfileRowButton* m_signOutRow = nullptr;
    InsetDivider* m_signOutDivider = nullptr;
    // One button per key: inserting a second row under the same key would replace the first in
    // this lookup.
    QHash<QString, ProfileRowButton*> m_rows;
};

} // namespace vantle
