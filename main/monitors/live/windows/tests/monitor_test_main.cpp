// One kernel for the whole test program (the option dialogs' channel limits
// are Kelo objects), offscreen windows.
#include <gtest/gtest.h>

#include <QApplication>

#include "keloapi.h"
#include "objects/object_context.h"

namespace {

class KernelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_EQ(keloInit(1), 1) << "the staged kernel did not start";
        auto& ctx = objects::context();
        ctx.root = keloObjectNew(0, "KELO");
        ASSERT_NE(ctx.root, 0u);
    }
    void TearDown() override {
        auto& ctx = objects::context();
        keloObjectDelete(ctx.root);
        ctx = {};
        keloDestroy();
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new KernelEnvironment);
    return RUN_ALL_TESTS();
}
