/*
 * Decides what the main window's detail area shows and passes each change on to the store, the
 * saved defaults and the listeners. Requests come from the widgets through the public methods and
 * from the store through its pending signals; both kinds end in setSelection() and
 * setShowProfile(), which do nothing when the value is already set. The constructor restores the
 * section, but the store first hears of it in appear().
 */
#include "AppShellState.h"

#include "account/UserSession.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "ui/profile/ProfileOverviewModel.h"

namespace vantle {

AppShellState::AppShellState(BoardStore& store, UserSession& session, Defaults& defaults, QObject* parent)
    : QObject(parent), m_store(&store), m_session(&session), m_defaults(&defaults) {
    // The member is set directly, not through setSelection(), so restoring writes nothing back and
    // emits nothing.
    if (const auto stored = defaults.string(QString::fromLatin1(kSelectionKey)))
        m_selection = fromString<AppSection>(*stored).value_or(AppSection::board);
    m_nudgeTimer.setSingleShot(true);
    m_nudgeTimer.setInterval(kNudgeMs);
    connect(&m_nudgeTimer, &QTimer::timeout, this, &AppShellState::dismissFilesNudge);
    connect(&store, &BoardStore::pendingSectionChanged, this, &AppShellState::onPendingSection);
    connect(&store, &BoardStore::pendingFileToOpenChanged, this, &AppShellState::onPendingFileToOpen);
    for (auto signal : {&UserSession::accessTokenChanged, &UserSession::refreshTokenChanged,
                        &UserSession::userIdChanged, &UserSession::emailChanged, &UserSession::displayNameChanged})
        connect(&session, signal, this, &AppShellState::sessionChanged);
}

void AppShellState::appear() {
    m_store->refreshIntegrations();
    // The flag is saved when the nudge ends, not when it starts: if the program quits within the
    // 3000 ms, the nudge runs again next time.
    if (!m_defaults->boolValue(QString::fromLatin1(kFilesNudgeShownKey)).value_or(false)) {
        m_filesPulseTarget = AppSection::files;
        emit filesPulseTargetChanged();
        m_nudgeTimer.start(); // restarts one still running
    }
    // Handed over directly because setSelection() returns early for an unchanged section, and the
    // restored one would not reach the store.
    m_store->setActiveSection(m_selection);
}

void AppShellState::setSelection(AppSection section) {
    if (m_selection == section)
        return;
    // Stored before the store and the listeners are told, so that whoever reads selection() in
    // response gets the new section.
    m_selection = section;
    m_defaults->setString(QString::fromLatin1(kSelectionKey), toString(section));
    m_store->setActiveSection(section);
    emit selectionChanged();
}

void AppShellState::setShowProfile(bool show) {
    if (m_showProfile == show)
        return;
    m_showProfile = show;
    emit showProfileChanged();
}

void AppShellState::pick(AppSection section) {
    // These two steps stand outside setSelection() because they must also happen when the picked
    // section is the current one.
    setShowProfile(false);
    m_store->setSelectedCardId(std::nullopt);
    setSelection(section);
    if (section == AppSection::files)
        dismissFilesNudge();
}

void AppShellState::openProfile(ProfileRoute route) {
    // Set before the profile is shown: listeners to showProfileChanged run inside the next call
    // and may read the route there.
    m_pendingProfileRoute = route;
    setShowProfile(true);
    m_store->setSelectedCardId(std::nullopt);
}

void AppShellState::openBoard() {
    setShowProfile(false);
    setSelection(AppSection::board);
}

void AppShellState::triggerGranolaScan() {
    openBoard();
    // Not tracked: the store shows the outcome as a toast.
    [](QPointer<BoardStore> store) -> QCoro::Task<void> {
        // The pointer comes in as a parameter, not a capture: parameters are copied into the
        // coroutine's frame, while captures would go with the temporary lambda at the first
        // suspension. The QPointer reads null if the store is already gone.
        if (store) {
            auto awaited1 = store->scanGranola();
            co_await awaited1;
        }
    }(m_store);
}

// At a width of 1000 the inspector is inline and a tap closes it; at 999 it is compact and the
// selection stays.
void AppShellState::contentTapped(int detailWidth) {
    if (m_store->selectedCardId() && !isCompact(detailWidth))
        m_store->setSelectedCardId(std::nullopt);
}

// Serves the timeout and a pick of Files alike. It saves the flag even when no nudge is running,
// so a later appear() starts none.
void AppShellState::dismissFilesNudge() {
    m_nudgeTimer.stop();
    if (m_filesPulseTarget) {
        m_filesPulseTarget.reset();
        emit filesPulseTargetChanged();
    }
    m_defaults->setBool(QString::fromLatin1(kFilesNudgeShownKey), true);
}

void AppShellState::onPendingSection() {
    const std::optional<AppSection> requested = m_store->pendingSection();
    if (!requested)
        return;
    setShowProfile(false);
    setSelection(*requested);
    // Cleared so that the same request is not followed twice. If clearing sends the signal again,
    // the check for an empty request ends that second run.
    m_store->setPendingSection(std::nullopt);
}

void AppShellState::onPendingFileToOpen() {
    if (!m_store->pendingFileToOpen())
        return;
    // The request stays for the files screen to take.
    setShowProfile(false);
    setSelection(AppSection::files);
}

// Searches by id on each call and returns a copy, which does not follow later changes to the
// board.
std::optional<Card> AppShellState::selectedCard() const {
    const std::optional<QString>& id = m_store->selectedCardId();
    if (!id)
        return std::nullopt;
    for (const Card& card : m_store->allCards()) {
        if (card.id == *id)
            return card;
    }
    return std::nullopt;
}

bool AppShellState::isSignedIn() const { return m_session->isSignedIn(); }

QString AppShellState::avatarInitial() const {
    return ProfileOverviewModel::avatarInitial(m_session->displayName(), m_session->email());
}

QString AppShellState::profileAccessibleName() const {
    return isSignedIn() ? QStringLiteral("Profile") : QStringLiteral("Sign in");
}

} // namespace vantle
