// The run panel open through a switch of the appearance looks as a panel
// opened in the new appearance.
#include "RunPanelTestSupport.h"
#include "support/AppearanceSwitchCheck.h"
#include "support/FocusRingCheck.h"

#include "agents/SessionFixture.h"
#include "ui/agents/RunTranscriptView.h"

#include <gtest/gtest.h>

namespace vantle {
namespace {

using PhaseKind = ACPSessionController::Phase::Kind;

// Opens panels on a scripted session through one registry. The panels are locals of the test body,
// so they are gone before TearDown runs and before the registry member is destroyed.
class RunPanelAppearance : public test::SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        test::setUpLook(ColorScheme::dark);
    }
    // The appearance is shared by the whole process, so it is put back to the dark look SetUp
    // starts from before another test runs.
    void TearDown() override {
        Appearance::shared().setScheme(ColorScheme::dark);
        SessionFixture::TearDown();
    }

    // A panel on the card's session, shown once its reply is in.
    std::unique_ptr<test::PanelHost> openReady() {
        auto host = std::make_unique<test::PanelHost>(card(), registry, QStringList{workspace}, std::nullopt);
        host->show();
        // EXPECT is used because gtest's ASSERT macros return without a value, which a function
        // returning a pointer can't do. On a timeout the panel is still returned and the test goes
        // on to compare it.
        EXPECT_TRUE(test::waitUntil(
            [&] {
                ACPSessionController* controller = host->panel->model().controller();
                return controller && controller->phase().kind == PhaseKind::ready;
            },
            10000));
        // Rows measure their text and the view scrolls to the end.
        test::spin(300);
        return host;
    }

    AgentSessionRegistry registry;
    QString workspace = test::scratchDir("workspace");
};

TEST_F(RunPanelAppearance, ASwitchLooksAsAPanelOpenedInTheNewAppearance) {
    script(handshake() +
           QStringList{"read", "read",
                       update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text",)"
                              R"("text":"I read the **README** and `docs/setup.md`."}})"),
                       update(R"({"sessionUpdate":"tool_call","toolCallId":"t1","title":"Read README.md",)"
                              R"("status":"completed","rawInput":{"file_path":"README.md"}})"),
                       reply(4, R"({"stopReason":"end_turn"})"), "read", "sleep 5000"});
    for (ColorScheme to : {ColorScheme::light, ColorScheme::dark}) {
        const ColorScheme from = to == ColorScheme::light ? ColorScheme::dark : ColorScheme::light;
        SCOPED_TRACE(to == ColorScheme::light ? "dark to light" : "light to dark");
        // The old scheme has to be set before the first panel opens. That panel then lives through
        // the change, while the second is built wholly in the new scheme.
        Appearance::shared().setScheme(from);
        // Both panels show the card's one session.
        std::unique_ptr<test::PanelHost> switched = openReady();
        Appearance::shared().setScheme(to);
        test::spin(100);
        std::unique_ptr<test::PanelHost> fresh = openReady();
        const QStringList differences = test::appearanceDifferences(switched->panel, fresh->panel);
        EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
        const QImage seenSwitched = switched->panel->grab().toImage();
        const QImage seenFresh = fresh->panel->grab().toImage();
        // A few pixels may differ, up to a thousandth of the picture: 400 by 800 is 320000 pixels,
        // so 320 may. The integer division rounds the allowance down.
        EXPECT_LE(test::pixelsThatDiffer(seenSwitched, seenFresh),
                  seenFresh.width() * seenFresh.height() / 1000);
    }
}

} // namespace
} // namespace vantle
