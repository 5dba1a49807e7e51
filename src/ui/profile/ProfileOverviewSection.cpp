/*
 * Builds the profile's first page once and afterwards only changes its texts, colors and
 * visibility. The constructor creates the model, then the user cards and the titled groups of
 * rows, keeping pointers to the labels that vary; clicks go straight to the model. refresh()
 * copies the model's current answers into those labels and runs at the end of construction, on the
 * model's changed() and on each showing. Titles do double duty: they are the accessible names, the
 * keys of the row lookup and part of the divider names, so changing one means changing its other
 * uses too.
 */
#include "ProfileOverviewSection.h"

#include "AppBundleInfo.h"
#include "ProfileRowButton.h"
#include "ProfileWidgets.h"

#include "ui/agents/RoundedPanel.h"
#include "ui/agents/ThemedLabel.h"
#include "ui/components/Fonts.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantle {

namespace {

const ThemeColor& toneColor(ProfileOverviewModel::Tone tone) {
    return tone == ProfileOverviewModel::Tone::success ? Theme::successText() : Theme::textSecondary();
}

// Lays out icon, middle widgets, a stretch, then trailing widgets, so the trailing ones stay at
// the right edge. Margins are zero here; a caller that needs padding sets it on the returned
// widget's layout, as the appearance row does.
QWidget* rowLayout(QWidget* parent, const QString& symbol, const QList<QWidget*>& middle, const QList<QWidget*>& trailing) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new IconTile(symbol, 32, 18, Theme::subtleSurface(), row));
    for (QWidget* widget : middle)
        layout->addWidget(widget);
    layout->addStretch(1);
    for (QWidget* widget : trailing)
        layout->addWidget(widget);
    return row;
}

// Stacks a title over a subtitle. The subtitle pointer is an optional output: pass it for text
// that refresh() will replace, or null for text that stays fixed.
QWidget* titles(QWidget* parent, const QString& title, ThemedLabel** subtitle, const QString& subtitleText) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(profile_ui::label(title, 14, QFont::Normal, Theme::textPrimary(), box));
    auto* second = profile_ui::label(subtitleText, 13, QFont::Normal, Theme::textSecondary(), box);
    layout->addWidget(second);
    if (subtitle)
        *subtitle = second;
    return box;
}

// Used twice, for the visible subtitle and for the accessible description in refresh(), so the two
// cannot drift apart. Both uses decode it with fromUtf8 because of the dash.
constexpr const char* kAIToolsSubtitle = "Claude Code & Codex \u2014 run cards, terminal, /vantle";
constexpr const char* kGranolaSubtitle = "Pull tasks from your meetings";

QWidget* chevron(QWidget* parent) {
    // The symbol is given again through setSymbol() because that call also takes the symbol's
    // color, which the constructor call does not pass.
    auto* tile = new IconTile(QStringLiteral("chevron.right"), 14, 11, ThemeColor::fixed(Qt::transparent), parent);
    tile->setSymbol(QStringLiteral("chevron.right"), Theme::textTertiary(), ThemeColor::fixed(Qt::transparent));
    tile->setSymbolWeight(QFont::DemiBold);
    tile->setBorder(false);
    return tile;
}

} // namespace

ProfileOverviewSection::ProfileOverviewSection(BoardStore& store, UserSession& session, Updater& updater,
                                               ShortcutSettings& shortcuts, Defaults& defaults,
                                               ProfileOverviewModel::RemoteSignOut remoteSignOut,
                                               ProfileOverviewModel::Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_model(new ProfileOverviewModel(store, session, updater, shortcuts, defaults,
                                                        std::move(remoteSignOut), std::move(callbacks), this)) {
    // The model already exists here, made in the initializer list as a child of this widget, so
    // the rows and buttons below can call it for as long as they live.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    layout->addWidget(profile_ui::label(QStringLiteral("Profile"), 30, QFont::Bold, Theme::textPrimary(), this));
    layout->addWidget(makeUserCards());

    // A local copy of the pointer lets the row actions capture the model alone instead of the
    // whole section.
    ProfileOverviewModel* model = m_model;
    QWidget* aiTools = navigationRow(QStringLiteral("terminal"), QStringLiteral("AI tools"), nullptr,
                                     QString::fromUtf8(kAIToolsSubtitle),
                                     &m_aiStatus, [model] { model->openAIToolsSetup(); });
    QWidget* granola = navigationRow(QStringLiteral("rectangle.stack.badge.sparkles"), QStringLiteral("Granola"),
                                     nullptr, QString::fromUtf8(kGranolaSubtitle), &m_granolaStatus,
                                     [model] { model->openGranola(); });
    layout->addWidget(section(QStringLiteral("Integrations"), {aiTools, granola}));

    // The appearance in use, which the settings choose.
    m_appearanceBadge = new BadgeLabel({}, [] {
        // The font is built in a lambda called on the spot because letter spacing can only be set
        // on a finished QFont, while the badge wants the font as a constructor argument.
        QFont font = Fonts::monospaced(11, QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        return font;
    }(), Theme::textSecondary(), Theme::wash(), QMargins(8, 4, 8, 4), 6, this);
    // This row only informs: it is a plain widget without chevron or action, and it is not entered
    // in m_rows, so row("Appearance") returns null and refresh() describes it directly.
    m_appearanceRow = rowLayout(this, QStringLiteral("circle.lefthalf.filled"),
                                {titles(this, QStringLiteral("Appearance"), &m_appearanceSubtitle, {})},
                                {m_appearanceBadge});
    // Padding of 16 on each side is added here because rowLayout() leaves none and no
    // ProfileRowButton wraps this row.
    m_appearanceRow->layout()->setContentsMargins(16, 16, 16, 16);
    m_appearanceRow->setAccessibleName(QStringLiteral("Appearance"));
    // The subtitle starts empty and its label is handed back through the pointer; refresh() fills
    // it before the constructor returns.
    QWidget* capture = navigationRow(QStringLiteral("command"), QStringLiteral("Capture"), &m_captureSubtitle, {},
                                     nullptr, [model] { model->openCapture(); });
    QWidget* updates = navigationRow(QStringLiteral("arrow.down.circle"), QStringLiteral("Updates"), &m_updatesSubtitle,
                                     {}, nullptr, [model] { model->openUpdates(); });
    layout->addWidget(section(QStringLiteral("Settings"), {m_appearanceRow, capture, updates}));

    QWidget* about = navigationRow(QStringLiteral("info.circle"), QStringLiteral("About vantle"), &m_aboutSubtitle, {},
                                   nullptr, [model] { model->openAboutWindow(); });
    auto* signOutText = profile_ui::label(QStringLiteral("Sign out"), 14, QFont::Normal, Theme::textPrimary(), this);
    // Built by hand rather than with navigationRow(), since it leads to no pane and so has no
    // chevron. That is why its accessible name and its m_rows entry are set here as well.
    m_signOutRow = new ProfileRowButton(
        rowLayout(this, QStringLiteral("rectangle.portrait.and.arrow.right"), {signOutText}, {}),
        [model] { model->requestSignOut(); }, this);
    // Must come before section(), which names the divider above this row after the accessible
    // name; the lookup of "divider-Sign out" depends on it.
    m_signOutRow->setAccessibleName(QStringLiteral("Sign out"));
    m_rows.insert(QStringLiteral("Sign out"), m_signOutRow);
    layout->addWidget(section(QStringLiteral("Account"), {about, m_signOutRow}));
    // Works only after section() has created the divider. A divider exists only above a row that
    // is not first, so if this row led its group the result would be null, which refresh() allows
    // for.
    m_signOutDivider = findChild<InsetDivider*>(QStringLiteral("divider-Sign out"));
    layout->addStretch(1);

    // The first refresh comes last because it uses the labels, cards and rows without checking
    // that they exist.
    connect(m_model, &ProfileOverviewModel::changed, this, &ProfileOverviewSection::refresh);
    refresh();
}

// Makes both user cards, signed in and signed out, in one stack. refresh() shows exactly one of
// them, and since a hidden widget takes no room in a layout, the stack is as tall as the card on
// show.
QWidget* ProfileOverviewSection::makeUserCards() {
    auto* holder = new QWidget(this);
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Stores the new card through the pointer and returns its row layout. The call must come
    // before the widgets of that card are made, because they take the stored member as their
    // parent.
    auto makeCard = [holder](QWidget** out) {
        RoundedPanel* card = profile_ui::card(holder);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(12);
        *out = card;
        return row;
    };

    QHBoxLayout* signedIn = makeCard(&m_signedInCard);
    m_initial = new BadgeLabel({}, Fonts::system(14, QFont::Bold), Theme::onAccent(), Theme::accentLime(),
                               QMargins(), -1, m_signedInCard);
    m_initial->setFixedSize(40, 40);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    // Name and e-mail start empty; the session's values are filled in by refresh() alone, so a
    // change of user needs no new widgets.
    m_name = profile_ui::label({}, 14, QFont::DemiBold, Theme::textPrimary(), m_signedInCard);
    m_email = profile_ui::label({}, 13, QFont::Normal, Theme::textSecondary(), m_signedInCard);
    names->addWidget(m_name);
    names->addWidget(m_email);
    auto* openBoard = new StyledButton(ButtonStyle::primary(ThemedButtonSize::compact), QStringLiteral("Open Board"),
                                       m_signedInCard);
    connect(openBoard, &QAbstractButton::clicked, this, [this] { m_model->openBoard(); });
    m_openBoard = openBoard;
    signedIn->addWidget(m_initial);
    signedIn->addLayout(names);
    signedIn->addStretch(1);
    signedIn->addWidget(openBoard);

    QHBoxLayout* signedOut = makeCard(&m_signedOutCard);
    auto* placeholder = new IconTile(QStringLiteral("person"), 40, 14, Theme::subtleSurface(), m_signedOutCard);
    // The placeholder takes the same 40 as the initial's badge, so the avatar keeps its size when
    // the cards swap on sign-in.
    placeholder->setBorder(false);
    placeholder->setCircle(true);
    placeholder->setSymbolWeight(QFont::DemiBold);
    placeholder->setSymbol(QStringLiteral("person"), Theme::textSecondary(), Theme::subtleSurface());
    m_placeholderAvatar = placeholder;
    auto* invite = new QVBoxLayout;
    invite->setSpacing(2);
    invite->addWidget(profile_ui::label(QStringLiteral("Not signed in"), 14, QFont::DemiBold, Theme::textPrimary(),
                                        m_signedOutCard));
    invite->addWidget(profile_ui::label(QStringLiteral("Sign in to connect Claude and Granola"), 13, QFont::Normal,
                                        Theme::textSecondary(), m_signedOutCard));
    auto* signIn = new StyledButton(ButtonStyle::primary(ThemedButtonSize::compact), QStringLiteral("Sign in"),
                                    m_signedOutCard);
    // Asks the model, which forwards to the callback; the card changes later, when the session's
    // signals reach refresh().
    connect(signIn, &QAbstractButton::clicked, this, [this] { m_model->signInRequested(); });
    m_signIn = signIn;
    signedOut->addWidget(placeholder);
    signedOut->addLayout(invite);
    signedOut->addStretch(1);
    signedOut->addWidget(signIn);

    stack->addWidget(m_signedInCard);
    stack->addWidget(m_signedOutCard);
    return holder;
}

// Puts a small header above a card that holds the rows in list order with dividers between them.
// The rows must already have their accessible names.
QWidget* ProfileOverviewSection::section(const QString& title, const QList<QWidget*>& rows) {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QFont headerFont = Fonts::system(11, QFont::DemiBold);
    headerFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    auto* header = new ThemedLabel(title.toUpper(), headerFont, Theme::textSecondary(), box);
    header->setContentsMargins(4, 0, 0, 0);
    // The header is drawn in capitals, but assistive tools get the title as written:
    // "Integrations" rather than "INTEGRATIONS".
    header->setAccessibleName(title);
    layout->addWidget(header);

    RoundedPanel* card = profile_ui::card(box);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Dividers go between rows only, so three rows get two. The inset of 60 matches where the
        // text starts in the appearance row: 16 padding, 32 icon and 12 spacing.
        if (i > 0) {
            auto* divider = new InsetDivider(60, card);
            // Each divider is named after the row below it, so that it can be found and hidden
            // together with that row.
            divider->setObjectName(QStringLiteral("divider-") + rows[i]->accessibleName());
            cardLayout->addWidget(divider);
        }
        // The rows were created as children of the section itself; from here the card owns them.
        rows[i]->setParent(card);
        cardLayout->addWidget(rows[i]);
    }
    layout->addWidget(card);
    return box;
}

// Builds a clickable row and records it under its title. subtitle and status are outputs that may
// be null: a null subtitle means the given text is final, and a null status leaves only the
// chevron at the right. Titles must be unique, since a second row with the same one would replace
// the first in the lookup.
ProfileRowButton* ProfileOverviewSection::navigationRow(const QString& symbol, const QString& title,
                                                        ThemedLabel** subtitle, const QString& subtitleText,
                                                        ThemedLabel** status, std::function<void()> action) {
    QList<QWidget*> trailing;
    if (status) {
        *status = profile_ui::label({}, 13, QFont::Normal, Theme::textSecondary(), this);
        trailing << *status;
    }
    trailing << chevron(this);
    QWidget* label = rowLayout(this, symbol, {titles(this, title, subtitle, subtitleText)}, trailing);
    auto* button = new ProfileRowButton(label, std::move(action), this);
    button->setAccessibleName(title);
    m_rows.insert(title, button);
    return button;
}

// Gives null for a title that has no row button, so callers check the result.
ProfileRowButton* ProfileOverviewSection::row(const QString& title) const { return m_rows.value(title); }

// Asks for the row's own hidden state. isVisible() would also be false whenever the page around it
// is not on screen.
bool ProfileOverviewSection::showsSignOutRow() const { return !m_signOutRow->isHidden(); }

void ProfileOverviewSection::refresh() {
    const bool signedIn = m_model->isSignedIn();
    m_signedInCard->setVisible(signedIn);
    m_signedOutCard->setVisible(!signedIn);
    m_initial->setText(m_model->avatarInitial());
    m_name->setFullText(m_model->nameLine());
    const std::optional<QString> email = m_model->emailLine();
    m_email->setFullText(email.value_or(QString()));
    // The line is hidden when the session has no e-mail, so the name is centered alone instead of
    // sitting above an empty line.
    m_email->setVisible(email.has_value());

    const ProfileOverviewModel::Status ai = m_model->aiToolsStatus();
    m_aiStatus->setFullText(ai.text);
    // Text and color come from the same Status, so both must be set together; otherwise "Not
    // running" could stay in the success color.
    m_aiStatus->setColor(toneColor(ai.tone));
    const ProfileOverviewModel::Status granola = m_model->granolaStatus();
    m_granolaStatus->setFullText(granola.text);
    m_granolaStatus->setColor(toneColor(granola.tone));
    m_captureSubtitle->setFullText(m_model->captureSubtitle());
    m_updatesSubtitle->setFullText(m_model->updatesSubtitle());
    m_aboutSubtitle->setFullText(ProfileOverviewModel::aboutSubtitle(AppBundleInfo::current()));
    const ProfileOverviewModel::AppearanceRow appearance = m_model->appearanceRow();
    m_appearanceSubtitle->setFullText(appearance.subtitle);
    m_appearanceBadge->setText(appearance.badge);
    m_appearanceBadge->setAccessibleName(appearance.badgeAccessibleName);
    // The row is not in m_rows, so the describe() helper below cannot reach it and its description
    // is set here.
    m_appearanceRow->setAccessibleDescription(appearance.subtitle);

    // A row reads as it shows: its title, then its status and subtitle.
    const auto describe = [this](const QString& title, const QStringList& parts) {
        // Blank parts are dropped before joining, so no stray comma is read out. With the server
        // stopped, "AI tools" is described as "Not running, " followed by its fixed subtitle.
        QStringList shown;
        for (const QString& part : parts)
            if (!part.trimmed().isEmpty())
                shown << part;
        if (ProfileRowButton* button = row(title))
            button->setAccessibleDescription(shown.join(QStringLiteral(", ")));
    };
    describe(QStringLiteral("AI tools"), {ai.text, QString::fromUtf8(kAIToolsSubtitle)});
    describe(QStringLiteral("Granola"), {granola.text, QString::fromUtf8(kGranolaSubtitle)});
    // These three read back the labels set above, so they must stay after those setFullText()
    // calls or they would describe the previous state.
    describe(QStringLiteral("Capture"), {m_captureSubtitle->fullText()});
    describe(QStringLiteral("Updates"), {m_updatesSubtitle->fullText()});
    describe(QStringLiteral("About vantle"), {m_aboutSubtitle->fullText()});

    // Row and divider are switched together; a divider left alone would draw a line under "About
    // vantle" with nothing below it.
    m_signOutRow->setVisible(m_model->showsSignOut());
    if (m_signOutDivider)
        m_signOutDivider->setVisible(m_model->showsSignOut());
}

// Needed besides the changed() connection because the model listens to no signal of the server:
// one that started while the page was hidden would otherwise still read "Not running".
void ProfileOverviewSection::showEvent(QShowEvent* event) {
    // The server's state, the shortcut and the version are read afresh on
    // each showing.
    refresh();
    QWidget::showEvent(event);
}

} // namespace vantle
