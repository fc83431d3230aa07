#pragma once
// The main window over a library, with simulated cameras that a test plugs: nothing of the
// capture state, the cameras or the imaging library's clock outlives a test.

#include "capture/CaptureFlags.h"
#include "platform/zq/Clock.h"
#include "platform/zq/SimCamera.h"
#include "platform/zq/zq.h"
#include "tests/library/LibraryFixture.h"

namespace fs::test {

struct CameraWindowTest : LibraryWindowTest {
    void SetUp() override {
        LibraryWindowTest::SetUp();
        m_bPhotographing = false;
    }
    void TearDown() override {
        LibraryWindowTest::TearDown();
        zqUninitDevs();
        fs::zq::SimulatedCameras::unplugAll();
        fs::zq::setClock(nullptr);
        m_bPhotographing = false;
    }
};

}  // namespace fs::test
