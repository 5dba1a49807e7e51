#pragma once

#include "OnboardingState.h"

#include "agents/AdapterInstallWatch.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVariantAnimation;

namespace vantle {

class BlurModalModifier;
class BoardStore;
class BoolBinding;
class HarnessDetailContent;
class OnboardingLaneFooter;
class OnboardingScreenLabel;
class UserSession;

// The first run's window content: the hero background, the numbered screen
// label in the top-left corner, the current screen in a centred column at
// most 480 wide, and the step footer. A screen taller or wider than the room
// between the label and the footer scrolls there (a large scale, a small
// screen): it is never squeezed, and neither covers it. A step slides the new screen in from
// the right while the old one leaves to the left (a cross-fade under
// reduced motion). While a browser sign-in runs, the waiting view replaces
// all of it.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 720;
    static constexpr int kMinimumHeight = 560;
    static constexpr int kColumnWidth = 480;
    // Room kept round a screen that scrolls: a control at its edge shows its
    // focus ring whole.
    static constexpr int kRingRoom = 8;
    // The least room under actions pinned to the view's bottom: their focus
    // ring's reach, 2 px past a 1.5 px gap.
    static constexpr int kActionsRingRoom = 4;
    static constexpr int kEdgePadding = 24;
    static constexpr int kSegmentWidth = 44;
    static constexpr int kActiveSegmentWidth = 56;

    // Makes the wait shown while a browser sign-in runs; `cancel` ends it.
    using WaitingViewFactory = std::function<QWidget*(QWidget* parent, std::function<void()> cancel)>;

    OnboardingView(UserSession& session, BoardStore& store, OnboardingState::Services services = {},
                   WaitingViewFactory makeWaitingView = {}, QWidget* parent = nullptr);
    ~OnboardingView() override;

    OnboardingState& state() { return *m_state; }
    // The screen's content on screen now (null while the waiting view shows).
    QWidget* currentScreen() const { return m_screen; }
    QWidget* waitingView() const { return m_waiting; }
    OnboardingScreenLabel* screenLabel() const { return m_label; }
    OnboardingLaneFooter* footer() const { return m_footer; }
    // Where the screens are placed and scroll, between the label and the
    // footer.
    QScrollArea* screenArea() const { return m_scroll; }
    // The agent tool's detail sheet and the installer it uses.
    BlurModalModifier* detailSheet() const { return m_detailSheet; }
    HarnessDetailContent* detailContent() const;
    AdapterInstallWatch* adapterInstaller() const { return m_installer; }
    // Whether a screen change is still moving.
    bool isTransitioning() const;
    // Scrolls the screen until `control` is in sight, clear of the actions
    // kept at the bottom of the view.
    void bringIntoSight(QWidget* control);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeScreen();
    QWidget* makeDetailContent();
    void stepTo(OnboardingFlow::Screen screen);
    void authenticatingChanged(bool authenticating);
    // The new screen's first control takes the keys from the screen that
    // went (or from nowhere), once it is enabled.
    void handKeysTo(QWidget* screen, bool byKeys);
    bool keysAreFree() const;
    void placeChildren();
    // Sizes the scrolled column to the current screen and places the screens
    // in it.
    void placeScreens();
    // The control with the keys, where the screen scrolls, is scrolled into
    // sight: a screen handing the keys on, a Tab, or a screen growing as its
    // parts come in may leave it below the window's edge.
    void keepKeysInSight();
    // Where the screen scrolls, its actions stay whole at the bottom of the
    // view, over the parts that scroll under them, as the label and the
    // footer stay in theirs; at the end of the scroll they are in their
    // place.
    void pinActions();
    QMetaObject::Connection m_keysInSight;
    QRect screenRect(QWidget* screen) const;
    // The scrolled column round a screen of `screen`'s size.
    QSize columnSize(const QSize& screen) const;
    // The room the label and the footer leave above and below the screens.
    int topBand() const;
    int bottomBand() const;

    std::unique_ptr<OnboardingState> m_state;
    WaitingViewFactory m_makeWaitingView;
    QWidget* m_stack;
    QScrollArea* m_scroll;
    // The scrolled content: the screens, the leaving one included.
    QWidget* m_column;
    OnboardingScreenLabel* m_label;
    OnboardingLaneFooter* m_footer;
    QWidget* m_screen = nullptr;
    QPointer<QWidget> m_leaving;
    QPointer<QVariantAnimation> m_insertAnimation;
    QPointer<QVariantAnimation> m_removeAnimation;
    QWidget* m_waiting = nullptr;
    // The detail sheet's view of its tool's installer (which the program
    // shares), made anew for each sheet.
    QPointer<AdapterInstallWatch> m_installer;
    BoolBinding* m_detailPresented;
    BlurModalModifier* m_detailSheet;
    QPointer<HarnessDetailContent> m_detailContent;
    bool m_appeared = false;
};

} // namespace vantle
