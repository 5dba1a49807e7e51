#include "AppShellView.h"

#include "KeptCopiesBar.h"

#include "ProfileAvatar.h"
#include "SectionViews.h"

#include "account/UserSession.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "ui/board/CardDetailInspector.h"
#include "ui/board/CardInspectorModel.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/KeyboardUse.h"
#include "ui/components/ScreenTabOrder.h"
#include "ui/components/SectionPickerView.h"
#include "ui/components/Theme.h"
#include "ui/components/ToastOverlay.h"
#include "ui/editor/core/KeptCopiesAnnouncement.h"
#include "ui/profile/ProfileView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace vantle {

namespace {

// The profile button: the avatar as its label, plain style.
class ProfileButton : public InteractiveButton {
public:
    ProfileButton(ProfileAvatar* avatar, QWidget* parent) : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
        setContentWidget(avatar);
        // The avatar lets the pointer through to the button, so it never
        // sees it come or go: the button passes its hover on.
        connect(this, &InteractiveButton::hoveredChanged, avatar, &ProfileAvatar::setHovered);
        setAccessibleDescription(QStringLiteral("Opens your profile."));
    }
};

// The picker's two items, made once: the decisions section has none.
const QList<SectionPickerItem>& pickerItems() {
    static const QList<SectionPickerItem> items{
        {AppShellView::pickerSection(AppSection::board), QStringLiteral("square.grid.2x2"), QStringLiteral("Board"),
         QStringLiteral("Board")},
        {AppShellView::pickerSection(AppSection::files), QStringLiteral("folder"), QStringLiteral("Files"),
         QStringLiteral("Files")},
    };
    return items;
}

std::optional<QVariant> pickerPulse(std::optional<AppSection> section) {
    return section ? std::optional(AppShellView::pickerSection(*section)) : std::nullopt;
}

} // namespace

QVariant AppShellView::pickerSection(AppSection section) { return toString(section); }

QString AppShellView::memoryNoticeText(const QString& reason) {
    return QStringLiteral("This board is kept in memory only and will be lost when vantle quits: ") + reason;
}

AppShellView::AppShellView(ShellContext context, QWidget* parent)
    : QWidget(parent), m_context(context), m_tabs(new SectionPickerView(pickerItems(), pickerSection(context.shell.selection()),
                                         pickerPulse(context.shell.filesPulseTarget()), this)), m_avatar(new ProfileAvatar),
      m_memoryNotice(new QLabel(this)), m_detail(new QWidget(this)), m_content(new QStackedWidget(m_detail)) {
    setObjectName(QStringLiteral("appShell"));
    connect(&m_inspectorMove, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_inspectorIn = value.toReal();
        layoutDetail();
    });
    AppShellState& shell = m_context.shell;

    auto* topBar = new QWidget(this);
    topBar->setFixedHeight(AppShellState::kTopBarHeight);
    auto* bar = new QHBoxLayout(topBar);
    bar->setContentsMargins(80, 0, 16, 0);
    bar->setSpacing(8);
    m_tabs->setAccessibleName(QStringLiteral("Navigation"));
    bar->addWidget(m_tabs, 0, Qt::AlignVCenter);
    bar->addStretch();
    m_scanButton = SectionViews::scanMeetingsButton(
        m_context, [this] { m_context.shell.openProfile(AppShellState::ProfileRoute::granola); }, topBar);
    if (m_scanButton)
        bar->addWidget(m_scanButton);
    m_profileButton = new ProfileButton(m_avatar, topBar);
    bar->addWidget(m_profileButton);

    m_memoryNotice->setTextFormat(Qt::PlainText);
    m_memoryNotice->setWordWrap(true);
    m_memoryNotice->setFont(Fonts::system(12, QFont::Medium));
    m_memoryNotice->setContentsMargins(16, 6, 16, 6);
    m_memoryNotice->setAccessibleName(QStringLiteral("Board not saved"));
    if (const auto& reason = m_context.store.openFailureNotice())
        m_memoryNotice->setText(memoryNoticeText(*reason));
    else
        m_memoryNotice->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addWidget(m_memoryNotice);
    // Words the last session could not save, said until each is acted on.
    auto* kept = new KeptCopiesAnnouncement(Defaults::standard(), this);
    m_keptCopiesBar = new KeptCopiesBar(*kept, m_context.store, shell, this);
    layout->addWidget(m_keptCopiesBar);
    layout->addWidget(m_detail, 1);
    m_detail->installEventFilter(this);
    m_content->installEventFilter(this);

    SectionViews::toastOverlay(m_context, this);
    SectionViews::confirmOverlay(m_context, this);

    connect(m_tabs, &SectionPickerView::selectionWritten, &shell, [&shell](const QVariant& section) {
        if (const auto picked = fromString<AppSection>(section.toString()))
            shell.pick(*picked);
    });
    connect(m_profileButton, &QAbstractButton::clicked, &shell,
            [&shell] { shell.openProfile(AppShellState::ProfileRoute::overview); });
    connect(&shell, &AppShellState::selectionChanged, this, &AppShellView::refreshContent);
    connect(&shell, &AppShellState::showProfileChanged, this, &AppShellView::refreshContent);
    connect(&shell, &AppShellState::filesPulseTargetChanged, this,
            [this] { m_tabs->setPulseTarget(pickerPulse(m_context.shell.filesPulseTarget())); });
    connect(&shell, &AppShellState::sessionChanged, this, &AppShellView::refreshAvatar);
    connect(&m_context.store, &BoardStore::selectedCardIdChanged, this, &AppShellView::refreshInspector);
    connect(&m_context.store, &BoardStore::cardsByColumnChanged, this, &AppShellView::refreshInspector);
    connect(&m_context.store, &BoardStore::columnsChanged, this, &AppShellView::refreshInspector);
    auto recolor = [this] {
        QPalette p = m_memoryNotice->palette();
        p.setColor(QPalette::Window, Theme::dangerFill().resolved());
        p.setColor(QPalette::WindowText, Qt::white);
        m_memoryNotice->setPalette(p);
        m_memoryNotice->setAutoFillBackground(true);
        update();
    };
    recolor();
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, recolor);

    refreshAvatar();
    refreshContent();
}

void AppShellView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each showing of the window, not only the first (a window restored
    // from the panel sends only a spontaneous one).
    if (!event->spontaneous())
        m_context.shell.appear();
}

Animation AppShellView::inspectorAnimation() {
    return Animation::easeInOut(0.15).motionAdapted();
}

void AppShellView::moveInspectorIn() {
    m_inspectorMove.stop();
    inspectorAnimation().applyTo(m_inspectorMove);
    m_inspectorMove.setStartValue(0.0);
    m_inspectorMove.setEndValue(1.0);
    m_inspectorIn = 0;
    layoutDetail();
    m_inspectorMove.start();
}

void AppShellView::moveInspectorOut(QWidget* inspector) {
    auto* move = new QVariantAnimation(inspector);
    inspectorAnimation().applyTo(*move);
    const QRect from = inspector->geometry();
    move->setStartValue(from.x());
    move->setEndValue(m_detail->width());
    connect(move, &QVariantAnimation::valueChanged, inspector,
            [inspector](const QVariant& x) { inspector->move(x.toInt(), inspector->y()); });
    connect(move, &QVariantAnimation::finished, inspector, &QObject::deleteLater);
    inspector->raise();
    move->start();
}

void AppShellView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::appBackground().resolved());
}

QWidget* AppShellView::viewFor(AppSection section) {
    const int key = int(section);
    if (QWidget* view = m_sectionViews.value(key))
        return view;
    QWidget* view = nullptr;
    switch (section) {
    case AppSection::board: view = SectionViews::board(m_context, m_content); break;
    case AppSection::files: view = SectionViews::files(m_context, m_content); break;
    case AppSection::decisions: view = SectionViews::decisions(m_context, m_content); break;
    }
    m_content->addWidget(view);
    m_sectionViews.insert(key, view);
    return view;
}

QWidget* AppShellView::currentContent() const { return m_content->currentWidget(); }

void AppShellView::refreshContent() {
    const AppShellState& shell = m_context.shell;
    m_tabs->setSelection(pickerSection(shell.selection()));
    if (m_scanButton)
        m_scanButton->setVisible(shell.scanButtonVisible());
    if (shell.showProfile()) {
        // The avatar pressed by the keys, not clicked.
        const bool byKeys = m_profileButton->hasKeyboardFocus();
        // Made again each time, so it opens at the route asked for.
        if (m_profileView)
            m_profileView->deleteLater();
        m_profileView = SectionViews::profile(m_context, m_content);
        m_content->addWidget(m_profileView);
        showContent(m_profileView, [this, byKeys] {
            if (auto* profile = qobject_cast<ProfileView*>(m_profileView))
                profile->focusFirstControl(byKeys);
        });
    } else {
        showContent(viewFor(shell.selection()));
        if (m_profileView) {
            m_profileView->deleteLater();
            m_profileView = nullptr;
        }
    }
    refreshInspector();
}

void AppShellView::showContent(QWidget* next, const std::function<void()>& focusNext) {
    QWidget* previous = m_content->currentWidget();
    QWidget* focused = QApplication::focusWidget();
    const bool keysLeave = previous && previous != next && focused && previous->isAncestorOf(focused);
    if (keysLeave) {
        // The new page takes the keys while the old one still shows: hiding
        // the old one with them would first pass them down the window's
        // chain, to the section picker.
        next->setGeometry(previous->geometry());
        next->show();
        // With a ring only when the keys are in use: after a click the
        // keys just follow the page.
        const Qt::FocusReason reason = KeyboardUse::shared().inUse() ? Qt::OtherFocusReason : Qt::NoFocusReason;
        if (focusNext) {
            focusNext();
        } else if (QWidget* remembered = next->focusWidget(); remembered && remembered->isVisible()) {
            remembered->setFocus(reason);
        } else if (const QList<QWidget*> controls = ScreenTabOrder::controls(next); !controls.isEmpty()) {
            controls.first()->setFocus(reason);
        }
    }
    m_content->setCurrentWidget(next);
    if (!keysLeave && focusNext)
        focusNext();
}

AppShellView::~AppShellView() {
    // The inspector writes what it still holds as it goes, after this
    // object's own part is gone: the board's signals of that write must not
    // reach it.
    disconnect(&m_context.store, nullptr, this, nullptr);
    disconnect(&m_context.shell, nullptr, this, nullptr);
    // Nor the toasts: the editor keeps what it holds as it goes too, and a
    // toast of that would be made in a window already going away.
    for (ToastOverlay* overlay : findChildren<ToastOverlay*>())
        disconnect(&m_context.store, nullptr, overlay, nullptr);
}

void AppShellView::settleInspector() {
    if (auto* inspector = qobject_cast<CardDetailInspector*>(m_inspector.data()))
        inspector->model().leaveCard(CardInspectorModel::Telling::nextStart);
}

void AppShellView::refreshInspector() {
    const std::optional<Card> card = m_context.shell.selectedCard();
    if (!card) {
        // Deleted elsewhere (an agent) while the person types in it: the
        // inspector stays, saying so, until they leave it, so no key typed
        // meanwhile goes astray; its words are kept in a note.
        auto* kept = qobject_cast<CardDetailInspector*>(m_inspector.data());
        if (kept && m_context.store.selectedCardId() == m_inspectorCardId && kept->model().isBeingEdited()) {
            layoutDetail();
            return;
        }
        if (m_inspector)
            moveInspectorOut(m_inspector);
        m_inspector = nullptr;
        m_inspectorCardId.clear();
        layoutDetail();
        return;
    }
    // A different card gets a new inspector; the same card keeps its own.
    if (!m_inspector || m_inspectorCardId != card->id) {
        const bool opening = !m_inspector;
        if (m_inspector)
            m_inspector->deleteLater();
        BoardStore* store = &m_context.store;
        m_inspector = SectionViews::inspector(
            m_context, *card, [store] { store->setSelectedCardId(std::nullopt); }, m_detail);
        m_inspectorCardId = card->id;
        m_inspector->show();
        if (opening) {
            m_inspectorCompact = AppShellState::isCompact(m_detail->width());
            moveInspectorIn();
            return;
        }
    }
    layoutDetail();
}

bool AppShellView::isInspectorInline() const {
    return m_inspector && !AppShellState::isCompact(m_detail->width());
}

void AppShellView::layoutDetail() {
    const QRect area = m_detail->rect();
    // Off by the part of its width still to come in from the trailing edge.
    auto slid = [this](QRect rect) {
        rect.translate(int(std::lround((1 - m_inspectorIn) * rect.width())), 0);
        return rect;
    };
    if (m_inspector && !AppShellState::isCompact(area.width())) {
        const int inspectorWidth = AppShellState::kInspectorWidth;
        m_content->setGeometry(0, 0, area.width() - inspectorWidth, area.height());
        m_inspector->setGeometry(
            slid(QRect(area.width() - inspectorWidth, 0, inspectorWidth, area.height())));
    } else {
        m_content->setGeometry(area);
        if (m_inspector) {
            m_inspector->setGeometry(slid(area));
            m_inspector->raise();
        }
    }
}

bool AppShellView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_detail && event->type() == QEvent::Resize) {
        // Crossing 1000 wide moves the inspector to its other form, in from
        // the trailing edge again.
        const bool compact = AppShellState::isCompact(m_detail->width());
        if (m_inspector && compact != m_inspectorCompact) {
            m_inspectorCompact = compact;
            moveInspectorIn();
        } else {
            m_inspectorCompact = compact;
            layoutDetail();
        }
    }
    // Clicks that the section's own controls did not take reach the stack.
    if (watched == m_content && event->type() == QEvent::MouseButtonPress)
        m_context.shell.contentTapped(m_detail->width());
    return QWidget::eventFilter(watched, event);
}

void AppShellView::refreshAvatar() {
    const AppShellState& shell = m_context.shell;
    m_avatar->setSignedIn(shell.isSignedIn(), shell.avatarInitial());
    m_profileButton->setAccessibleName(shell.profileAccessibleName());
}

} // namespace vantle
