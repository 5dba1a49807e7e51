#include "OnboardingView.h"

#include "ActionsSlot.h"
#include "AgentToolScreen.h"
#include "OnboardingLaneFooter.h"
#include "OnboardingWidgets.h"
#include "RevealEffect.h"
#include "ShortcutScreen.h"
#include "SignInScreen.h"
#include "WelcomeScreen.h"

#include "agents/AdapterInstallWatch.h"
#include "ui/agents/HarnessDetailContent.h"
#include "ui/agents/HarnessPresentation.h"
#include "ui/components/Appearance.h"
#include "ui/components/BlurModalModifier.h"
#include "ui/components/BlurredOverlay.h"
#include "ui/components/ApplicationStyle.h"
#include "ui/components/BoolBinding.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/KeyboardUse.h"
#include "ui/components/ScreenTabOrder.h"
#include "ui/components/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVariantAnimation>

#include <memory>

namespace vantle {

OnboardingView::OnboardingView(UserSession& session, BoardStore& store, OnboardingState::Services services,
                               WaitingViewFactory makeWaitingView, QWidget* parent)
    : QWidget(parent), m_state(std::make_unique<OnboardingState>(session, store, std::move(services))),
      m_makeWaitingView(std::move(makeWaitingView)), m_detailPresented(new BoolBinding(false, this)) {
    setObjectName(QStringLiteral("onboarding"));
    // No minimum of its own: the window holds the designed 720 × 560 where
    // its screen has the room, and a smaller window scrolls the screen.
    m_stack = new QWidget(this);
    m_scroll = new QScrollArea(m_stack);
    m_scroll->setObjectName(QStringLiteral("onboardingScreenArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Nothing else tells that a button lies below the window's edge.
    ApplicationStyle::keepScrollBarsShown(m_scroll);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("onboardingColumn"));
    m_scroll->setWidget(m_column);
    // The hero background shows through (setWidget fills it otherwise).
    m_column->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &OnboardingView::pinActions);
    m_keysInSight = connect(qApp, &QApplication::focusChanged, this, &OnboardingView::keepKeysInSight);
    const OnboardingFlow::Screen first = m_state->flow().screen();
    m_label = new OnboardingScreenLabel(OnboardingFlow::number(first), OnboardingFlow::title(first), m_stack);
    m_footer = new OnboardingLaneFooter(OnboardingFlow::number(first), OnboardingFlow::kScreenCount,
                                        kSegmentWidth, kActiveSegmentWidth, m_stack);

    // The agent tool's detail sheet covers the whole onboarding.
    m_detailSheet = new BlurModalModifier(
        m_stack, m_detailPresented, [this] { return makeDetailContent(); }, this);
    connect(m_state.get(), &OnboardingState::harnessDetailChanged, this,
            [this] { m_detailPresented->setValue(m_state->harnessDetail().has_value()); });
    connect(m_detailPresented, &BoolBinding::valueChanged, this, [this](bool presented) {
        if (!presented)
            m_state->harnessDetailDismissed();
    });
    // Closing the sheet ends the install it started; one another screen
    // started goes on.
    connect(m_state.get(), &OnboardingState::cancelAdapterInstall, this, [this] {
        if (m_installer)
            m_installer->cancel();
    });
    connect(m_state.get(), &OnboardingState::harnessRefreshChanged, this, [this] {
        if (m_detailContent && m_state->harnessDetail())
            m_detailContent->setStatus(harnessStatus(*m_state->harnessDetail()));
    });

    m_screen = makeScreen();
    connect(&m_state->flow(), &OnboardingFlow::screenChanged, this, &OnboardingView::stepTo);
    connect(m_state.get(), &OnboardingState::authenticatingChanged, this,
            &OnboardingView::authenticatingChanged);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, [this] {
        pinActions(); // their backdrop
        update();
    });

    // The default action (Return) and the cancel action (Escape) of the
    // screen's buttons, as the state says.
    const auto bind = [this](QKeySequence keys, OnboardingState::Key key) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        // Return on a button the keys have moved to is that button's
        // (ButtonReturnKey): the shortcut never sees it.
        connect(shortcut, &QShortcut::activated, this, [this, key] { m_state->pressKey(key); });
    };
    bind(QKeySequence(Qt::Key_Return), OnboardingState::Key::returnKey);
    bind(QKeySequence(Qt::Key_Enter), OnboardingState::Key::returnKey);
    bind(QKeySequence(Qt::Key_Escape), OnboardingState::Key::escape);
}

QWidget* OnboardingView::makeScreen() {
    QWidget* screen = nullptr;
    switch (m_state->flow().screen()) {
    case OnboardingFlow::Screen::welcome:
        screen = new WelcomeScreen(*m_state, m_column);
        break;
    case OnboardingFlow::Screen::claude:
        screen = new AgentToolScreen(*m_state, m_column);
        break;
    case OnboardingFlow::Screen::shortcuts:
        screen = new ShortcutScreen(*m_state, m_column);
        break;
    case OnboardingFlow::Screen::signIn:
        screen = new SignInScreen(*m_state, m_column);
        break;
    }
    // A screen that grows (the error line) is placed again.
    screen->installEventFilter(this);
    m_screen = screen;
    placeScreens();
    screen->show();
    m_label->raise();
    m_footer->raise();
    // The detail sheet stays over every screen.
    m_detailSheet->overlay()->raise();
    return screen;
}

QWidget* OnboardingView::makeDetailContent() {
    const std::optional<HarnessDefinition>& harness = m_state->harnessDetail();
    if (!harness)
        return nullptr;
    // A fresh view of the adapter's one installer, which other screens share.
    delete m_installer.data();
    m_installer = new AdapterInstallWatch(AdapterInstaller::forAdapter(harness->id), this);
    auto* content = new HarnessDetailContent(*harness, harnessStatus(*harness), m_installer,
                                             [state = m_state.get()] { state->harnessStatusChanged(); });
    content->setAccessibleName(harness->label);
    m_detailContent = content;
    return content;
}

HarnessDetailContent* OnboardingView::detailContent() const {
    return m_detailContent;
}

// The window's close at the base's end moves the focus, after the members
// are gone.
OnboardingView::~OnboardingView() { disconnect(m_keysInSight); }

bool OnboardingView::isTransitioning() const {
    return (m_insertAnimation && m_insertAnimation->state() == QAbstractAnimation::Running) ||
           (m_removeAnimation && m_removeAnimation->state() == QAbstractAnimation::Running);
}

namespace {
// Whether the step is made by keys: the last the person pressed was a key
// (Return reaches the screen as a shortcut, never as a key on its button,
// which may show no ring yet), or the control with the keys shows its ring.
bool keysHoldTheFocus() {
    if (KeyboardUse::shared().inUse())
        return true;
    auto* button = qobject_cast<InteractiveButton*>(QApplication::focusWidget());
    return button && button->hasKeyboardFocus();
}
} // namespace

bool OnboardingView::keysAreFree() const {
    // The tool's detail sheet keeps the keys while it is up.
    if (m_detailPresented && m_detailPresented->value())
        return false;
    const QWidget* focused = QApplication::focusWidget();
    return !focused || focused == this || !focused->isVisible() || (m_leaving && m_leaving->isAncestorOf(focused)) ||
           (m_waiting && m_waiting->isAncestorOf(focused));
}

void OnboardingView::handKeysTo(QWidget* screen, bool byKeys) {
    // A screen's controls may open a moment after it shows (Continue on the
    // shortcut screen); until then the keys stay where they are.
    auto* timer = new QTimer(screen);
    timer->setInterval(100);
    const QPointer<QWidget> target(screen);
    auto tries = std::make_shared<int>(0);
    // Stopped at once: a deletion waits for the event loop, and a tick
    // before it would take the keys back from wherever they went since.
    const auto finish = [timer] {
        timer->stop();
        timer->deleteLater();
    };
    const auto attempt = [this, target, byKeys, tries, finish] {
        if (!target || target != m_screen || !keysAreFree() || ++*tries > 60) {
            finish();
            return;
        }
        const QList<QWidget*> controls = ScreenTabOrder::controls(target);
        if (controls.isEmpty())
            return;
        controls.first()->setFocus(byKeys ? Qt::TabFocusReason : Qt::MouseFocusReason);
        finish();
    };
    connect(timer, &QTimer::timeout, screen, attempt);
    timer->start();
    attempt();
}

void OnboardingView::stepTo(OnboardingFlow::Screen screen) {
    const bool byKeys = keysHoldTheFocus();
    // The label changes at once, never animated.
    m_label->set(OnboardingFlow::number(screen), OnboardingFlow::title(screen));
    m_footer->setCurrent(OnboardingFlow::number(screen));
    m_state->screenLeft();
    if (m_leaving)
        delete m_leaving.data();
    // A slide-in still running ends here: at its end it would take away the
    // fade-out this step gives the same screen, which would flash back.
    if (m_insertAnimation) {
        m_insertAnimation->stop();
        delete m_insertAnimation.data();
    }
    const OnboardingState::Transition transition = m_state->transition();

    if (m_screen) {
        QWidget* old = m_screen;
        m_leaving = old;
        auto* effect = new RevealEffect(old);
        old->setGraphicsEffect(effect);
        old->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* animation = new QVariantAnimation(old);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(transition.removeMs);
        animation->setEasingCurve(transition.removeCurve);
        connect(animation, &QVariantAnimation::valueChanged, effect,
                [effect, transition](const QVariant& value) {
                    const qreal p = value.toReal();
                    effect->setOpacity(1.0 - p);
                    effect->setXOffset(transition.removeOffset * p);
                });
        connect(animation, &QVariantAnimation::finished, old, &QObject::deleteLater);
        m_removeAnimation = animation;
        animation->start();
    }
    m_screen = nullptr;
    if (m_state->isAuthenticating())
        return;

    QWidget* incoming = makeScreen();
    m_screen = incoming;
    auto* effect = new RevealEffect(incoming);
    effect->setOpacity(0.0);
    effect->setXOffset(transition.insertOffset);
    incoming->setGraphicsEffect(effect);
    auto* animation = new QVariantAnimation(incoming);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(transition.insertMs);
    animation->setEasingCurve(transition.insertCurve);
    connect(animation, &QVariantAnimation::valueChanged, effect, [effect, transition](const QVariant& value) {
        const qreal p = value.toReal();
        effect->setOpacity(p);
        effect->setXOffset(transition.insertOffset * (1.0 - p));
    });
    // Drawn untouched once in place.
    connect(animation, &QVariantAnimation::finished, incoming,
            [incoming] { incoming->setGraphicsEffect(nullptr); });
    m_insertAnimation = animation;
    animation->start();
    m_state->screenAppeared();
    handKeysTo(incoming, byKeys);
}

void OnboardingView::authenticatingChanged(bool authenticating) {
    if (authenticating) {
        m_state->screenLeft();
        delete m_screen;
        m_screen = nullptr;
        if (m_leaving)
            delete m_leaving.data();
        m_stack->hide();
        if (!m_waiting) {
            const QPointer<OnboardingState> state(m_state.get());
            const auto cancel = [state] {
                if (state)
                    state->cancelSignIn();
            };
            m_waiting = m_makeWaitingView ? m_makeWaitingView(this, cancel) : new QWidget(this);
            m_waiting->setObjectName(QStringLiteral("onboardingWaiting"));
        }
        m_waiting->setGeometry(rect());
        m_waiting->show();
        m_waiting->raise();
        return;
    }
    // The screen that was up comes back, its appearance work anew, and
    // takes the keys before the waiting view (its Cancel) hides.
    const bool byKeys = keysHoldTheFocus();
    m_screen = makeScreen();
    m_stack->show();
    m_state->screenAppeared();
    handKeysTo(m_screen, byKeys);
    if (m_waiting) {
        m_waiting->hide();
        m_waiting->deleteLater();
        m_waiting = nullptr;
    }
}

namespace {
// The gap kept between a screen and the label or the footer.
constexpr int kBandGap = 8;
} // namespace

int OnboardingView::topBand() const {
    // The label sits in the top-left corner: a screen whose column starts
    // right of it may use the window's whole height.
    const QRect label = m_label->geometry();
    const QWidget* screen = m_screen ? m_screen : m_leaving.data();
    const int left = screen ? (m_stack->width() - screenRect(const_cast<QWidget*>(screen)).width()) / 2 : 0;
    if (label.right() + kBandGap < left)
        return 0;
    return label.bottom() + 1 + kBandGap;
}

int OnboardingView::bottomBand() const {
    return std::max(0, m_stack->height() - m_footer->geometry().top() + kBandGap);
}

QRect OnboardingView::screenRect(QWidget* screen) const {
    // The column, or wider where a screen's content needs it (the tiles'
    // glow), never narrower than the screen's controls need: a narrow window
    // scrolls sideways rather than squeeze them.
    const int room = m_scroll->viewport()->width();
    const int needed = screen->minimumSizeHint().width();
    const int width = std::max(needed, std::min(std::max(kColumnWidth, needed), room));
    int height = screen->hasHeightForWidth() ? screen->heightForWidth(width) : screen->sizeHint().height();
    if (height <= 0)
        height = screen->sizeHint().height();
    height = std::max(height, screen->minimumSizeHint().height());
    // Centred in the window where the label and the footer leave it room;
    // else as near the centre as they allow, scrolling when it is taller.
    // A screen that scrolls keeps room round it for the focus ring of a
    // control at its edge.
    const QSize column = columnSize(QSize(width, height));
    const int edge = height + 2 * kRingRoom > m_scroll->viewport()->height() ? kRingRoom : 0;
    const int centred = (m_stack->height() - height) / 2 - m_scroll->y();
    const int top = std::clamp(centred, edge, std::max(edge, column.height() - height - edge));
    return QRect((column.width() - width) / 2, top, width, height);
}

QSize OnboardingView::columnSize(const QSize& screen) const {
    const QSize view = m_scroll->viewport()->size();
    return {screen.width() + 2 * kRingRoom > view.width() ? screen.width() + 2 * kRingRoom : view.width(),
            screen.height() + 2 * kRingRoom > view.height() ? screen.height() + 2 * kRingRoom : view.height()};
}

void OnboardingView::placeScreens() {
    QWidget* sizing = m_screen ? m_screen : m_leaving.data();
    if (sizing) {
        m_column->resize(columnSize(screenRect(sizing).size()));
    } else {
        m_column->resize(m_scroll->viewport()->size());
    }
    if (m_screen)
        m_screen->setGeometry(screenRect(m_screen));
    if (m_leaving)
        m_leaving->setGeometry(screenRect(m_leaving));
    pinActions();
    keepKeysInSight();
}

void OnboardingView::keepKeysInSight() { bringIntoSight(QApplication::focusWidget()); }

void OnboardingView::bringIntoSight(QWidget* control) {
    if (!control || !m_column->isAncestorOf(control))
        return;
    QWidget* actions = onboarding::actionsOf(m_screen);
    // The actions are in sight wherever the screen is scrolled.
    if (actions && (actions == control || actions->isAncestorOf(control)))
        return;
    const bool scrolls = m_screen && m_screen->height() > m_scroll->viewport()->height();
    const int below = actions && scrolls ? actions->height() + kActionsRingRoom : 0;
    // Room for its ring all round, and for the actions below it.
    const QRect placed(control->mapTo(m_column, QPoint(0, 0)), control->size());
    const QRect wanted = placed.adjusted(-kRingRoom, -kRingRoom, kRingRoom, kRingRoom + below);
    m_scroll->ensureVisible(wanted.center().x(), wanted.center().y(), wanted.width() / 2,
                            wanted.height() / 2);
}

void OnboardingView::pinActions() {
    ActionsSlot* slot = onboarding::actionsSlotOf(m_screen);
    if (!slot || !slot->actions())
        return;
    // Lifted from their place at the screen's bottom as far as the view's
    // bottom edge, less room for their focus ring, lies above it.
    QWidget* viewport = m_scroll->viewport();
    const int viewBottom = m_screen->mapFrom(viewport, QPoint(0, viewport->height() - kActionsRingRoom)).y();
    const int lift = std::max(0, slot->geometry().bottom() + 1 - viewBottom);
    slot->setLift(lift);
    QWidget* actions = slot->actions();
    // What scrolls under them is hidden, not drawn through. The backdrop is
    // kept in the appearance of the moment, lifted or not, so that a switch
    // leaves no colour of the last one behind.
    actions->setAutoFillBackground(lift > 0);
    QPalette palette = actions->palette();
    palette.setColor(QPalette::Window, Theme::heroBackground().resolved());
    actions->setPalette(palette);
    if (lift > 0)
        actions->raise();
}

void OnboardingView::placeChildren() {
    m_stack->setGeometry(rect());
    m_label->setGeometry(QRect(QPoint(kEdgePadding, kEdgePadding), m_label->sizeHint()));
    const QSize footer = m_footer->sizeHint();
    m_footer->setGeometry((width() - footer.width()) / 2, height() - kEdgePadding - footer.height(),
                          footer.width(), footer.height());
    m_scroll->setGeometry(0, 0, width(), height());
    const int top = topBand();
    m_scroll->setGeometry(0, top, width(), std::max(0, height() - top - bottomBand()));
    placeScreens();
    if (m_waiting)
        m_waiting->setGeometry(rect());
}

bool OnboardingView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && watched == m_screen)
        placeChildren();
    // A scroll bar that comes or goes changes the room.
    if (event->type() == QEvent::Resize && watched == m_scroll->viewport())
        placeScreens();
    return QWidget::eventFilter(watched, event);
}

void OnboardingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeChildren();
    if (!m_appeared) {
        m_appeared = true;
        m_state->screenAppeared();
    }
}

void OnboardingView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::heroBackground().resolved());
}

} // namespace vantle
