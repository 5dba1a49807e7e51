/*
 * Builds the alternative cards of the screen once and then switches between them by visibility.
 * Session signals, the eye, the copied flag and token generation all lead to refresh(), which
 * reads the session anew and sets the widgets from it. generateToken() is a coroutine that fetches
 * the account's key, or has one made, and stores it in the session. Masking affects only the
 * label: the copy button takes the whole URL.
 */
#include "ClaudeChatSetupView.h"

#include "RoundedPanel.h"
#include "SetupBlocks.h"
#include "ThemedLabel.h"

#include "account/APIClient.h"
#include "account/UserSession.h"
#include "platform/Error.h"
#include "platform/ServiceConfig.h"
#include "store/BoardStore.h"
#include "ui/components/BoolBinding.h"
#include "ui/components/Fonts.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

namespace vantle {

namespace {

// The eye that shows or hides the token part of the URL.
class EyeButton : public InteractiveButton {
public:
    // Starting through setShowing() gives the button its accessible name and tooltip before the
    // first click.
    explicit EyeButton(QWidget* parent) : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
        setHitTargetMinimum(28);
        setShowing(false);
    }
    // Name and tooltip tell what the next click does, not the present state: while the token is
    // shown they read "Hide token". The symbol follows the same rule.
    void setShowing(bool showing) {
        m_showing = showing;
        setAccessibleName(showing ? QStringLiteral("Hide token") : QStringLiteral("Show token"));
        setToolTip(accessibleName());
        update();
    }

protected:
    QSize contentSizeHint() const override {
        // Rounded up, so a fractional box size still fits in whole pixels; the 11 has to match the
        // size used in paintContent().
        const int side = int(std::ceil(Symbols::boxSize(11)));
        return {side, side};
    }
    void paintContent(QPainter& painter, const QRectF& rect) override {
        const qreal side = Symbols::boxSize(11);
        QRectF box(0, 0, side, side);
        box.moveCenter(rect.center());
        Symbols::paint(painter, box, m_showing ? QStringLiteral("eye.slash") : QStringLiteral("eye"), 11, QFont::Normal,
                       Theme::textSecondary().resolved());
    }

private:
    bool m_showing = false;
};

// Returns a bare widget and hands its layout back through the out-parameter, so that a whole group
// of widgets can be shown or hidden with one call. The parent may be null when the widget is to be
// placed later.
QWidget* column(int spacing, QVBoxLayout** layout, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* box = new QVBoxLayout(widget);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    *layout = box;
    return widget;
}

} // namespace

ClaudeChatSetupView::ClaudeChatSetupView(UserSession& session, BoardStore& store, std::function<void()> onBack,
                                         std::function<void()> onGoToDataSync, QWidget* parent)
    : QWidget(parent), m_session(&session), m_store(&store), m_onBack(std::move(onBack)),
      m_onGoToDataSync(std::move(onGoToDataSync)), m_copiedURL(new BoolBinding(false, this)) {
    const QString web = QString::fromLatin1(kChatWebName);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(16);
    QVBoxLayout* header = setupHeader(QStringLiteral("Claude Chat"),
                                      QStringLiteral("Connect ") + web + QStringLiteral(" to your board."), this);
    auto* badgeRow = new QHBoxLayout;
    auto* badge = new RoundedPanel(Theme::warning().withOpacity(0.12), 6, this);
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(8, 4, 8, 4);
    badgeLayout->addWidget(new ThemedLabel(QStringLiteral("Requires paid Claude plan"),
                                           Fonts::system(11, QFont::DemiBold), Theme::warningText(), badge));
    badgeRow->addWidget(badge);
    badgeRow->addStretch(1);
    header->addLayout(badgeRow);
    page->addLayout(header);

    // The three groups below share this column as siblings. They are all created here whatever the
    // session's state, and refresh() shows the one that applies.
    QVBoxLayout* cardColumn = nullptr;
    RoundedPanel* card = setupCard(24, &cardColumn, this);

    // Signed out.
    auto* signedOut = new ThemedLabel(QStringLiteral("Sign in to set up Claude Chat."), Fonts::system(14),
                                      Theme::textSecondary(), card);
    m_signedOut = signedOut;
    cardColumn->addWidget(signedOut);

    // Signed in without cloud access.
    QVBoxLayout* notice = nullptr;
    m_needsCloud = column(12, &notice, card);
    notice->addWidget(new ThemedLabel(QStringLiteral("Enable cloud access to use Claude Chat"),
                                      Fonts::system(14, QFont::Medium), Theme::textPrimary(), m_needsCloud));
    auto* why = new ThemedLabel(QStringLiteral("Claude Chat needs cloud access to reach your board."),
                                Fonts::system(14), Theme::textSecondary(), m_needsCloud);
    why->setWordWrap(true);
    notice->addWidget(why);
    auto* goToDataSync = new StyledButton(ButtonStyle::primary(ThemedButtonSize::regular),
                                          QStringLiteral("Go to Data & Sync"), m_needsCloud);
    goToDataSync->setSymbol(QStringLiteral("arrow.triangle.2.circlepath"));
    m_goToDataSync = goToDataSync;
    notice->addWidget(goToDataSync, 0, Qt::AlignLeft);
    cardColumn->addWidget(m_needsCloud);

    // Ready: the four steps.
    QVBoxLayout* steps = nullptr;
    m_steps = column(24, &steps, card);
    QVBoxLayout* tokenColumn = nullptr;
    // Starts without a parent, because the step row that receives it is created only after the
    // accessory has been filled.
    QWidget* tokenAccessory = column(8, &tokenColumn, nullptr);
    m_generate = new StyledButton(ButtonStyle::primary(ThemedButtonSize::regular), QStringLiteral("Generate API token"),
                                  tokenAccessory);
    m_generate->setSymbol(QStringLiteral("key"));
    tokenColumn->addWidget(m_generate, 0, Qt::AlignLeft);
    m_urlRow = new QWidget(tokenAccessory);
    auto* urlRow = new QHBoxLayout(m_urlRow);
    urlRow->setContentsMargins(0, 0, 0, 0);
    urlRow->setSpacing(8);
    auto* field = new RoundedPanel(Theme::wash(), 10, m_urlRow);
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(8, 8, 8, 8);
    fieldRow->setSpacing(8);
    m_url = new ThemedLabel(QString(), Fonts::monospaced(13), Theme::textPrimary(), field);
    m_url->setMaximumLines(1);
    // With the horizontal hint ignored, a long URL does not widen the page; the label takes the
    // room that its stretch factor leaves beside the eye.
    m_url->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* eye = new EyeButton(field);
    m_eye = eye;
    fieldRow->addWidget(m_url, 1);
    fieldRow->addWidget(eye);
    urlRow->addWidget(field, 1);
    // Created without text, since refresh() sets both text and symbol from the copied flag.
    m_copy = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::regular), QString(), m_urlRow);
    urlRow->addWidget(m_copy);
    tokenColumn->addWidget(m_urlRow);
    steps->addWidget(new SetupStepRow(1, QStringLiteral("Copy the connector URL"), tokenAccessory, m_steps));

    auto* link = new SetupLinkButton(QStringLiteral("Open Claude settings"), QStringLiteral("arrow.up.right"));
    m_openSettings = link;
    steps->addWidget(new SetupStepRow(2, QStringLiteral("Open ") + web + QStringLiteral(" settings"), link, m_steps));
    steps->addWidget(new SetupStepRow(3, QStringLiteral("Enter \"vantle\" as the connector name"), nullptr, m_steps));
    steps->addWidget(new SetupStepRow(4, QStringLiteral("Paste the URL and click Add"), nullptr, m_steps));
    cardColumn->addWidget(m_steps);
    page->addWidget(card);

    m_privacy = setupPrivacyNote(this);
    page->addWidget(m_privacy);
    page->addStretch(1);

    connect(goToDataSync, &QAbstractButton::clicked, this, [this] {
        if (m_onGoToDataSync)
            m_onGoToDataSync();
    });
    connect(m_generate, &QAbstractButton::clicked, this, [this] { generateToken(); });
    connect(eye, &QAbstractButton::clicked, this, [this, eye] {
        m_showToken = !m_showToken;
        eye->setShowing(m_showToken);
        refresh();
    });
    // Builds the URL again at the click rather than reading the label, whose text may be masked or
    // cut to one line.
    connect(m_copy, &QAbstractButton::clicked, this, [this] { copyCommand(connectorURL(), m_copiedURL); });
    // The copy button's text and symbol are redrawn from the flag by refresh(), both when it is
    // set and when it is cleared.
    connect(m_copiedURL, &BoolBinding::valueChanged, this, &ClaudeChatSetupView::refresh);
    connect(link, &QAbstractButton::clicked, this, [] {
        const QUrl url(QString::fromLatin1(kSettingsURL));
        if (url.isValid())
            QDesktopServices::openUrl(url);
    });
    // The braced list needs signals of one and the same pointer type, so a signal with other
    // parameters has to be connected separately. The card depends on the sign-in and the cloud
    // flag, the URL on the API token.
    for (auto signal : {&UserSession::accessTokenChanged, &UserSession::refreshTokenChanged,
                        &UserSession::userIdChanged, &UserSession::apiTokenChanged,
                        &UserSession::cloudAccessEnabledChanged})
        connect(&session, signal, this, &ClaudeChatSetupView::refresh);
    // Has to come last: it uses the widgets made above and fills in the texts and visibility left
    // open until now.
    refresh();
}

// The pointer turns null when the session is destroyed, and the screen then falls back to the
// signed-out card.
ClaudeChatSetupState::Card ClaudeChatSetupView::shownCard() const {
    return ClaudeChatSetupState::card(m_session && m_session->isSignedIn(),
                                      m_session && m_session->cloudAccessEnabled());
}

// Empty while there is no API token, and also once the session is gone.
QString ClaudeChatSetupView::connectorURL() const {
    return ClaudeChatSetupState::connectorURL(ServiceConfig::serviceUrl(),
                                              m_session ? m_session->apiToken() : std::nullopt);
}

QAbstractButton* ClaudeChatSetupView::generateButton() const { return m_generate; }

QAbstractButton* ClaudeChatSetupView::copyButton() const { return m_copy; }

// Derives the whole display from the session and the three flags for showing, generating and
// copied, so it may be called at any time and in any order.
void ClaudeChatSetupView::refresh() {
    const ClaudeChatSetupState::Card card = shownCard();
    m_signedOut->setVisible(card == ClaudeChatSetupState::Card::signedOut);
    m_needsCloud->setVisible(card == ClaudeChatSetupState::Card::needsCloudAccess);
    m_steps->setVisible(card == ClaudeChatSetupState::Card::ready);

    // The token decides between the generate button and the URL row, so the two are not shown
    // together.
    const bool hasToken = m_session && m_session->apiToken();
    m_generate->setVisible(!hasToken);
    // Disabled while a request runs, so a second click cannot start a second coroutine beside the
    // first.
    m_generate->setEnabled(!m_generating);
    m_generate->setText(m_generating ? QStringLiteral("Generating\u2026") : QStringLiteral("Generate API token"));
    m_urlRow->setVisible(hasToken);
    // The step's layout keeps the height it last read of the accessory until
    // the accessory lays itself out, a pass after the page; told now, the
    // first frame has the step's own spacing.
    m_urlRow->parentWidget()->updateGeometry();
    const QString url = connectorURL();
    m_url->setFullText(ClaudeChatSetupState::displayedURL(url, m_showToken));
    const bool copied = m_copiedURL->value();
    m_copy->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    m_copy->setSymbol(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
}

// The view, the session and the store can each be destroyed while an await is suspended. These
// guarded pointers live in the coroutine's frame, so after an await the code must go through them
// and not through members. A key that arrives after the view has closed is still stored as long as
// the session exists.
QCoro::Task<void> ClaudeChatSetupView::generateToken() {
    QPointer<ClaudeChatSetupView> self(this);
    QPointer<UserSession> session = m_session;
    QPointer<BoardStore> store = m_store;
    if (!session || !session->accessToken())
        co_return;
    // Copied out, so both requests use the same token even if the session changes or goes away in
    // between.
    const QString accessToken = *session->accessToken();
    // Set before the first await, so the button is already disabled when control returns to the
    // event loop.
    m_generating = true;
    refresh();

    APIClient client(ServiceConfig::serviceUrl());
    std::optional<QString> key;
    std::optional<QString> failure;
    // Either kind of exception is turned into text instead of leaving the coroutine, so the code
    // below runs after success and failure alike and the generating flag gets cleared.
    try {
        auto fetching = client.fetchAPIKey(accessToken);
        key = co_await fetching;
        if (!key) {
            // The account has none yet: one is made.
            auto creating = client.regenerateAPIKey(accessToken);
            key = co_await creating;
        }
    } catch (const Error& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }

    // With neither a failure nor a key, nothing is stored or reported and the button becomes
    // available again.
    if (failure) {
        if (store)
            store->showToast(QStringLiteral("Failed to generate token: ") + *failure, ToastMessage::ToastType::error);
    } else if (key && session) {
        session->setApiToken(*key);
    }
    // Once the view is gone its members must not be touched; the result has been dealt with by
    // now, so nothing is lost by stopping.
    if (!self)
        co_return;
    // Cleared before the refresh, which reads the flag to enable the button and restore its text.
    self->m_generating = false;
    self->refresh();
}

} // namespace vantle
