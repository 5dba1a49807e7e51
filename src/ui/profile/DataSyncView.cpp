/*
 * Shows the data and sync screen and keeps it in step with its model. The constructor builds every
 * part once, including those that are hidden at first, and refresh then sets texts, colours and
 * visibility from the model's answers. Clicks go to the model alone; the screen changes only when
 * the model reports `changed` and refresh runs again. Each time the view is shown, the status
 * observer is bound to the engine of that moment. The mode cards must be built before the first
 * refresh, which uses them without a check.
 */
#include "DataSyncView.h"

#include "ProfileRowButton.h"
#include "ProfileWidgets.h"
#include "SyncStatusObserver.h"

#include "platform/Clock.h"
#include "ui/agents/RoundedPanel.h"
#include "ui/agents/SymbolView.h"
#include "ui/agents/ThemedLabel.h"
#include "ui/components/Fonts.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vantle {

namespace {

// The status line's dot.
class StatusDot : public QWidget {
public:
    explicit StatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }
    ThemeColor color;

protected:
    // The colour is read at paint time, so whoever sets `color` must also call update() for it to
    // show.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color.resolved());
        painter.drawEllipse(QRectF(rect()));
    }
};

// A button whose look is its content widget, taking clicks over all of it.
class CardButton : public InteractiveButton {
public:
    CardButton(QWidget* content, QWidget* parent) : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
        setContentWidget(content);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // The card's description wraps, so its height depends on its width. Without this answer the
    // list's layout would not ask heightForWidth, and a narrow card could cut off its text.
    bool hasHeightForWidth() const override { return true; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        InteractiveButton::resizeEvent(event);
        // Rounding to whole pixels goes outward, so the result is cut back to the button's own
        // area.
        contentWidget()->setGeometry(contentRect().toAlignedRect() & rect());
    }

public:
    int heightForWidth(int width) const override {
        QLayout* layout = contentWidget()->layout();
        // Content without a layout cannot tell its height for a width, so the plain size hint
        // stands in.
        return layout ? layout->totalHeightForWidth(width) : sizeHint().height();
    }
};

// The texts are read as Latin-1 in makeModeCard, so a character outside that set, such as a curly
// quote or a long dash, would come out wrong.
struct ModeText {
    const char* symbol;
    const char* title;
    const char* description;
};

ModeText modeText(DataSyncModel::SyncMode mode) {
    if (mode == DataSyncModel::SyncMode::localOnly)
        return {"laptopcomputer", "Local only", "Your data stays on this computer. No cloud, no sync."};
    return {"cloud", "Cloud",
            "Stored on vantle servers in readable form. Enables Claude Chat, the web board, and cross-device "
            "access."};
}

} // namespace

// The model is built from *m_status. Members are initialised in the order of their declaration, so
// m_status has to be declared before m_model. The engine function is only stored here and is first
// called when the view is shown.
DataSyncView::DataSyncView(UserSession& session, std::function<SyncEngine*()> engine, std::function<void()> onBack,
                           QWidget* parent)
    : QWidget(parent), m_engine(std::move(engine)), m_onBack(std::move(onBack)),
      m_status(new SyncStatusObserver(this)), m_model(new DataSyncModel(session, *m_status, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(
        profile_ui::header(QStringLiteral("Data & Sync"), QStringLiteral("Pick how vantle stores your board."), this));

    // The encrypted-mode notice.
    auto* notice = new RoundedPanel(Theme::warning().withOpacity(0.08), 10, this);
    notice->setBorder(Theme::warning().withOpacity(0.35));
    auto* noticeLayout = new QVBoxLayout(notice);
    noticeLayout->setContentsMargins(12, 12, 12, 12);
    noticeLayout->setSpacing(12);
    auto* noticeRow = new QHBoxLayout;
    noticeRow->setSpacing(8);
    noticeRow->addWidget(new SymbolView(QStringLiteral("lock.trianglebadge.exclamationmark"), 14, QFont::Normal,
                                        Theme::warningText(), notice),
                         0, Qt::AlignTop);
    auto* noticeText = new QVBoxLayout;
    noticeText->setSpacing(4);
    noticeText->addWidget(profile_ui::label(QStringLiteral("Encrypted sync is not available in this version."), 14,
                                            QFont::DemiBold, Theme::textPrimary(), notice));
    auto* noticeDetail =
        profile_ui::label(QStringLiteral("Switch to Cloud to keep syncing, or stay local on this computer."), 11,
                          QFont::Normal, Theme::textSecondary(), notice);
    noticeDetail->setWordWrap(true);
    noticeText->addWidget(noticeDetail);
    noticeRow->addLayout(noticeText, 1);
    noticeLayout->addLayout(noticeRow);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_useCloud = new StyledButton(ButtonStyle::primary(), QStringLiteral("Use Cloud"), notice);
    m_stayLocal = new StyledButton(ButtonStyle::secondary(), QStringLiteral("Stay Local"), notice);
    buttons->addWidget(m_useCloud);
    buttons->addWidget(m_stayLocal);
    buttons->addStretch(1);
    noticeLayout->addLayout(buttons);
    // Kept so that refresh can show or hide the whole notice, buttons included.
    m_notice = notice;
    layout->addWidget(notice);
    // The buttons write through the model and touch no widget. The notice disappears because the
    // changed session flags lead back to refresh.
    connect(m_useCloud, &QAbstractButton::clicked, m_model, &DataSyncModel::useCloud);
    connect(m_stayLocal, &QAbstractButton::clicked, m_model, &DataSyncModel::stayLocal);

    // The mode list.
    RoundedPanel* list = profile_ui::card(this);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(makeModeCard(DataSyncModel::SyncMode::localOnly, list));
    listLayout->addWidget(new InsetDivider(64, list));
    listLayout->addWidget(makeModeCard(DataSyncModel::SyncMode::plaintext, list));
    layout->addWidget(list);

    // The readable-form warning, at its natural width.
    auto* warning = new RoundedPanel(Theme::warning().withOpacity(0.08), 10, this);
    auto* warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(8, 8, 8, 8);
    warningRow->setSpacing(8);
    warningRow->addWidget(
        new SymbolView(QStringLiteral("exclamationmark.triangle"), 13, QFont::Normal, Theme::warningText(), warning));
    warningRow->addWidget(profile_ui::label(QStringLiteral("Your data is stored on vantle servers in readable form."),
                                            11, QFont::Normal, Theme::warningText(), warning));
    // Maximum makes the size hint the upper limit, so the panel does not stretch across the pane
    // but may still shrink.
    warning->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_warning = warning;
    layout->addWidget(warning, 0, Qt::AlignLeft);

    // The status line.
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    m_dot = new StatusDot(this);
    // This label and the three like it start empty, and refresh gives them their text.
    m_statusText = profile_ui::label({}, 11, QFont::Normal, Theme::textSecondary(), this);
    m_pending = profile_ui::label({}, 11, QFont::Normal, Theme::textTertiary(), this);
    m_failed = profile_ui::label({}, 11, QFont::Normal, Theme::dangerText(), this);
    statusRow->addWidget(m_dot);
    statusRow->addWidget(m_statusText);
    statusRow->addStretch(1);
    statusRow->addWidget(m_pending);
    statusRow->addWidget(m_failed);
    layout->addLayout(statusRow);
    m_error = profile_ui::label({}, 11, QFont::Normal, Theme::dangerText(), this);
    m_error->setWordWrap(true);
    layout->addWidget(m_error);
    layout->addStretch(1);

    // The connection is made once all the widgets exist, since refresh touches nearly every one of
    // them. The call after it sets the first state, before any engine is bound.
    connect(m_model, &DataSyncModel::changed, this, &DataSyncView::refresh);
    refresh();
}

// Builds one card and records its parts under the mode's number, 0 for local only and 1 for Cloud.
// It has to run once for each mode, as refresh and cardShowsActive go through those entries. Badge
// and mark are created in a neutral state; refresh decides which card looks active.
QAbstractButton* DataSyncView::makeModeCard(DataSyncModel::SyncMode mode, QWidget* parent) {
    const ModeText text = modeText(mode);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    // A reference into the view's own array: the assignments below are what refresh later finds.
    ModeCard& card = m_cards[int(mode)];
    card.icon = new IconTile(QString::fromLatin1(text.symbol), 36, 18, Theme::subtleSurface(), content);
    card.icon->setBorder(false);
    row->addWidget(card.icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(profile_ui::label(QString::fromLatin1(text.title), 14, QFont::DemiBold, Theme::textPrimary(),
                                          content));
    card.badge = new BadgeLabel(QStringLiteral("Active"), Fonts::system(11, QFont::DemiBold),
                                ThemeColor::fixed(Qt::white), Theme::inverseSurface(), QMargins(8, 2, 8, 2), -1,
                                content);
    titleRow->addWidget(card.badge);
    // Keeps the badge right beside the title instead of spreading the two over the row.
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    auto* description = profile_ui::label(QString::fromLatin1(text.description), 11, QFont::Normal,
                                          Theme::textSecondary(), content);
    description->setWordWrap(true);
    column->addWidget(description);
    row->addLayout(column, 1);
    card.mark = new IconTile(QStringLiteral("circle"), 22, 18, ThemeColor::fixed(Qt::transparent), content);
    card.mark->setBorder(false);
    row->addWidget(card.mark, 0, Qt::AlignTop);

    auto* button = new CardButton(content, parent);
    // The button has no text of its own, as its look is a widget, so a screen reader gets the name
    // and description from here.
    button->setAccessibleName(QString::fromLatin1(text.title));
    button->setAccessibleDescription(QString::fromLatin1(text.description));
    // The mode is captured by value, because the handler runs long after this method has returned.
    connect(button, &QAbstractButton::clicked, m_model, [this, mode] { m_model->select(mode); });
    card.button = button;
    return button;
}

// Asks isHidden and not isVisible, because a badge in a window that is not yet on screen is never
// visible, while isHidden tells whether refresh hid it. The badge and the check mark must both
// agree.
bool DataSyncView::cardShowsActive(DataSyncModel::SyncMode mode) const {
    const ModeCard& card = m_cards[int(mode)];
    return !card.badge->isHidden() && card.mark->symbol() == QStringLiteral("checkmark.circle.fill");
}

// The cast holds because the constructor puts a StatusDot, and nothing else, in m_dot.
QColor DataSyncView::dotColor() const { return static_cast<StatusDot*>(m_dot)->color.resolved(); }

// Writes every changing part anew from the model, whatever the last state was, so it can run at
// any time after construction and as often as needed.
void DataSyncView::refresh() {
    for (DataSyncModel::SyncMode mode : {DataSyncModel::SyncMode::localOnly, DataSyncModel::SyncMode::plaintext}) {
        ModeCard& card = m_cards[int(mode)];
        const bool active = m_model->isActive(mode);
        // The icon gets its own symbol back; only its colours differ between the active and the
        // inactive card.
        card.icon->setSymbol(card.icon->symbol(), active ? Theme::textPrimary() : Theme::textSecondary(),
                             active ? Theme::surface() : Theme::subtleSurface());
        card.badge->setVisible(active);
        card.mark->setSymbol(active ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                             active ? Theme::textPrimary() : Theme::textSecondary().withOpacity(0.5),
                             ThemeColor::fixed(Qt::transparent));
    }
    // The notice and the warning exclude each other: the first needs cloud access off, the second
    // needs it on. With sync off both are hidden.
    m_notice->setVisible(m_model->isEncryptedMode());
    m_warning->setVisible(m_model->showsReadableWarning());

    ThemeColor dot;
    switch (m_model->statusColor()) {
    case DataSyncModel::DotColor::gray:
        dot = ThemeColor::fixed(QColor(0x8e, 0x8e, 0x93));
        break;
    case DataSyncModel::DotColor::warning:
        dot = Theme::warning();
        break;
    case DataSyncModel::DotColor::danger:
        dot = Theme::danger();
        break;
    case DataSyncModel::DotColor::success:
        dot = Theme::success();
        break;
    }
    static_cast<StatusDot*>(m_dot)->color = dot;
    // Setting the colour is a plain assignment, so the repaint has to be asked for.
    m_dot->update();
    // The time is taken at this moment, so a text such as "Synced" with a relative time stays as
    // it is until the next refresh.
    m_statusText->setFullText(m_model->statusText(Clock::now()));
    const std::optional<QString> pending = m_model->pendingText();
    // An absent text empties the label as well as hiding it, so an old count does not linger
    // there. The failed count and the error line below work the same way.
    m_pending->setFullText(pending.value_or(QString()));
    m_pending->setVisible(pending.has_value());
    const std::optional<QString> failed = m_model->failedText();
    m_failed->setFullText(failed.value_or(QString()));
    m_failed->setVisible(failed.has_value());
    const std::optional<QString> error = m_model->errorLine();
    m_error->setFullText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

// The engine is asked for at each showing, so one that was created or replaced since the last time
// is picked up; without a function the observer gets null. Binding comes before refresh so that
// the texts are drawn from the newly bound engine's state.
void DataSyncView::showEvent(QShowEvent* event) {
    m_status->bind(m_engine ? m_engine() : nullptr);
    refresh();
    QWidget::showEvent(event);
}

} // namespace vantle
