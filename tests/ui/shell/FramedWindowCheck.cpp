// The built program on an X server where the test itself is the window
// manager: the main window framed where it stands is fitted with its frame
// on the screen.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/OwnDesktop.h"
#include "support/TestUtil.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace vantle;

namespace {

// The program on an X server where the test itself is the window manager, a
// reparenting one that frames a window where it stands: the client does not
// move, so the program hears of no move or resize, only of the frame (the
// frame's extents, a new parent, a sent configuration).
class FramedWhereItStands : public test::OwnDesktop {
protected:
    void SetUp() override {
        startDesktop(150, 250, {}, /*windowManager=*/false);
        if (IsSkipped() || HasFatalFailure())
            return;
        Defaults defaults(AppPaths::configDir() + "/defaults.json");
        defaults.setBool("onboardingCompleted", true);
    }

    // What a window manager tells a client it did not move: where it is.
    void tellWhere(const QRect& at) {
        xcb_configure_notify_event_t notify{};
        notify.response_type = XCB_CONFIGURE_NOTIFY;
        notify.event = m_client;
        notify.window = m_client;
        notify.above_sibling = XCB_NONE;
        notify.x = int16_t(at.x());
        notify.y = int16_t(at.y());
        notify.width = uint16_t(at.width());
        notify.height = uint16_t(at.height());
        xcb_send_event(connection, 0, m_client, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&notify));
    }

    // `client` put into a frame of `margins` around it, left where it is:
    // its extents announced, then the frame, then where it is.
    void frame(const QString& client, const QMargins& margins) {
        m_client = client.toUInt();
        m_margins = margins;
        const QRect at = clientArea(client);
        const QRect framed = at.marginsAdded(margins);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        m_frame = xcb_generate_id(connection);
        const uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_frame, screen->root, int16_t(framed.x()),
                          int16_t(framed.y()), uint16_t(framed.width()), uint16_t(framed.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                          values);
        const uint32_t extents[] = {uint32_t(margins.left()), uint32_t(margins.right()), uint32_t(margins.top()),
                                    uint32_t(margins.bottom())};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, m_client, test::internAtom(connection, "_NET_FRAME_EXTENTS"),
                            XCB_ATOM_CARDINAL, 32, 4, extents);
        xcb_reparent_window(connection, m_client, m_frame, int16_t(margins.left()), int16_t(margins.top()));
        xcb_map_window(connection, m_client);
        xcb_map_window(connection, m_frame);
        tellWhere(at);
        xcb_flush(connection);
    }

    // The client's wishes granted: where it asks to be (its own corner, a
    // static gravity) and its size, the frame around it.
    void answerRequests() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_CONFIGURE_REQUEST) {
                const auto* request = reinterpret_cast<const xcb_configure_request_event_t*>(event);
                if (request->window == m_client) {
                    QRect at = clientArea(QString::number(m_client));
                    if (request->value_mask & XCB_CONFIG_WINDOW_X)
                        at.moveLeft(request->x);
                    if (request->value_mask & XCB_CONFIG_WINDOW_Y)
                        at.moveTop(request->y);
                    if (request->value_mask & XCB_CONFIG_WINDOW_WIDTH)
                        at.setWidth(request->width);
                    if (request->value_mask & XCB_CONFIG_WINDOW_HEIGHT)
                        at.setHeight(request->height);
                    const QRect framed = at.marginsAdded(m_margins);
                    const uint32_t frameValues[] = {uint32_t(framed.x()), uint32_t(framed.y()),
                                                    uint32_t(framed.width()), uint32_t(framed.height())};
                    xcb_configure_window(connection, m_frame,
                                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                             XCB_CONFIG_WINDOW_HEIGHT,
                                         frameValues);
                    const uint32_t clientValues[] = {uint32_t(at.width()), uint32_t(at.height())};
                    xcb_configure_window(connection, m_client, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                         clientValues);
                    tellWhere(at);
                }
            }
            std::free(event);
        }
        xcb_flush(connection);
    }

    xcb_window_t m_client = XCB_NONE;
    xcb_window_t m_frame = XCB_NONE;
    QMargins m_margins;
};

} // namespace

// A window as large as the screen, at its corner, framed where it stands
// once it shows (the frame reaching above and left of the screen) is fitted
// inside the screen with its frame: it heard of no move, only of the frame.
TEST_F(FramedWhereItStands, AWindowAsLargeAsTheScreenIsFittedWhenItsFrameArrives) {
    const QRect screen(0, 0, kWidth, kHeight);
    QProcess* app = run("vantle", {});
    ASSERT_TRUE(app);
    const QString main = waitForWindow("^vantle$");
    ASSERT_FALSE(main.isEmpty()) << app->readAll().toStdString();
    ASSERT_TRUE(xdo({"windowsize", "--sync", main, QString::number(kWidth), QString::number(kHeight)}));
    if (clientArea(main).topLeft() != QPoint(0, 0)) {
        ASSERT_TRUE(xdo({"windowmove", "--sync", main, "0", "0"}));
    }
    ASSERT_EQ(clientArea(main), screen);
    // Settled unframed: the program has taken in where it is.
    test::spin(1500);

    frame(main, QMargins(1, 20, 1, 5));
    QRect framed;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            answerRequests();
            framed = frameArea(main);
            return framed.top() < clientArea(main).top() && screen.contains(framed);
        },
        10000))
        << "frame " << framed.x() << "," << framed.y() << " " << framed.width() << "x" << framed.height();
    EXPECT_EQ(clientArea(main), screen.marginsRemoved(QMargins(1, 20, 1, 5)));
    app->terminate();
    EXPECT_TRUE(app->waitForFinished(30000));
}

// The capture window as the program shows it, in each appearance: the
// capture shortcut with text selected on the desktop opens "Capture Snippet",
// a window of its own with the window manager's frame, 560 wide and centred
// on the screen, holding the selection; pictured with its frame once its
