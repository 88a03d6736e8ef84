// Calls nest: C++ calls a kernel method, which calls a native library through
// FFI::Platypus, which calls keloapi again.
#include <string>

#include "bridge.h"
#include "kernel_fixture.h"

using namespace keloapi_test;

namespace {

TEST(Nesting, AnErrorInsideANestedCallLeavesTheOuterCallWorking) {
    // The Perl text sets $@ to a known error before the probe runs, so a nested call that clears
    // or overwrites it is noticed afterwards. The library path is spliced into a single-quoted
    // Perl string and must not contain a quote.
    std::string sub = R"PERL(
sub KELO::CallNestedProbe {
    my ($self) = @_;
    require FFI::Platypus;
    my $ffi = FFI::Platypus->new(api => 2, lib => [')PERL" +
                      std::string(NESTED_PROBE_LIBRARY) + R"PERL(']);
    my $probe = $ffi->function(nested_probe => ['uint32'] => 'sint32');
    eval { die "outer error\n" };
    my $before = $@;
    my $handle = KeloApi::NewHandle($self);
    my $result = $probe->call($handle);
    KeloApi::DeleteHandle($handle);
    die "the nested call changed the error variable to '$@'\n" unless $@ eq $before;
    die "the nested probe answered $result\n" unless $result == 42;
    return 1;
}
1;
)PERL";
    // No output value is asked for, so the expected answer is 0, against 1 in evalLong, which asks
    // for one.
    ASSERT_EQ(perl_eval_va(0, nullptr, sub.c_str(), kEnd), 0);
    KeloHandle root = KernelEnvironment::root();
    // Both counts are taken before the outer call and compared after it, so an object or handle
    // left over by the failed inner call shows up.
    long objects = liveObjects();
    int32_t handles = keloapiLiveHandleCount();
    int result = 0;
    // captureStdout returns just the printed text, so the call's result leaves the lambda through
    // a captured reference.
    std::string out = captureStdout([&] { result = keloObjectCallSub(root, "CallNestedProbe"); });
    // The sub reaches its final 1 after both die checks, so this also confirms the probe's 42 and
    // the unchanged $@.
    EXPECT_EQ(result, 1) << out;
    EXPECT_NE(out.find("NoSuchNestedProperty"), std::string::npos)
        << "the nested error is reported: " << out;
    EXPECT_EQ(liveObjects(), objects);
    EXPECT_EQ(keloapiLiveHandleCount(), handles);
}

} // namespace

namespace {

// An analysis class whose engine export is the probe library's ProbeEngine.
TEST(Nesting, AnAnalysisRunsItsEngineWithItsOwnHandle) {
    // The trailing unless keeps a repeated run in the same process from declaring the class twice.
    std::string declare = R"PERL(
KELO::Class::declare('KELO::Analysis::Probe', isa => 'KELO::Analysis',
    engine => [')PERL" + std::string(NESTED_PROBE_LIBRARY) +
                          R"PERL(', 'ProbeEngine'],
    properties => [ Gain => { Type => 'DOUBLE', Default => 1 } ])
  unless KELO::Class::get('KELO::Analysis::Probe');
1;
)PERL";
    ASSERT_EQ(perl_eval_va(0, nullptr, declare.c_str(), kEnd), 0);
    long objects = liveObjects();
    int32_t handles = keloapiLiveHandleCount();
    KeloHandle analysis = keloObjectNew(KernelEnvironment::root(), "KELO::Analysis::Probe");
    ASSERT_NE(analysis, 0u);
    ASSERT_EQ(keloObjectSetDouble(analysis, "Gain", nullptr, -1, 2.5), 1);
    EXPECT_EQ(keloObjectCallSub(analysis, "keloObjectRunEngine"), 1);
    char result[64] = {};
    ASSERT_EQ(keloObjectGetString(analysis, "ResultString", nullptr, -1, result, 64), 1);
    // ProbeEngine formats the Gain it reads through its handle with two decimals, so 2.5 becomes
    // "gain 2.50". The class default of 1 would have given "gain 1.00".
    EXPECT_STREQ(result, "gain 2.50");

    // An engine that fails reports on the analysis object and the run answers 0.
    ASSERT_EQ(keloObjectSetDouble(analysis, "Gain", nullptr, -1, -1), 1);
    // The engine reports through keloObjectError, whose message is looked for on standard error,
    // unlike the failed property access above, which is looked for on standard output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(keloObjectCallSub(analysis, "keloObjectRunEngine"), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Type=ERROR"), std::string::npos) << err;
    EXPECT_NE(err.find("the gain is below 0."), std::string::npos) << err;

    // A class without an engine is refused with a reason.
    std::string out = captureStdout(
        [&] { EXPECT_EQ(keloObjectCallSub(KernelEnvironment::root(), "keloObjectRunEngine"), 0); });
    EXPECT_FALSE(out.empty());
    // The analysis must be deleted before the counts are compared, or it would itself look like a
    // leak.
    keloObjectDelete(analysis);
    EXPECT_EQ(liveObjects(), objects);
    EXPECT_EQ(keloapiLiveHandleCount(), handles);
}

} // namespace
