/*
 * Builds the Granola screen and runs its connection attempt as a coroutine. The constructor
 * creates the parts of all states once; refreshAccess then shows the ones that fit, from m_state,
 * the store's connected flag and the session's sign-in. Each change of m_state here is therefore
 * followed by a refreshAccess call, while store and session changes reach it through signals. An
 * attempt goes from connectGranola through the browser wait to ready, failed or idle, and
 * cancelConnect can end it early through a flag both share. Store, session and the screen itself
 * are held weakly where they may go first.
 */
#include "GranolaSetupView.h"

#include "RoundedPanel.h"
#include "SetupBlocks.h"
#include "ThemedLabel.h"

#include "account/UserSession.h"
#include "meetings/GranolaAuth.h"
#include "meetings/GranolaAuthError.h"
#include "platform/Defaults.h"
#include "platform/Error.h"
#include "store/BoardStore.h"
#include "ui/components/Fonts.h"
#include "ui/components/RoundedTextField.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace vantle {

GranolaSetupView::GranolaSetupView(UserSession& session, BoardStore& store, std::function<void()> onBack,
                                   std::function<void()> onSignIn, std::function<void()> triggerGranolaScan,
                                   QWidget* parent)
    : QWidget(parent), m_session(&session), m_store(&store), m_onBack(std::move(onBack)),
      m_onSignIn(std::move(onSignIn)), m_triggerGranolaScan(std::move(triggerGranolaScan)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addLayout(
        setupHeader(QStringLiteral("Granola"), QStringLiteral("Connect Granola to pull tasks from your meetings."), this));

    // Access card.
    QVBoxLayout* access = nullptr;
    // The card's layout comes back through `access`; the rows below are added to it.
    m_accessCard = setupCard(12, &access, this);
    m_header = new SetupStatusHeader(QStringLiteral("Granola access"), QString(), SetupStatusTone::neutral,
                                     m_accessCard);
    access->addWidget(m_header);
    m_hint = new ThemedLabel(QString(), Fonts::system(14), Theme::textSecondary(), m_accessCard);
    m_hint->setWordWrap(true);
    access->addWidget(m_hint);

    // This group, the connect group and the sign-in link share one place in the card:
    // refreshAccess shows exactly one of the three.
    m_connectedActions = new QWidget(m_accessCard);
    auto* connectedRow = new QHBoxLayout(m_connectedActions);
    connectedRow->setContentsMargins(0, 0, 0, 0);
    connectedRow->setSpacing(8);
    m_getTasks = new StyledButton(ButtonStyle::primary(ThemedButtonSize::regular), QStringLiteral("Get tasks"),
                                  m_connectedActions);
    m_disconnect = new StyledButton(ButtonStyle::tertiary(TertiaryButtonTone::destructive),
                                    QStringLiteral("Disconnect"), m_connectedActions);
    connectedRow->addWidget(m_getTasks);
    connectedRow->addWidget(m_disconnect);
    connectedRow->addStretch(1);
    access->addWidget(m_connectedActions);

    m_connectActions = new QWidget(m_accessCard);
    auto* connectColumn = new QVBoxLayout(m_connectActions);
    connectColumn->setContentsMargins(0, 0, 0, 0);
    connectColumn->setSpacing(8);
    auto* connectRow = new QHBoxLayout;
    connectRow->setSpacing(8);
    m_connectButton = new StyledButton(ButtonStyle::primary(ThemedButtonSize::regular),
                                       QStringLiteral("Connect Granola"), m_connectActions);
    m_open = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::regular), QStringLiteral("Open Granola"),
                              m_connectActions);
    m_cancel = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::regular), QStringLiteral("Cancel"),
                                m_connectActions);
    connectRow->addWidget(m_connectButton);
    connectRow->addWidget(m_cancel);
    connectRow->addWidget(m_open);
    connectRow->addStretch(1);
    connectColumn->addLayout(connectRow);
    connectColumn->addWidget(new ThemedLabel(QStringLiteral("Opens a browser to authorize."), Fonts::system(11),
                                             Theme::textSecondary(), m_connectActions));
    access->addWidget(m_connectActions);

    m_signIn = new SetupLinkButton(QStringLiteral("Sign in to enable"), QString(), m_accessCard);
    access->addWidget(m_signIn, 0, Qt::AlignLeft);
    column->addWidget(m_accessCard);

    // Personalization card.
    QVBoxLayout* personal = nullptr;
    RoundedPanel* personalCard = setupCard(8, &personal, this);
    personal->addWidget(new ThemedLabel(QStringLiteral("Personalization"), Fonts::system(14, QFont::DemiBold),
                                        Theme::textPrimary(), personalCard));
    auto* explanation = new ThemedLabel(QStringLiteral("Your name in meetings. Helps find your action items."),
                                        Fonts::system(14), Theme::textSecondary(), personalCard);
    explanation->setWordWrap(true);
    personal->addWidget(explanation);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    // A name typed earlier but not saved comes back here before the stored one.
    m_name = new RoundedTextField(GranolaSetupState::shownDisplayName(Defaults::standard()), personalCard);
    m_name->setPlaceholderText(QStringLiteral("e.g. Alex"));
    m_name->setMaximumWidth(240);
    m_name->setFont(Fonts::system(13));
    m_name->setAccessibleName(QStringLiteral("Your name in meetings"));
    m_save = new StyledButton(ButtonStyle::primary(ThemedButtonSize::regular), QStringLiteral("Save"), personalCard);
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_save);
    nameRow->addStretch(0);
    personal->addLayout(nameRow);
    column->addWidget(personalCard);

    column->addWidget(setupPrivacyNote(this));
    column->addStretch(1);

    // The returned task is dropped: a QCoro coroutine starts at the call and runs on without its
    // task object.
    connect(m_connectButton, &QAbstractButton::clicked, this, [this] { connectGranola(); });
    connect(m_cancel, &QAbstractButton::clicked, this, &GranolaSetupView::cancelConnect);
    connect(m_open, &QAbstractButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kGranolaURL))); });
    connect(m_signIn, &QAbstractButton::clicked, this, [this] {
        if (m_onSignIn)
            m_onSignIn();
    });
    connect(m_getTasks, &QAbstractButton::clicked, this, [this] {
        if (m_triggerGranolaScan)
            m_triggerGranolaScan();
    });
    connect(m_disconnect, &QAbstractButton::clicked, this, &GranolaSetupView::disconnect);
    connect(m_save, &QAbstractButton::clicked, this, &GranolaSetupView::saveName);
    // Return works with Save hidden too, so pressing it in an emptied field removes the stored
    // name.
    connect(m_name, &QLineEdit::returnPressed, this, &GranolaSetupView::saveName);
    // textChanged also fires for text set by code, so Save follows the field in each case;
    // textEdited below fires only for the user's own edits, so only those become a draft.
    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_save->setVisible(GranolaSetupState::offersSave(text)); });
    connect(m_name, &QLineEdit::textEdited, this,
            [](const QString& text) { GranolaSetupState::keepTypedName(text, Defaults::standard()); });
    // The first text was given to the field before the signals were connected, so the button is
    // set once by hand.
    m_save->setVisible(GranolaSetupState::offersSave(m_name->text()));

    // The connected flag and the sign-in both choose the actions, so a change in either redraws
    // the card, also when it comes from outside this screen.
    connect(&store, &BoardStore::granolaConnectedChanged, this, &GranolaSetupView::refreshAccess);
    connect(&session, &UserSession::accessTokenChanged, this, &GranolaSetupView::refreshAccess);
    connect(&session, &UserSession::refreshTokenChanged, this, &GranolaSetupView::refreshAccess);
    connect(&session, &UserSession::userIdChanged, this, &GranolaSetupView::refreshAccess);
    refreshAccess();
}

// Safe to repeat at any time, as it derives everything afresh. A store or session that is gone
// counts as not connected or not signed in. Example: signed in, no token, attempt running gives
// "Connecting…", the connect group, Connect turned off and Cancel shown.
void GranolaSetupView::refreshAccess() {
    const bool connected = m_store && m_store->granolaConnected();
    const bool signedIn = m_session && m_session->isSignedIn();
    const SetupStatusTone tone = m_state.tone(connected);
    m_header->setStatus(m_state.statusLine(connected), tone);
    m_hint->setFullText(m_state.hint(connected));
    m_accessCard->setBorder(setupToneColor(tone).withOpacity(0.2));
    m_accessCard->update();
    const GranolaSetupState::Actions actions = GranolaSetupState::actions(connected, signedIn);
    m_connectedActions->setVisible(actions == GranolaSetupState::Actions::getTasksAndDisconnect);
    m_connectActions->setVisible(actions == GranolaSetupState::Actions::connect);
    m_signIn->setVisible(actions == GranolaSetupState::Actions::signIn);
    // The keys go between Connect and Cancel as one gives way to the other,
    // not on down the page.
    const bool checking = !m_state.connectEnabled();
    // Read before either button changes, since hiding or disabling one moves the focus. Focus that
    // is elsewhere, say in the name field while a token changes, stays where it is.
    const bool keysOnConnect = m_connectButton->hasFocus();
    const bool keysOnCancel = m_cancel->hasFocus();
    // The one taking over shows (and is enabled) before the other gives way:
    // a control hidden or turned off with the keys passes them on first.
    if (checking) {
        m_cancel->setVisible(true);
        if (keysOnConnect)
            m_cancel->setFocus(Qt::OtherFocusReason);
        m_connectButton->setEnabled(false);
    } else {
        m_connectButton->setEnabled(true);
        if (keysOnCancel)
            m_connectButton->setFocus(Qt::OtherFocusReason);
        m_cancel->setVisible(false);
    }
}

void GranolaSetupView::cancelConnect() {
    // With no attempt running there is nothing to end, and a ready or failed outcome must not be
    // wiped to idle.
    if (m_state.verification() != GranolaSetupState::Verification::checking)
        return;
    // Set before the browser's wait is ended below: the attempt may resume as a result of that
    // call and must already find itself cancelled.
    if (m_attemptCancelled)
        *m_attemptCancelled = true;
    // Only this view's hold is let go; the coroutine keeps its own pointer to the flag and reads
    // it when it wakes.
    m_attemptCancelled.reset();
    m_state.cancel();
    refreshAccess();
    if (m_cancelConnect)
        m_cancelConnect();
    else
        GranolaAuth::shared().cancelConnect();
}

// Plain Escape is used up only while an attempt runs. Otherwise it goes to QWidget, which leaves
// it unhandled, so a parent can still act on it.
void GranolaSetupView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        m_state.verification() == GranolaSetupState::Verification::checking) {
        cancelConnect();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> GranolaSetupView::connectGranola() {
    // One attempt at a time: a second call while checking would replace the first one's cancel
    // flag.
    if (!m_state.connectEnabled())
        co_return;
    // The view and the store may both be destroyed during the wait. What follows the co_await
    // therefore goes through these locals, which live in the coroutine's frame, and not through
    // `this`.
    QPointer<GranolaSetupView> self(this);
    QPointer<BoardStore> store = m_store;
    // A new flag for each attempt. If A is cancelled and B started before A wakes, A still reads
    // its own true and leaves, while B's flag is false and B runs on undisturbed.
    const auto cancelledHere = std::make_shared<bool>(false);
    m_attemptCancelled = cancelledHere;
    m_state.startChecking();
    refreshAccess();
    // A copy in the frame, so the function and what it captured outlast the wait even if the view,
    // and m_connect with it, is gone.
    const Connect connect = m_connect ? m_connect : Connect([] { return GranolaAuth::shared().connect(); });

    bool cancelled = false;
    // Optional, so that a failure with an empty message still counts as a failure.
    std::optional<QString> failure;
    try {
        auto connecting = connect();
        // An exception thrown inside the task comes out here, so the handlers below cover the
        // whole authorization.
        co_await connecting;
    } catch (const GranolaAuthError& error) {
        // A cancel reported by the authorization itself is no failure: the screen goes back to
        // idle without a message.
        if (error.kind() == GranolaAuthError::Kind::oauthCancelled)
            cancelled = true;
        else
            failure = error.description();
    } catch (const Error& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }

    // Cancelled on this screen: the screen is already back at its idle
    // texts, and nothing the attempt brought is kept.
    if (*cancelledHere)
        co_return;
    // Comes before the check of self on purpose in its effect: an authorization that succeeded is
    // recorded on the board even when the screen was closed meanwhile.
    if (!failure && !cancelled && store) {
        // Not waited for: the screen already knows, the refresh confirms.
        store->setGranolaConnected(true);
        store->refreshIntegrations();
    }
    if (!self)
        co_return;
    // This attempt is over, so its flag is no longer the one to set; the state change after it
    // lets Connect be used again.
    self->m_attemptCancelled.reset();
    if (cancelled)
        self->m_state.cancel();
    else if (failure)
        self->m_state.fail(*failure);
    else
        self->m_state.succeed();
    self->refreshAccess();
}

void GranolaSetupView::disconnect() {
    if (!m_store)
        return;
    // Disconnecting deletes every card that came from Granola: asked first.
    ConfirmRequest request;
    request.title = QStringLiteral("Disconnect Granola?");
    request.message = QStringLiteral("The tasks imported from Granola will be removed from your board.");
    request.confirmLabel = QStringLiteral("Disconnect");
    request.isDestructive = true;
    // Runs only once the request is confirmed, when the screen or the store may be gone, so both
    // are held weakly. The cards are cleared even without the screen.
    request.action = [store = m_store, self = QPointer<GranolaSetupView>(this)] {
        if (store)
            store->clearGranolaTasks();
        if (self) {
            // After a successful attempt the state is still ready, which would go on showing
            // "Connected" whatever the store says; idle lets the store's flag decide again.
            self->m_state.reset();
            self->refreshAccess();
        }
    };
    m_store->setConfirmRequest(std::move(request));
}

// The trimming, the removal of an empty name and the end of the draft all happen in
// saveDisplayName; the text in the field is left as typed.
void GranolaSetupView::saveName() {
    GranolaSetupState::saveDisplayName(m_name->text(), Defaults::standard());
    if (m_store)
        m_store->showToast(QStringLiteral("Display name saved"), ToastMessage::ToastType::success);
}

} // namespace vantle
