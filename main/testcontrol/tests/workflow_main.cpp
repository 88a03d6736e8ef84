// One kernel for the whole test program, and an event loop for the unit
// simulator's sockets and the offscreen windows: the panel's, the hand-held
// display's and the live monitors' test programs share it.
#include <QApplication>
#include <unistd.h>

#include "objects/registration.h"
#include "quiet_shell.h"
#include "workflow_support.h"

namespace workflow_test {

namespace {

class KernelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_EQ(keloInit(1), 1) << "the staged kernel did not start";
        auto& ctx = objects::context();
        ctx.root = keloObjectNew(0, "KELO");
        ASSERT_NE(ctx.root, 0u);
        ctx.shell = &shell_;
    }
    void TearDown() override {
        auto& ctx = objects::context();
        keloObjectDelete(ctx.root);
        ctx = {};
        keloDestroy();
    }

  private:
    // Tests check what the workflows report through their own services.
    QuietShell shell_{[](const std::string& text) { ADD_FAILURE() << "message: " << text; }};
};

} // namespace

void WriteQuf(const std::string& file, const std::vector<std::string>& names) {
    KeloHandle root = objects::context().root;
    bool first = true;
    for (const std::string& name : names) {
        KeloHandle c = keloChannelCreate(root, "TIMHIS", 2);
        ASSERT_NE(c, 0u);
        ASSERT_EQ(keloObjectSetCString(c, "ChanName", nullptr, -1, name.c_str()), 1);
        ASSERT_EQ(keloChannelWriteHeader(c, file.c_str(), first ? "WRITE" : "APPEND"), 1);
        const float values[] = {1, 2, 3, 4};
        ASSERT_EQ(keloChannelSetDataFloat(c, 4, values), 4);
        keloObjectDelete(c);
        first = false;
    }
    ASSERT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
}

void WorkflowTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder =
        std::filesystem::temp_directory_path() / ("tz_workflows_" + std::to_string(getpid()) + "_" +
                                                  info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
}

void WorkflowTest::TearDown() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace workflow_test

int main(int argc, char** argv) {
    // The panel's form is pressed offscreen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new workflow_test::KernelEnvironment);
    return RUN_ALL_TESTS();
}
