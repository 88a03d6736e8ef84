// One kernel for the whole test program, started as the program starts it,
// with the classes the tests need declared in the real kernel.
#include <unistd.h>

#include "automation/type_library.h"
#include "objects/kelo_api.h"
#include "objects/registration.h"
#include "scripted_shell.h"
#include "tzwin32.h"

namespace objects_test {

namespace {

// Shell of the running test, owned here: ObjectsTest::SetUp makes it and TearDown deletes it.
// Between tests it is null.
ScriptedShell* currentShell = nullptr;

// A thing with typed properties, a LIST property with limits and display
// choices, and a list of things ("A.2|B" paths); and a workspace with the
// options and the main channel list that the object layer reads.
const char* testClasses = R"PERL(
use KELO::Class;
KELO::Class::declare('KELO::TestThing', type => 'TestThing', properties => [
    Gain    => { Type => 'DOUBLE' },
    Count   => { Type => 'LONG' },
    Enabled => { Type => 'BOOL' },
    Title   => { Type => 'STRING', Label => 'Title', Description => 'What it is' },
    Mode    => { Type => 'STRING', DisplayType => 'LIST', Limits => [ '0', '1' ],
                 DisplayChoices => [ 'Off', 'On' ] },
    Sizes   => { Type => 'STRING', Limits => [ 'S', 'M', 'L' ] },
    Values  => { Type => 'DOUBLE', Order => 'COLLECTION' },
    A       => { Type => 'OBJECT', Order => 'COLLECTION' },
    B       => { Type => 'DOUBLE' },
]);
KELO::Class::declare('KELO::TestWorkspace', type => 'User', properties => [
    ChannelsList        => { Type => 'OBJECT' },
    HistogramsAsPercent => { Type => 'BOOL' },
    Prompt2DSplit       => { Type => 'BOOL' },
    BinDisplay          => { Type => 'STRING', Default => '' },
]);
1;
)PERL";

// Starts the kernel once before the first test and stops it after the last, so the root, the
// workspace and the declared classes are shared by all tests. The steps of SetUp depend on each
// other: the root needs a running kernel, the class declarations run on the root, and the
// workspace is an instance of a class declared there. A failed ASSERT leaves SetUp at once, so
// later steps do not run on a missing handle.
class KernelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_EQ(keloInit(1), 1) << "the staged kernel did not start";
        auto& ctx = objects::context();
        ctx.root = keloObjectNew(0, "KELO");
        ASSERT_NE(ctx.root, 0u);
        ASSERT_EQ(keloObjectRunPerl(ctx.root, testClasses), 1);
        ctx.workspace = keloObjectNew(ctx.root, "KELO::TestWorkspace");
        ASSERT_NE(ctx.workspace, 0u);
        objects::registerObjectClasses(automation::typeLibrary());
    }
    void TearDown() override {
        auto& ctx = objects::context();
        // The context may still hold a channel; it has to go while the kernel that serves it is
        // running.
        ctx.currentChannel.reset();
        keloObjectDelete(ctx.workspace);
        keloObjectDelete(ctx.root);
        // Clears the deleted handles from the context before the kernel stops.
        ctx = {};
        keloDestroy();
    }
};

} // namespace

// Dereferences the pointer unchecked, so it may be called only between a test's SetUp and
// TearDown.
ScriptedShell& scriptedShell() {
    return *currentShell;
}

void ObjectsTest::SetUp() {
    // A new shell for each test starts its progress counts afresh, so the check in TearDown
    // concerns that test alone.
    currentShell = new ScriptedShell;
    objects::context().shell = currentShell;
    objects::context().currentChannel.reset();
    KeloHandle ws = objects::context().workspace;
    // The workspace outlives the test, so options that an earlier test switched on have to be put
    // back.
    keloObjectSetBool(ws, "HistogramsAsPercent", nullptr, -1, 0);
    keloObjectSetBool(ws, "Prompt2DSplit", nullptr, -1, 0);
    // The process id keeps two runs of the program at the same time out of each other's files.
    // current_test_info() is null outside a test, so this works only from a test's set-up or body.
    folder = std::filesystem::temp_directory_path() /
             ("objects-tests-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
}

void ObjectsTest::TearDown() {
    objects::context().currentChannel.reset();
    // Checked here for every test on this fixture, so an operation that begins progress and leaves
    // early without ending it fails whichever test ran it.
    EXPECT_EQ(currentShell->begun, currentShell->ended) << "progress left open";
    // The context lets go of the shell before it is deleted, so it never holds a dangling pointer.
    objects::context().shell = nullptr;
    delete currentShell;
    currentShell = nullptr;
    std::filesystem::remove_all(folder);
}

CallbackLines::CallbackLines() {
    // The lambda captures nothing, so that it can serve as a plain callback, and finds its object
    // through the context pointer. That pointer is `this`, so the object must stay at the same
    // address as long as the window exists.
    window_ = TzCreateTextWindow(
        [](void* context, TzHwnd, const char* text) {
            static_cast<CallbackLines*>(context)->lines.emplace_back(text);
            return int32_t(1);
        },
        this);
    objects::modKELOapi::SetPropLong(objects::context().root, "WinCallbackHandle", "", -1,
                                     vb::Variant(window_));
}

// Takes the handle out of the root first and then destroys the window, so the kernel is not left
// with the handle of a window that is gone.
CallbackLines::~CallbackLines() {
    objects::modKELOapi::SetPropLong(objects::context().root, "WinCallbackHandle", "", -1,
                                     vb::Variant(int32_t(0)));
    TzDestroyTextWindow(window_);
}

// Writes the channels one after another into a single file. An ASSERT here ends only this
// function, so a calling test goes on after a failure.
void writeQuf(const std::string& file, const std::vector<ChannelSpec>& channels) {
    KeloHandle root = objects::context().root;
    bool first = true;
    for (const ChannelSpec& spec : channels) {
        KeloHandle c = keloChannelCreate(root, spec.mode.c_str(), spec.dims);
        ASSERT_NE(c, 0u);
        ASSERT_EQ(keloObjectSetCString(c, "ChanName", nullptr, -1, spec.name.c_str()), 1);
        // "WRITE" starts the file and "APPEND" adds to it, so only the first channel may use
        // "WRITE".
        ASSERT_EQ(keloChannelWriteHeader(c, file.c_str(), first ? "WRITE" : "APPEND"), 1);
        // Values per point are dims - 1: four values with dims 2 are 4 points, six values with
        // dims 3 are 3. The lower limit of 1 keeps the divisor from being zero when dims is 1. A
        // channel without values gets a header only.
        int32_t points = int32_t(spec.values.size()) / std::max(spec.dims - 1, 1);
        if (points > 0) {
            ASSERT_EQ(keloChannelSetDataFloat(c, points, spec.values.data()), points);
        }
        keloObjectDelete(c);
        first = false;
    }
    // The file appears under its own name only once it is closed, so readers must wait for this
    // call.
    ASSERT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
}

} // namespace objects_test

// The environment has to be registered before RUN_ALL_TESTS, which runs its SetUp and TearDown
// around all tests. GoogleTest takes ownership of the pointer, so it is not deleted here.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new objects_test::KernelEnvironment);
    return RUN_ALL_TESTS();
}
