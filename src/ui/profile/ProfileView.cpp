/*
 * Hosts one profile pane at a time in a scrolling column under a Back control, and fades a waiting
 * view over it while a sign-in runs. The navigation model holds the route: Back and the panes
 * change it through callbacks, its routeChanged signal reaches showRoute, and showRoute has
 * makePane build the new pane. A pane is deleted when it is left, so m_cameFrom keeps the name of
 * its focused control for the way back. During a step both panes exist for a moment, and m_leaving
 * marks the old one so that it is not given the focus again.
 */
#include "ProfileView.h"

#include "CaptureSettingsView.h"
#include "DataSyncView.h"
#include "ProfileOverviewSection.h"
#include "UpdatesSettingsView.h"

#include "store/BoardStore.h"
#include "store/SyncEngineAdapter.h"
#include "ui/components/AccessibleRole.h"
#include "ui/agents/ClaudeChatSetupView.h"
#include "ui/agents/ClaudeCodeSetupView.h"
#include "ui/agents/GranolaSetupView.h"
#include "ui/components/Fonts.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"
#include "ui/effects/Animation.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vantle {

namespace {

// The Back control: "Back" after a left arrow, 13 semibold, primary.
class BackButton : public StyledButton {
public:
    explicit BackButton(QWidget* parent) : StyledButton(ButtonStyle::interactivePlain(), QStringLiteral("Back"), parent) {
        setSymbol(QStringLiteral("arrow.left"));
        setFont(Fonts::system(13, QFont::DemiBold));
        setAccessibleName(QStringLiteral("Back"));
    }
};

} // namespace

// The context is moved into m_context first, and the later initialisers read m_context, not the
// emptied argument. This depends on m_context being declared before m_navigation in the class,
// because members are initialised in declaration order.
ProfileView::ProfileView(Context context, ProfileRoute route, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)),
      m_navigation(new ProfileNavigationModel(m_context.store, m_context.session, route, m_context.signIn, this)),
      m_scroll(new QScrollArea(this)) {
    setObjectName(QStringLiteral("profile"));
    if (m_context.cancelSignIn)
        m_navigation->signInRunner().setCancelCall(m_context.cancelSignIn);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setAccessibleName(QStringLiteral("Profile"));
    // Not a Tab stop: the keys go from control to control, and the page
    // scrolls to the one that has them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    AccessibleRole::set(m_scroll, QAccessible::Pane);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(page);
    // The limit includes the side margins of 24, so a pane gets at most 760 - 48 = 712 across.
    column->setMaximumWidth(kMaximumWidth);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(24, 16, 24, 16);
    m_column->setSpacing(16);
    m_back = new BackButton(column);
    m_column->addWidget(m_back, 0, Qt::AlignLeft);
    // The column takes the width first, up to its maximum, and the stretch after it takes the
    // rest. On a page 1000 wide the column gets 760 and 240 stays empty on the trailing side.
    pageLayout->addWidget(column, 1, Qt::AlignTop);
    pageLayout->addStretch(0);
    m_scroll->setWidget(page);

    connect(m_back, &QAbstractButton::clicked, m_navigation, &ProfileNavigationModel::back);
    connect(m_navigation, &ProfileNavigationModel::routeChanged, this, &ProfileView::showRoute);
    connect(m_navigation, &ProfileNavigationModel::isSigningInChanged, this, &ProfileView::showWaiting);

    if (m_context.makeWaitingView) {
        // The view is a child of the page but in no layout, so showWaiting and resizeEvent set its
        // geometry. The QPointer makes a late cancel do nothing once the navigation model is gone.
        m_waiting = m_context.makeWaitingView(this, [navigation = QPointer<ProfileNavigationModel>(m_navigation)] {
            if (navigation)
                navigation->cancelSignIn();
        });
        auto* effect = new QGraphicsOpacityEffect(m_waiting);
        effect->setOpacity(0);
        m_waiting->setGraphicsEffect(effect);
        m_waiting->hide();
        connect(&m_waitingFade, &QVariantAnimation::valueChanged, this, [this, effect](const QVariant& value) {
            effect->setOpacity(value.toReal());
        });
        // This runs at the end of a fade in either direction, and the opacity tells them apart: at
        // 0 the view hides and stops covering the page, at 1 it stays.
        connect(&m_waitingFade, &QVariantAnimation::finished, this, [this, effect] {
            if (effect->opacity() <= 0)
                m_waiting->hide();
        });
    }
    showRoute(route);
}

namespace {
// Whether the control that has the keyboard got it from the keys.
bool keysHoldTheFocus() {
    // The cast gives null both when nothing has the focus and when the focused widget is not an
    // InteractiveButton; either counts as not by keys.
    auto* button = qobject_cast<InteractiveButton*>(QApplication::focusWidget());
    return button && button->hasKeyboardFocus();
}
} // namespace

// Replaces the current pane with the one for `route`. The constructor also calls it for the first
// pane, when there is no old pane and the page is not yet visible, so the focus steps are passed
// over.
void ProfileView::showRoute(ProfileRoute route) {
    // The control that took the step goes with the old pane, or hides.
    QWidget* focused = QApplication::focusWidget();
    // If the focus is in some other part of the application, the step must not pull it over here.
    const bool focusHere = !focused || isAncestorOf(focused);
    // Read now, because the focused control may be gone or changed once the panes are swapped.
    const bool byKeys = keysHoldTheFocus();
    // Remembered, so that coming back to this page (Back, a failed sign-in)
    // returns the keys to the row they left from.
    if (m_pane && focused && m_pane->isAncestorOf(focused))
        m_cameFrom.insert(int(m_route), focused->accessibleName());
    // Kept in a member and not a local, because focusFirstControl has to skip the old pane's
    // controls.
    m_leaving = m_pane;
    m_route = route;
    // Back shows before the keys may go to it, and hides only after they left.
    const bool showsBack = m_navigation->showsBack();
    if (showsBack)
        m_back->setVisible(true);
    m_pane = makePane(route);
    m_column->addWidget(m_pane);
    m_scroll->verticalScrollBar()->setValue(0);
    if (isVisible() && focusHere) {
        // The new page takes the keys before the old one hides: they pass
        // through nothing on the way.
        m_pane->show();
        // take() removes the name, so it serves for one return. Leaving the overview from a row
        // stores that row's name under overview; the new pane has no entry and focuses its first
        // control. Back lies outside the pane, so pressing it stores nothing, and the overview
        // then finds the row's name and focuses it again.
        if (!focusControlNamed(m_cameFrom.take(int(route)), byKeys))
            focusFirstControl(byKeys);
    }
    if (!showsBack)
        m_back->setVisible(false);
    if (m_leaving) {
        m_column->removeWidget(m_leaving);
        m_leaving->hide();
        // Deleted later, not at once, because the route change may have come from a click on a
        // button inside this pane whose handler is still running.
        m_leaving->deleteLater();
        m_leaving = nullptr;
    }
}

// Panes are rebuilt on each visit, so a control is found again by its accessible name, not by
// pointer. The first match that is visible, enabled and a Tab stop wins; false leaves the choice
// to the caller.
bool ProfileView::focusControlNamed(const QString& name, bool byKeys) {
    if (name.isEmpty() || !m_pane)
        return false;
    for (QWidget* control : m_pane->findChildren<QWidget*>()) {
        if (control->accessibleName() == name && (control->focusPolicy() & Qt::TabFocus) && control->isVisible() &&
            control->isEnabled()) {
            control->setFocus(byKeys ? Qt::TabFocusReason : Qt::MouseFocusReason);
            return true;
        }
    }
    return false;
}

void ProfileView::focusFirstControl(bool byKeys) {
    QWidget* page = m_scroll->widget();
    // The focus chain is a ring through the whole window, so the walk ends when it comes back to
    // the scroll area, and the ancestor test drops widgets outside the page. If nothing qualifies,
    // the focus stays where it was.
    for (QWidget* next = m_scroll->nextInFocusChain(); next && next != m_scroll; next = next->nextInFocusChain()) {
        if (page->isAncestorOf(next) && !(m_leaving && m_leaving->isAncestorOf(next)) &&
            (next->focusPolicy() & Qt::TabFocus) &&
            !next->focusProxy() && next->isVisible() && next->isEnabled()) {
            next->setFocus(byKeys ? Qt::TabFocusReason : Qt::MouseFocusReason);
            return;
        }
    }
}

// Makes a new pane for `route` as a child of the column that holds Back; showRoute adds it to the
// layout. The callbacks reach the navigation model through a QPointer, so they do nothing after it
// is destroyed.
QWidget* ProfileView::makePane(ProfileRoute route) {
    QWidget* column = m_back->parentWidget();
    QPointer<ProfileNavigationModel> navigation = m_navigation;
    auto back = [navigation] {
        if (navigation)
            navigation->back();
    };
    PaneCallbacks callbacks;
    callbacks.onBack = back;
    callbacks.onSignIn = [this] { startSignIn(); };
    callbacks.onGoToDataSync = [navigation] {
        if (navigation)
            navigation->setRoute(ProfileRoute::dataSync);
    };
    callbacks.triggerGranolaScan = m_context.triggerGranolaScan;
    callbacks.granolaDisplayName = ProfileNavigationModel::granolaDisplayName(m_context.defaults);
    // The set-up screens of the agent tools and services, or a test's stand-in.
    auto standIn = [&]() -> QWidget* {
        // Captures by reference, so it may only be called within makePane. A null result, from a
        // missing factory or from the factory itself, means the standard screen is made.
        return m_context.paneFactory ? m_context.paneFactory(route, callbacks, column) : nullptr;
    };
    switch (route) {
    case ProfileRoute::overview: {
        ProfileOverviewModel::Callbacks overview;
        overview.onNavigate = [navigation](ProfileRoute next) {
            if (navigation)
                navigation->setRoute(next);
        };
        overview.onSignIn = callbacks.onSignIn;
        overview.openBoard = m_context.openBoard;
        overview.openAbout = m_context.openAbout;
        return new ProfileOverviewSection(m_context.store, m_context.session, m_context.updater,
                                          m_context.shortcuts, m_context.defaults, m_context.remoteSignOut,
                                          std::move(overview), column);
    }
    case ProfileRoute::dataSync: {
        QPointer<BoardStore> store = &m_context.store;
        return new DataSyncView(
            m_context.session,
            [store]() -> SyncEngine* {
                // The engine is looked up on each call, so the view follows a change of the
                // store's engine. The result is null if the store is gone or its engine is not a
                // SyncEngineAdapter.
                auto* adapter = store ? dynamic_cast<SyncEngineAdapter*>(store->syncEngine()) : nullptr;
                return adapter ? &adapter->engine() : nullptr;
            },
            back, column);
    }
    case ProfileRoute::capture:
        return new CaptureSettingsView(m_context.shortcuts, back, column);
    case ProfileRoute::updates:
        return new UpdatesSettingsView(m_context.updater, back, column);
    case ProfileRoute::claudeChat:
        if (QWidget* pane = standIn())
            return pane;
        return new ClaudeChatSetupView(m_context.session, m_context.store, callbacks.onBack, callbacks.onGoToDataSync,
                                       column);
    case ProfileRoute::claudeCode:
        if (QWidget* pane = standIn())
            return pane;
        return new ClaudeCodeSetupView(m_context.store, callbacks.onBack, column);
    case ProfileRoute::granola:
        if (QWidget* pane = standIn())
            return pane;
        return new GranolaSetupView(m_context.session, m_context.store, callbacks.onBack, callbacks.onSignIn,
                                    callbacks.triggerGranolaScan, column);
    }
    // Each route returns from its case above, so a new route needs a case of its own before it can
    // be shown.
    Q_UNREACHABLE();
    return nullptr;
}

void ProfileView::startSignIn() {
    m_navigation->signIn(); // runs on by itself and finishes even if the page goes
}

void ProfileView::showWaiting(bool show) {
    if (!m_waiting)
        return;
    // Stopping a running fade does not emit finished, so a fade-out cut short cannot hide the view
    // just as it is wanted again.
    m_waitingFade.stop();
    Animation::easeInOut(0.15).motionAdapted().applyTo(m_waitingFade);
    auto* effect = static_cast<QGraphicsOpacityEffect*>(m_waiting->graphicsEffect());
    // Starts from the present opacity to avoid a jump: a fade-out interrupted at 0.4 turns round
    // and runs from 0.4 to 1.
    m_waitingFade.setStartValue(effect->opacity());
    m_waitingFade.setEndValue(show ? 1.0 : 0.0);
    if (show) {
        m_waiting->setGeometry(rect());
        m_waiting->show();
        // Panes made since the waiting view was created are stacked inside the scroll area;
        // raising puts the view above that whole area.
        m_waiting->raise();
    }
    m_waitingFade.start();
}

void ProfileView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later show events stop here, so one page object asks the store for a refresh once.
    if (m_appeared)
        return;
    m_appeared = true;
    ++m_refreshes;
    m_context.store.refreshIntegrations(); // runs on by itself; publishes what changed
}

void ProfileView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Done even while the view is hidden, as no layout keeps it the size of the page.
    if (m_waiting)
        m_waiting->setGeometry(rect());
}

// The theme colour is resolved at each paint, so a repaint is enough to pick up a changed one.
void ProfileView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::appBackground().resolved()); }

} // namespace vantle
