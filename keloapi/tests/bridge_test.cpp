// The call bridge: what each type code pushes and writes, and how it fails.
#include <cstring>
#include <string>

#include "bridge.h"
#include "kernel_fixture.h"

using namespace keloapi_test;

namespace {

// A small Perl class whose methods return exactly what each case needs.
const char* kProbeClass = R"PERL(
package BridgeProbe;
no warnings "redefine";
sub new { my ($class) = @_; return bless { child => undef }, $class }
sub text15 { return "abcdefghijklmno" }
sub nothing { return }
sub undefValue { return undef }
sub three { return (11, 22, 33) }
sub echo { shift; return @_ }
sub first { return $_[1] }
sub fill { my ($self, $ref) = @_; $$ref = "XYZ012345678"; return $ref }
sub describeBlock { my ($self, $ref) = @_; return length($$ref) . ':' . $$ref }
sub child { my $self = shift; $self->{child} //= BridgeProbe->new; return $self->{child} }
sub childSlot { my $self = shift; $self->{child} //= BridgeProbe->new; return \$self->{child} }
sub childCount { my $self = shift; require B; return B::svref_2object($self->{child})->REFCNT }
sub dropChild { my $self = shift; $self->{child} = undef; return 1 }
sub dies { die "probe died\n" }
sub trapsInside { eval { die "trapped\n" }; return 5 }
sub argCount { shift; return scalar @_ }
1;
)PERL";

// Gives each test a new BridgeProbe object, so a child made by one test is not seen by the next.
class Bridge : public ::testing::Test {
  protected:
    void SetUp() override {
        // With neither object nor package the text itself is evaluated, and with no outputs
        // success is 0. The class is evaluated again for each test, which is why it turns off the
        // redefine warning.
        ASSERT_EQ(perl_eval_va(0, nullptr, kProbeClass, kEnd), 0);
        // A zero handle with a package makes a class method call. The result 1 is the number of
        // values returned.
        ASSERT_EQ(perl_eval_va(0, "BridgeProbe", "new", "OUT", "r", &probe, kEnd), 1);
        ASSERT_NE(probe, 0u);
    }
    // Also runs when SetUp stopped at an assertion; probe is then still 0, which keloObjectDelete
    // ignores.
    void TearDown() override { keloObjectDelete(probe); }
    KeloHandle probe = 0;
};

// One row of the string test. The length to compare is given separately because the expected bytes
// can hold a NUL, and because 'm' and 'g' leave the buffer without one.
struct StringCase {
    const char* name;
    const char* code;     // output type code
    const char* method;   // returns 15 characters ("fill" puts 12 bytes in a block)
    int32_t size;         // output size given
    int expectedResult;   // the bridge's result
    const char* expected; // the buffer afterwards (compared over `compare` bytes)
    int compare;
};

// Runs each string code against a buffer larger than the size it is told, so that a write past
// that size lands in memory the test can inspect.
TEST_F(Bridge, StringOutputsAreBoundedByTheirSize) {
    const StringCase cases[] = {
        // 'A' cuts at size-1 and ends with a NUL, without failing.
        {"A cut", "A", "text15", 10, 1, "abcdefghi\0", 10},
        {"A fits", "A", "text15", 16, 1, "abcdefghijklmno\0", 16},
        {"A size 1", "A", "text15", 1, 1, "\0", 1},
        // 'm' refuses a longer value and leaves the buffer untouched.
        {"m too long", "m", "text15", 10, -1, "##########", 10},
        {"m exact", "m", "text15", 15, 1, "abcdefghijklmno#", 16},
        // 'g' copies at most its size from the referred scalar.
        {"g cut", "g", "fill", 8, 1, "XYZ01234##", 10},
    };
    for (const auto& c : cases) {
        char buffer[32];
        // The filler shows where writing stopped. After "m exact" the byte at index 15 is still
        // '#', so no NUL was added; after "g cut" the bytes from index 8 on are still '#'.
        std::memset(buffer, '#', sizeof buffer);
        int result = 0;
        std::string out = captureStdout([&] {
            // Code 'g' appears on both sides: as input it hands the method a reference to the
            // transfer buffer, and as output it copies from there. The method stores 12 bytes and
            // only 8 are asked for, which gives XYZ01234.
            if (std::strcmp(c.code, "g") == 0)
                result =
                    perl_eval_va(probe, nullptr, c.method, "g", "OUT", "g", buffer, c.size, kEnd);
            else
                result =
                    perl_eval_va(probe, nullptr, c.method, "OUT", c.code, buffer, c.size, kEnd);
        });
        EXPECT_EQ(result, c.expectedResult) << c.name;
        // Both strings are built with an explicit length, as the one-argument form would stop at
        // the first NUL and miss the bytes after it.
        EXPECT_EQ(std::string(buffer, c.compare), std::string(c.expected, c.compare)) << c.name;
        if (c.expectedResult < 0) {
            EXPECT_NE(out.find("longer than the allocated destination"), std::string::npos)
                << c.name;
        }
    }
}

// Checks an empty return and an explicit undef alike: only 'b' turns them into a value, and the
// number codes fail with a message of their own.
TEST_F(Bridge, UndefinedResultsFollowTheirTypeCode) {
    struct Case {
        const char* code;
        const char* message; // null: success with 0 written
    } cases[] = {
        {"b", nullptr},
        {"l", "Perl returned a long that is undefined."},
        {"i", "Perl returned an integer that is undefined."},
        {"L", "Perl returned an unsigned long that is undefined."},
        {"d", "Perl returned a double that is undefined."},
        {"f", "Perl returned a float that is undefined."},
    };
    for (const char* method : {"nothing", "undefValue"}) {
        for (const auto& c : cases) {
            double storage = 77; // big enough for every code's destination
            int32_t* asInt = reinterpret_cast<int32_t*>(&storage);
            // The double 77 has zeros in its low four bytes, so on a little-endian machine the
            // integer view would already read 0 and the check for a written 0 would prove nothing.
            // Hence the integer is set to 77 itself.
            if (c.message == nullptr)
                *asInt = 77;
            int result = 0;
            std::string out = captureStdout([&] {
                result = perl_eval_va(probe, nullptr, method, "OUT", c.code, &storage, kEnd);
            });
            if (c.message) {
                EXPECT_EQ(result, -1) << method << " " << c.code;
                EXPECT_NE(out.find(c.message), std::string::npos) << method << " " << out;
                // The whole double is compared, so a write into part of it on failure would show
                // as well.
                EXPECT_EQ(storage, 77) << "written on failure: " << c.code;
            } else {
                EXPECT_EQ(result, 1) << method << " " << c.code;
                EXPECT_EQ(*asInt, 0) << method << " " << c.code;
            }
        }
    }
}

TEST_F(Bridge, FewerValuesThanOutputsLeaveTheRestAlone) {
    int32_t out[8];
    // Each slot gets a different value, so an untouched slot can be told from one that received
    // its neighbour's content: out[3] must still be -103.
    for (int i = 0; i < 8; ++i)
        out[i] = -100 - i;
    int result =
        perl_eval_va(probe, nullptr, "three", "OUT", "l", &out[0], "l", &out[1], "l", &out[2], "l",
                     &out[3], "l", &out[4], "l", &out[5], "l", &out[6], "l", &out[7], kEnd);
    // The result counts the values the method returned, not the eight outputs that were offered.
    EXPECT_EQ(result, 3);
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(out[1], 22);
    EXPECT_EQ(out[2], 33);
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(out[i], -100 - i);

    // More values than outputs: the last ones are used.
    int32_t last = 0;
    // One output means scalar context, where Perl evaluates the list in the return statement to
    // its last element.
    EXPECT_EQ(perl_eval_va(probe, nullptr, "three", "OUT", "l", &last, kEnd), 1);
    EXPECT_EQ(last, 33) << "scalar context returns the last value of a list";
    int32_t pair[2] = {};
    // Two outputs give list context, so the result is 3 although only two values are stored. The
    // outputs are lined up with the end of the list, and 11 is dropped.
    EXPECT_EQ(perl_eval_va(probe, nullptr, "three", "OUT", "l", &pair[0], "l", &pair[1], kEnd), 3);
    EXPECT_EQ(pair[0], 22);
    EXPECT_EQ(pair[1], 33);
}

// Sends mixed types through echo and reads them back, so a value taken with the wrong type or out
// of order shifts what follows it.
TEST_F(Bridge, InputsArriveTypedAndInOrder) {
    // A null 'A' pushes undef and its length is still consumed.
    char text[64] = {};
    // The flag starts at 5 so that the 0 written for the undef is visible.
    int32_t flag = 5, number = 0;
    double real = 0;
    uint32_t big = 0;
    // The 99 belongs to the null text; if it were not consumed, it would be read as the next type
    // code. The -1 sent as 'L' comes back as 4294967295.
    EXPECT_EQ(perl_eval_va(probe, nullptr, "echo", "A", (const char*)nullptr, 99, "l", 7, "d", 2.5,
                           "a", "word", "L", -1, "Outputs follow", "b", &flag, "l", &number, "d",
                           &real, "A", text, int32_t(sizeof text), "L", &big, kEnd),
              5);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(real, 2.5);
    EXPECT_STREQ(text, "word");
    EXPECT_EQ(big, 0xFFFFFFFFu);

    // 'A' with length 0 takes the text up to its NUL; with a length, exactly that many bytes.
    EXPECT_EQ(perl_eval_va(probe, nullptr, "first", "A", "abc\0def", 0, "OUT", "A", text, 64, kEnd),
              1);
    EXPECT_STREQ(text, "abc");
    char bytes[8] = {};
    // Reads back with 'm', which copies raw bytes without a NUL. The comparison covers all seven
    // bytes, since a string comparison would end after abc.
    EXPECT_EQ(perl_eval_va(probe, nullptr, "first", "A", "abc\0def", 7, "OUT", "m", bytes, 8, kEnd),
              1);
    EXPECT_EQ(std::memcmp(bytes, "abc\0def", 7), 0);
}

TEST_F(Bridge, BlocksPassThroughTheTransferBuffer) {
    // The block contains a NUL and a byte above 127, so a copy that stops at NUL or converts
    // characters would be noticed.
    const char block[] = {'\x01', '\0', '\x02', '\xff', 'z'};
    char description[32] = {};
    EXPECT_EQ(perl_eval_va(probe, nullptr, "describeBlock", "p", block, 5, "OUT", "A", description,
                           32, kEnd),
              1);
    // The method puts the length in front of the bytes it saw, which makes two characters of
    // prefix and five of data.
    EXPECT_EQ(std::string(description, 2), "5:");
    EXPECT_EQ(std::memcmp(description + 2, block, 5), 0);

    // The buffer holds exactly the last block copied in, not a longer earlier one.
    EXPECT_EQ(perl_eval_va(probe, nullptr, "describeBlock", "p", "ab", 2, "OUT", "A", description,
                           32, kEnd),
              1);
    // If the length of the earlier five-byte block had stayed in force, the prefix would be 5 and
    // not 2.
    EXPECT_STREQ(description, "2:ab");
}

// Follows the child's reference count through both kinds of handle: 2 with an owned one, still 2
// with a borrowed one beside it, and 1 once the owned one is deleted.
TEST_F(Bridge, OwnedAndBorrowedHandlesCountDifferently) {
    int32_t count = 0;
    KeloHandle owned = 0, borrowed = 0;
    ASSERT_EQ(perl_eval_va(probe, nullptr, "child", "OUT", "r", &owned, kEnd), 1);
    ASSERT_EQ(perl_eval_va(probe, nullptr, "childCount", "OUT", "l", &count, kEnd), 1);
    EXPECT_EQ(count, 2) << "an owned handle holds one count of its own";

    // childSlot returns a reference to the slot, not the object in it. The borrowed handle thus
    // stands for the slot, so it adds no count to the child.
    ASSERT_EQ(perl_eval_va(probe, nullptr, "childSlot", "OUT", "R", &borrowed, kEnd), 1);
    ASSERT_EQ(perl_eval_va(probe, nullptr, "childCount", "OUT", "l", &count, kEnd), 1);
    EXPECT_EQ(count, 2) << "a borrowed handle adds no count";
    KeloHandle again = 0;
    ASSERT_EQ(perl_eval_va(probe, nullptr, "childSlot", "OUT", "R", &again, kEnd), 1);
    EXPECT_EQ(again, borrowed) << "the same slot gives the same borrowed handle";

    // Both handles reach the same object.
    int32_t three = 0;
    EXPECT_EQ(perl_eval_va(borrowed, nullptr, "argCount", "l", 1, "l", 2, "l", 3, "OUT", "l",
                           &three, kEnd),
              1);
    EXPECT_EQ(three, 3);

    keloObjectDelete(owned);
    ASSERT_EQ(perl_eval_va(probe, nullptr, "childCount", "OUT", "l", &count, kEnd), 1);
    EXPECT_EQ(count, 1);

    // When the parent lets the slot's object go, the borrowed handle is refused.
    ASSERT_EQ(perl_eval_va(probe, nullptr, "dropChild", "OUT", "l", &count, kEnd), 1);
    // dropChild stored undef in the slot and removed the child's last count. The borrowed handle
    // still leads to the slot, but no object is there to call.
    std::string out = captureStdout([&] {
        EXPECT_EQ(perl_eval_va(borrowed, nullptr, "argCount", "OUT", "l", &three, kEnd), -1);
    });
    EXPECT_NE(out.find("not a blessed object."), std::string::npos) << out;
}

// Each row is a call the bridge must turn down. Beyond the result and the message, the test checks
// that the output was not written and that no kernel object was left behind.
TEST_F(Bridge, RefusalsMakeNoCall) {
    int32_t value = 0;
    char small[4];
    struct Case {
        const char* name;
        const char* message;
        // A plain function pointer works because the lambdas capture nothing; what they need comes
        // in as arguments.
        int (*call)(KeloHandle, int32_t*, char*);
    } cases[] = {
        {"R as input", "Argument type 'R' is for output only.",
         [](KeloHandle h, int32_t* v, char*) {
             return perl_eval_va(h, nullptr, "echo", "R", "OUT", "l", v, kEnd);
         }},
        {"p as output", "Argument type 'p' is for input only.",
         [](KeloHandle h, int32_t* v, char*) {
             return perl_eval_va(h, nullptr, "echo", "OUT", "p", v, 4, kEnd);
         }},
        {"unknown code", "Unknown option. Did you forget a trailing NULL ?",
         [](KeloHandle h, int32_t* v, char*) {
             return perl_eval_va(h, nullptr, "echo", "z", "OUT", "l", v, kEnd);
         }},
        {"object and package", "set 'package' to NULL when calling a blessed object method",
         [](KeloHandle h, int32_t* v, char*) {
             return perl_eval_va(h, "BridgeProbe", "echo", "OUT", "l", v, kEnd);
         }},
        {"r input not blessed", "Not a blessed object.",
         [](KeloHandle h, int32_t* v, char*) {
             // The same made-up handle is used here as an argument and in the next row as the
             // object called, and the messages differ.
             return perl_eval_va(h, nullptr, "echo", "r", KeloHandle(987654321), "OUT", "l", v,
                                 kEnd);
         }},
        {"unknown object", "is unknown, deleted or no longer valid",
         [](KeloHandle, int32_t* v, char*) {
             return perl_eval_va(KeloHandle(987654321), nullptr, "echo", "OUT", "l", v, kEnd);
         }},
        {"A output of size 0", "too small",
         [](KeloHandle h, int32_t*, char* s) {
             return perl_eval_va(h, nullptr, "text15", "OUT", "A", s, 0, kEnd);
         }},
        {"negative input length", "below 0",
         [](KeloHandle h, int32_t* v, char*) {
             return perl_eval_va(h, nullptr, "echo", "A", "abc", -3, "OUT", "l", v, kEnd);
         }},
        {"21 outputs", "more than 20 outputs",
         [](KeloHandle h, int32_t* v, char*) {
             // Twenty-one outputs, one above the limit. They can share one destination because the
             // refusal comes before anything is stored.
             return perl_eval_va(h, nullptr, "three", "OUT", "l", v, "l", v, "l", v, "l", v, "l", v,
                                 "l", v, "l", v, "l", v, "l", v, "l", v, "l", v, "l", v, "l", v,
                                 "l", v, "l", v, "l", v, "l", v, "l", v, "l", v, "l", v, "l", v,
                                 kEnd);
         }},
    };
    // Taken after SetUp, so the probe is part of the baseline.
    long before = liveObjects();
    for (const auto& c : cases) {
        value = 12345;
        int result = 0;
        std::string out = captureStdout([&] { result = c.call(probe, &value, small); });
        EXPECT_EQ(result, -1) << c.name;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
        EXPECT_EQ(value, 12345) << c.name;
    }
    EXPECT_EQ(liveObjects(), before);
}

TEST_F(Bridge, EachCallReportsOnlyItsOwnError) {
    int32_t value = 0;
    std::string out = captureStdout(
        [&] { EXPECT_EQ(perl_eval_va(probe, nullptr, "dies", "OUT", "l", &value, kEnd), -1); });
    // Compared as a whole and not searched, so an added prefix or a second message would fail the
    // test.
    EXPECT_EQ(out, "probe died\n");
    // The error of the last call does not fail the next one.
    EXPECT_EQ(perl_eval_va(probe, nullptr, "three", "OUT", "l", &value, kEnd), 1);
    // An error trapped inside the method is not the method's failure.
    EXPECT_EQ(perl_eval_va(probe, nullptr, "trapsInside", "OUT", "l", &value, kEnd), 1);
    EXPECT_EQ(value, 5);

    // Source text: evaluated when neither object nor package is given.
    EXPECT_EQ(perl_eval_va(0, nullptr, "6 * 7", "OUT", "l", &value, kEnd), 1);
    EXPECT_EQ(value, 42);
    // The doubled backslash leaves \n for Perl to read inside qq. A die text that ends in a
    // newline gets no source position added, so the expected output is exact.
    out = captureStdout(
        [&] { EXPECT_EQ(perl_eval_va(0, nullptr, "die qq{text died\\n}", kEnd), -1); });
    EXPECT_EQ(out, "text died\n");
}

} // namespace
