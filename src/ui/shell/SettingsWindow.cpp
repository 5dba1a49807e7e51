#include "SettingsWindow.h"

#include "CloseKeys.h"
#include "SectionViews.h"
#include "UpdateCheckPrompt.h"

#include "platform/DateText.h"
#include "platform/Defaults.h"
#include "platform/Updater.h"
#include "ui/components/AccessibleRole.h"
#include "ui/components/ApplicationStyle.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/KeyboardUse.h"
#include "ui/components/LabelColor.h"
#include "ui/components/ScreenFit.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"
#include "ui/profile/SwitchToggle.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateTime>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace vantle {

namespace {
// One segment of the theme picker: the chosen one filled with the accent,
// the others plain, so the choice reads at a glance.
class Segment : public QAbstractButton {
public:
    Segment(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setAccessibleName(text);
        AccessibleRole::set(this, QAccessible::RadioButton);
        setCheckable(true);
        setFont(Fonts::system(13, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 32, 28}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Theme::washStrong().resolved(), 1));
        painter.setBrush(isChecked() ? Theme::accentLime().resolved() : Theme::surface().resolved());
        painter.drawPath(ContinuousShape::roundedRect(box, 6));
        painter.setPen(isChecked() ? Theme::onAccent().resolved() : Theme::textPrimary().resolved());
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (m_keyboardFocus && hasFocus())
            Theme::paintFocusRing(painter, QRectF(rect()), 6 + Theme::kFocusRingWidth);
    }
    void focusInEvent(QFocusEvent* event) override {
        const Qt::FocusReason reason = event->reason();
        // Tab comes into the group at its chosen segment, as into a group
        // of radio buttons; the arrows go on from there.
        const bool tabbed = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        if (tabbed && !isChecked() && group() && group()->checkedButton()) {
            group()->checkedButton()->setFocus(reason);
            return;
        }
        m_keyboardFocus = focusCameByKeys(reason);
        QAbstractButton::focusInEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // The keys show where the focus is, also when a click put it here.
        m_keyboardFocus = true;
        update();
        QAbstractButton::keyPressEvent(event);
    }

private:
    bool m_keyboardFocus = false;
};

QLabel* footnote(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Fonts::system(11));
    colorLabel(label, Theme::textSecondary());
    return label;
}
} // namespace

SettingsWindow::SettingsWindow(Updater& updater, Defaults& defaults, QWidget* parent)
    : QWidget(parent), m_updater(&updater), m_defaults(&defaults), m_themes(new QButtonGroup(this)) {
    setWindowTitle(QStringLiteral("Settings"));
    setObjectName(QStringLiteral("settings"));
    AccessibleRole::set(this, QAccessible::Dialog);
    setAccessibleName(windowTitle());
    closeWithEscapeAndCtrlW(this);

    // The groups scroll in a window its screen cannot hold (a large scale).
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    ApplicationStyle::keepScrollBarsShown(m_scroll);
    m_content = new QWidget(m_scroll);
    QWidget* page = m_content;

    auto* appearance = new QGroupBox(QStringLiteral("Appearance"), page);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(4);
    for (AppearancePreference preference : appearance::kAllPreferences) {
        auto* button = new Segment(appearance::displayLabel(preference), appearance);
        m_themes->addButton(button, int(preference));
        segments->addWidget(button);
    }
    m_themes->setExclusive(true);
    auto* appearanceForm = new QFormLayout(appearance);
    appearanceForm->addRow(QStringLiteral("Theme:"), segments);
    connect(m_themes, &QButtonGroup::idClicked, this,
            [this](int id) { pickAppearance(AppearancePreference(id)); });

    auto* shortcuts = new QGroupBox(QStringLiteral("Shortcuts"), page);
    auto* shortcutForm = new QFormLayout(shortcuts);
    QWidget* recorder = SectionViews::captureShortcutRecorder(shortcuts);
    recorder->setAccessibleName(QStringLiteral("Capture snippet")); // its label here, read as shown
    shortcutForm->addRow(QStringLiteral("Capture snippet:"), recorder);
    m_shortcutHelp = footnote(
        QStringLiteral("System-wide shortcut. Opens the snippet capture sheet from any app."), shortcuts);
    shortcutForm->addRow(m_shortcutHelp);

    auto* updates = new QGroupBox(QStringLiteral("Updates"), page);
    auto* updatesColumn = new QVBoxLayout(updates);
    // The program's own switch and button, as on the profile's Updates
    // screen, not the desktop's stock ones.
    const QString automaticText = QStringLiteral("Automatically check for updates");
    auto* automaticLabel = new QLabel(automaticText, updates);
    automaticLabel->setTextFormat(Qt::PlainText);
    m_automaticChecks = new SwitchToggle(updates);
    m_automaticChecks->setText(automaticText);
    m_automaticChecks->setAccessibleName(automaticText);
    automaticLabel->setBuddy(m_automaticChecks);
    // Read from and written to the updater at once; no copy is kept here.
    connect(m_automaticChecks, &QAbstractButton::toggled, this,
            [this](bool on) { m_updater->setAutomaticallyChecksForUpdates(on); });
    m_checkNow = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::regular), QStringLiteral("Check Now"),
                                  updates);
    connect(m_checkNow, &QAbstractButton::clicked, this, [this] { UpdateCheckPrompt::run(*m_updater, this); });
    auto* automaticRow = new QHBoxLayout;
    automaticRow->addWidget(automaticLabel);
    automaticRow->addStretch(1);
    automaticRow->addWidget(m_automaticChecks);
    m_lastChecked = footnote({}, updates);
    connect(m_updater, &Updater::settingsChanged, this,
            [this] { m_lastChecked->setText(lastCheckedText(m_updater->lastUpdateCheckDate())); });
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(m_checkNow);
    checkRow->addStretch(1);
    updatesColumn->addLayout(automaticRow);
    updatesColumn->addLayout(checkRow);
    updatesColumn->addWidget(m_lastChecked);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(appearance);
    layout->addWidget(shortcuts);
    layout->addWidget(updates);
    m_scroll->setWidget(m_content);
    // The window's background shows through (setWidget fills it otherwise).
    m_content->setAutoFillBackground(false);
    m_content->installEventFilter(this);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_scroll);

    reloadFromStores();
    // 480 wide, and as tall as the three groups need.
    resize(kWidth, kMinimumHeight);
    fitToContent();
    ScreenFit::keepOnScreen(*this, [this](const QSize&) { fitToContent(); }, ScreenFit::Placement::centred);
}

void SettingsWindow::fitToContent() {
    // At least 420×240, and as tall as the groups need at the window's
    // width: a line that comes or goes (the recorder's refusal) makes the
    // window grow or shrink with it, never squeezes the controls. A screen
    // without that room (a large scale) gets a window as tall as it has,
    // the groups scrolling in it.
    QLayout* content = m_content->layout();
    const QSize room = ScreenFit::availableArea(*this).marginsRemoved(ScreenFit::decoration(*this)).size();
    const int minimumWidth = std::max(kMinimumWidth, content->totalMinimumSize().width());
    const int width = std::max(this->width(), minimumWidth);
    const int needed = std::max({kMinimumHeight, content->totalMinimumSize().height(),
                                 content->hasHeightForWidth() ? content->totalHeightForWidth(width)
                                                              : content->totalSizeHint().height()});
    const QSize minimum = ScreenFit::reachableMinimum(QSize(minimumWidth, needed), room);
    const int height = room.isEmpty() ? needed : std::min(needed, room.height());
    setMinimumSize(minimum);
    if (size() != QSize(width, height))
        resize(width, height);
}

void SettingsWindow::centreOnScreen() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // At the size it opens at: polished, laid out and fitted.
    ensurePolished();
    m_content->layout()->activate();
    layout()->activate();
    fitToContent();
    // The frame is not known before the first showing; the window manager
    // puts it around the client area, which is centred.
    ScreenFit::centre(*this);
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &SettingsWindow::fitToContent, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void SettingsWindow::reloadFromStores() {
    m_appearance = appearance::loadPreference(*m_defaults);
    m_themes->button(int(m_appearance))->setChecked(true);
    {
        const QSignalBlocker quiet(m_automaticChecks);
        m_automaticChecks->setChecked(m_updater->automaticallyChecksForUpdates());
    }
    m_lastChecked->setText(lastCheckedText(m_updater->lastUpdateCheckDate()));
}

QString SettingsWindow::lastCheckedText(std::optional<double> lastCheck, const QLocale& locale,
                                        const QTimeZone& zone) {
    if (!lastCheck)
        return QStringLiteral("Last checked: Never");
    return QStringLiteral("Last checked: ") + DateText::abbreviatedDateShortTime(*lastCheck, locale, zone);
}

void SettingsWindow::pickAppearance(AppearancePreference preference) {
    m_themes->button(int(preference))->setChecked(true);
    if (preference == m_appearance)
        return;
    m_appearance = preference;
    appearance::applyPreference(preference, *m_defaults);
}

QAbstractButton* SettingsWindow::appearanceButton(AppearancePreference preference) const {
    return m_themes->button(int(preference));
}

void SettingsWindow::showEvent(QShowEvent* event) {
    reloadFromStores();
    QWidget::showEvent(event);
    // The keys come in at the chosen theme, as into a group of radio
    // buttons, not at the group's first segment on the way there.
    if (!isActiveWindow())
        if (QAbstractButton* chosen = m_themes->checkedButton())
            chosen->setFocus(Qt::ActiveWindowFocusReason);
}

void SettingsWindow::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::appBackground().resolved());
}

} // namespace vantle
