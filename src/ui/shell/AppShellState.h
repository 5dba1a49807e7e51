#pragma once

#include "model/Card.h"
#include "store/AppSection.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace vantle {

class BoardStore;
class Defaults;
class UserSession;

// The rules of the main window's shell, without widgets: which section or
// the profile the detail area shows, the store's cross-screen requests, the
// first-run nudge on Files, the card inspector's form and the avatar.
class AppShellState : public QObject {
    Q_OBJECT
public:
    // Where the profile panel opens.
    enum class ProfileRoute { overview, granola };

    static constexpr int kCompactThreshold = 1000;
    static constexpr int kInspectorWidth = 440;
    static constexpr int kTopBarHeight = 44;
    static constexpr int kNudgeMs = 3000;
    static constexpr const char* kSelectionKey = "appShell.selection";
    static constexpr const char* kFilesNudgeShownKey = "vantle.firstRun.filesNudgeShown";

    // Reads the restored section (board unless a stored text names one).
    AppShellState(BoardStore& store, UserSession& session, Defaults& defaults, QObject* parent = nullptr);

    AppSection selection() const { return m_selection; }
    bool showProfile() const { return m_showProfile; }
    ProfileRoute pendingProfileRoute() const { return m_pendingProfileRoute; }
    std::optional<AppSection> filesPulseTarget() const { return m_filesPulseTarget; }
    bool isNudgeRunning() const { return m_nudgeTimer.isActive(); }

    // The window's appear work: integrations refreshed, the files nudge
    // started unless it was shown before, the section handed to the store.
    void appear();
    // The section picker: closes the profile and the inspector, shows the
    // section and, for Files, ends the nudge. Also for the section shown.
    void pick(AppSection section);
    // Opens the profile at `route` and closes the inspector.
    void openProfile(ProfileRoute route);
    // The profile panel's callbacks.
    void openBoard();
    void triggerGranolaScan();
    // A tap on free section content: closes the inline inspector.
    void contentTapped(int detailWidth);
    void dismissFilesNudge();

    // The inspector's form at this detail-area width.
    static bool isCompact(int detailWidth) { return detailWidth < kCompactThreshold; }
    // The selected card when the board holds one with that id.
    std::optional<Card> selectedCard() const;
    // The scan button shows on the board with the profile closed.
    bool scanButtonVisible() const { return !m_showProfile && m_selection == AppSection::board; }

    bool isSignedIn() const;
    // The same initial as the profile's user card.
    QString avatarInitial() const;
    // "Profile" signed in, "Sign in" signed out.
    QString profileAccessibleName() const;

    BoardStore& store() const { return *m_store; }
    UserSession& session() const { return *m_session; }

signals:
    void selectionChanged();
    void showProfileChanged();
    void filesPulseTargetChanged();
    void sessionChanged();

private:
    void setSelection(AppSection section);
    void setShowProfile(bool show);
    void onPendingSection();
    void onPendingFileToOpen();

    BoardStore* m_store;
    UserSession* m_session;
    Defaults* m_defaults;
    AppSection m_selection = AppSection::board;
    bool m_showProfile = false;
    ProfileRoute m_pendingProfileRoute = ProfileRoute::overview;
    std::optional<AppSection> m_filesPulseTarget;
    QTimer m_nudgeTimer;
};

} // namespace vantle
