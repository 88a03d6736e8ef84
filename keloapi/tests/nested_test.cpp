// Calls nest: C++ calls a kernel method, which calls a native library through
// FFI::Platypus, which calls keloapi again.
#include <string>

#include "bridge.h"
#include "kernel_fixture.h"

using namespace keloapi_test;

namespace {
constexpr const char* kEnd = nullptr;

TEST(Nesting, AnErrorInsideANestedCallLeavesTheOuterCallWorking) {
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
    ASSERT_EQ(perl_eval_va(0, nullptr, sub.c_str(), kEnd), 0);
    KeloHandle root = KernelEnvironment::root();
    long objects = liveObjects();
    int32_t handles = keloapiLiveHandleCount();
    int result = 0;
    std::string out = captureStdout([&] { result = keloObjectCallSub(root, "CallNestedProbe"); });
    EXPECT_EQ(result, 1) << out;
    EXPECT_NE(out.find("NoSuchNestedProperty"), std::string::npos)
        << "the nested error is reported: " << out;
    EXPECT_EQ(liveObjects(), objects);
    EXPECT_EQ(keloapiLiveHandleCount(), handles);
}

}  // namespace
