// The controls' tests run offscreen, over the real kernel, with UI services
// that answer from a script and record what they were asked.
#include <gtest/gtest.h>

#include <QApplication>

#include "controls_test.h"
#include "keloapi.h"
#include "objects/object_context.h"
#include "objects/registration.h"
#include "test_classes.h"

namespace controls_test {

namespace {

// gtest runs SetUp once before the first test and TearDown once after the last, so the tests share
// one kernel and one workspace, and values set on them carry over from test to test.
class KernelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_EQ(keloInit(1), 1) << "the staged kernel did not start";
        auto& ctx = objects::context();
        ctx.root = keloObjectNew(0, "KELO");
        ASSERT_NE(ctx.root, 0u);
        ASSERT_EQ(keloObjectRunPerl(ctx.root, testClasses), 1);
        ctx.workspace = keloObjectNew(ctx.root, "KELO::TestWorkspace");
        objects::registerObjectClasses(automation::typeLibrary());
    }
    void TearDown() override {
        auto& ctx = objects::context();
        // The workspace was created under the root, so it goes first; both are deleted while the
        // kernel still runs.
        keloObjectDelete(ctx.workspace);
        keloObjectDelete(ctx.root);
        ctx = {};
        keloDestroy();
    }
};

} // namespace

void ControlsTest::SetUp() {
    host.ui = &ui;
    controls::installHost(&host);
    objects::context().shell = &shell;
}

void ControlsTest::TearDown() {
    // Checked here so that a test need not look itself whether its progress was closed.
    EXPECT_EQ(shell.begun, shell.ended) << "progress left open";
    objects::context().shell = nullptr;
    controls::installHost(nullptr);
}

} // namespace controls_test

int main(int argc, char** argv) {
    // Qt picks its platform when QApplication is constructed, so this has to come before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new controls_test::KernelEnvironment);
    return RUN_ALL_TESTS();
}
