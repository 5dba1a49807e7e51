#pragma once

#include "RunPanelTestSupport.h"

#include "agents/SessionFixture.h"

#include <memory>

namespace vantle::test {

// A session on the scripted fake adapter with its run panel hosted, in the
// dark look the panel's pictures are taken in; the panel and its adapter
// go before the session's home does.
class PanelSessionFixture : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        setUpLook(ColorScheme::dark);
    }

    void TearDown() override {
        host.reset();
        registry.stopAll();
        SessionFixture::TearDown();
    }

    AgentSessionRegistry registry;
    std::unique_ptr<PanelHost> host;
};

} // namespace vantle::test
