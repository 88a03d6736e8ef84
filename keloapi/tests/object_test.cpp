// The object exports against the real kernel: typed values, lists, attributes,
// save/restore/clone, handle ownership, and that nothing leaks.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bridge.h"
#include "kernel_fixture.h"

using namespace keloapi_test;

namespace {

// A class declared the way every kernel class is, with one property of each kind.
const char* kSampleClass = R"PERL(
KELO::Class::declare('KELO::ApiSample', type => 'ApiSample', properties => [
    Count   => { Type => 'LONG', Default => 3, Limits => [0, 1000], Label => 'Count' },
    Gain    => { Type => 'DOUBLE', Default => 1.5 },
    Name    => { Type => 'STRING', Default => 'none', Description => 'A name' },
    Mode    => { Type => 'STRING', Default => 'Fast', Limits => ['Fast', 'Slow'],
                 DisplayChoices => ['Fast mode', 'Slow mode'], DisplayType => 'LIST' },
    Enabled => { Type => 'BOOL', Default => 0 },
    Values  => { Type => 'DOUBLE', Order => 'COLLECTION', Default => [] },
    Child   => { Type => 'OBJECT' },
    Items   => { Type => 'OBJECT', Order => 'COLLECTION', Default => [] },
]) unless $main::ApiSampleDeclared++;
1;
)PERL";

// Gives each test a fresh sample object and an empty working folder, and checks for leaks at the
// end. The class text is evaluated for each test, but its counter lets the declaration run once
// per process. A test must release the owned handles it creates before it ends, while borrowed
// handles are left alone.
class Objects : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(perl_eval_va(0, nullptr, kSampleClass, kEnd), 0);
        // Counted after the class is declared and before the sample exists, so TearDown must come
        // back to exactly these numbers.
        startObjects = liveObjects();
        startHandles = keloapiLiveHandleCount();
        sample = keloObjectNew(KernelEnvironment::root(), "KELO::ApiSample");
        ASSERT_NE(sample, 0u);
        // The process id keeps test programs running side by side out of each other's folder.
        folder = std::filesystem::temp_directory_path() /
                 ("keloapi-objects-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // The sample is deleted first because the starting counts do not include it.
        keloObjectDelete(sample);
        std::filesystem::remove_all(folder);
        EXPECT_EQ(liveObjects(), startObjects) << "kernel objects leaked";
        EXPECT_EQ(keloapiLiveHandleCount(), startHandles) << "owned handles leaked";
    }
    // Reads a property, or one of its attributes, as text. A failed read records a test failure
    // and gives an empty string, and the buffer holds at most 255 bytes before the NUL. Index -1
    // addresses the property as a whole, 0 and up one element.
    std::string str(KeloHandle h, const char* name, const char* attr = nullptr,
                    int32_t index = -1) {
        char buffer[256] = {};
        EXPECT_EQ(keloObjectGetString(h, name, attr, index, buffer, sizeof buffer), 1) << name;
        return buffer;
    }
    // GoogleTest runs TearDown even when an ASSERT in SetUp fails, so this starts as the null
    // handle, which keloObjectDelete accepts.
    KeloHandle sample = 0;
    long startObjects = 0;
    int32_t startHandles = 0;
    std::filesystem::path folder;
};

TEST_F(Objects, TypedValuesRoundTrip) {
    int32_t count = 0, enabled = 7;
    double gain = 0;
    ASSERT_EQ(keloObjectGetLong(sample, "Count", nullptr, -1, &count), 1);
    EXPECT_EQ(count, 3) << "a new object starts with its defaults";
    EXPECT_EQ(str(sample, "Name"), "none");

    EXPECT_EQ(keloObjectSetLong(sample, "Count", nullptr, -1, 42), 1);
    // -0.125 is exact in binary, so the value read back can be compared with == and needs no
    // tolerance.
    EXPECT_EQ(keloObjectSetDouble(sample, "Gain", nullptr, -1, -0.125), 1);
    EXPECT_EQ(keloObjectSetCString(sample, "Name", nullptr, -1, "Strain, gauge 1"), 1);
    // Any nonzero value means true, and the check below asks for nonzero rather than for the same
    // -1.
    EXPECT_EQ(keloObjectSetBool(sample, "Enabled", nullptr, -1, -1), 1);
    ASSERT_EQ(keloObjectGetLong(sample, "Count", nullptr, -1, &count), 1);
    ASSERT_EQ(keloObjectGetDouble(sample, "Gain", nullptr, -1, &gain), 1);
    ASSERT_EQ(keloObjectGetBool(sample, "Enabled", nullptr, -1, &enabled), 1);
    EXPECT_EQ(count, 42);
    EXPECT_EQ(gain, -0.125);
    EXPECT_NE(enabled, 0);
    EXPECT_EQ(str(sample, "Name"), "Strain, gauge 1");

    // Explicit lengths carry bytes past a NUL; appending extends the text.
    EXPECT_EQ(keloObjectSetString(sample, "Name", nullptr, -1, "ab\0cd", 5), 1);
    int32_t size = 0;
    // The size counts bytes. A length taken by strlen would stop at the NUL and give 2 instead of
    // 5.
    ASSERT_EQ(keloObjectGetSize(sample, "Name", nullptr, -1, &size), 1);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(keloObjectSetCString(sample, "Name", nullptr, -1, "load"), 1);
    EXPECT_EQ(keloObjectAppendCString(sample, "Name", nullptr, -1, " cell"), 1);
    char* text = nullptr;
    ASSERT_EQ(keloObjectGetNewString(sample, "Name", nullptr, -1, &text), 1);
    EXPECT_STREQ(text, "load cell");
    // The text from keloObjectGetNewString belongs to the caller and must go back through
    // keloObjectDeleteString, here before the pointer is reused for the next one.
    keloObjectDeleteString(text);
    EXPECT_EQ(keloObjectSetCString(sample, "Name", nullptr, -1, ""), 1);
    ASSERT_EQ(keloObjectGetNewString(sample, "Name", nullptr, -1, &text), 1);
    EXPECT_STREQ(text, "") << "an empty value gives an empty, allocated text";
    keloObjectDeleteString(text);

    // A short buffer is cut, never overrun.
    char two[3] = {'x', 'x', 'x'};
    EXPECT_EQ(keloObjectSetCString(sample, "Name", nullptr, -1, "abcdef"), 1);
    // A size of 3 leaves room for two characters and the NUL. The call still answers 1 although
    // the text was cut, and the x filling shows that the last byte was really written.
    EXPECT_EQ(keloObjectGetString(sample, "Name", nullptr, -1, two, 3), 1);
    EXPECT_EQ(std::string(two, 3), std::string("ab\0", 3));
}

// The reason of the last failed call, as keloLastFailure hands it back.
std::string lastFailure() {
    // The first call passes no buffer and just learns the length, which leaves out the NUL. The
    // buffer gets one byte more, and the resize drops it again: a reason of 20 characters uses 21
    // bytes, then shrinks to 20. With no failure the length is 0 and the result is empty.
    std::string text(std::size_t(keloLastFailure(nullptr, 0)) + 1, '\0');
    text.resize(std::size_t(keloLastFailure(text.data(), int32_t(text.size()))));
    return text;
}

// Each step reads the reason left by the call just before it, so the order of the calls matters.
// Reading the reason does not clear it, which is why it can be fetched several times in a row.
TEST_F(Objects, AFailedCallsReasonIsKeptUntilTheNextCall) {
    const std::string missing = (folder / "no such folder" / "x.kel").string();
    std::string out = captureStdout([&] {
        EXPECT_EQ(keloObjectSave(sample, missing.c_str()), 0);
        const std::string why = lastFailure();
        EXPECT_NE(why.find(missing), std::string::npos) << why;
        EXPECT_NE(why.find("does not exist"), std::string::npos) << why;
        char small[8];
        // The answer is the full length even when the buffer is too small, so a caller can tell
        // that the text was cut. Here 8 bytes hold 7 characters and the NUL.
        EXPECT_EQ(keloLastFailure(small, sizeof small), int32_t(why.size()));
        EXPECT_EQ(std::string(small), why.substr(0, 7)) << "cut to the buffer, NUL-ended";
        EXPECT_EQ(keloObjectSetLong(sample, "Count", nullptr, -1, 5000), 0);
        EXPECT_NE(lastFailure().find("Count"), std::string::npos) << lastFailure();
        // The value pointer is null as well, but the reported reason is the missing handle.
        EXPECT_EQ(keloObjectGetLong(0, "Count", nullptr, -1, nullptr), 0);
        EXPECT_NE(lastFailure().find("no object handle"), std::string::npos) << lastFailure();
    });
    EXPECT_NE(out.find(missing), std::string::npos) << "still told on the console: " << out;
    int32_t count = 0;
    // The last call inside the capture failed, so a successful one is needed here to show that
    // success empties the reason.
    ASSERT_EQ(keloObjectGetLong(sample, "Count", nullptr, -1, &count), 1);
    EXPECT_EQ(lastFailure(), "") << "a call that goes through has nothing to tell";
}

// Covers three kinds of refusal: a number outside [0, 1000], a text that is not among the listed
// choices, and a text that is no number for a LONG. The defaults 3 and Fast must survive them all.
TEST_F(Objects, RefusedValuesKeepTheOldOne) {
    std::string out = captureStdout([&] {
        EXPECT_EQ(keloObjectSetLong(sample, "Count", nullptr, -1, 5000), 0) << "above Limits";
        EXPECT_EQ(keloObjectSetCString(sample, "Mode", nullptr, -1, "Medium"), 0)
            << "not among the Limits";
        EXPECT_EQ(keloObjectSetCString(sample, "Count", nullptr, -1, "many"), 0) << "not a number";
        // Starts at a value the kernel would not deliver here, so any write by the failed get
        // would show.
        int32_t value = 99;
        EXPECT_EQ(keloObjectGetLong(sample, "NoSuchProperty", nullptr, -1, &value), 0);
        EXPECT_EQ(value, 99) << "a failed get writes nothing";
    });
    EXPECT_NE(out.find("Count"), std::string::npos) << out;
    int32_t count = 0;
    ASSERT_EQ(keloObjectGetLong(sample, "Count", nullptr, -1, &count), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(str(sample, "Mode"), "Fast");
}

TEST_F(Objects, ListsGrowCollapseAndExpand) {
    int32_t size = -1;
    ASSERT_EQ(keloObjectGetSize(sample, "Values", nullptr, -1, &size), 1);
    EXPECT_EQ(size, 0);
    // Writing index 2 of an empty list stretches it to three elements. The loop below then fills 0
    // and 1, giving {0, 1, 7.5}.
    EXPECT_EQ(keloObjectSetDouble(sample, "Values", nullptr, 2, 7.5), 1) << "writing past the end";
    ASSERT_EQ(keloObjectGetSize(sample, "Values", nullptr, -1, &size), 1);
    EXPECT_EQ(size, 3);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(keloObjectSetDouble(sample, "Values", nullptr, i, i), 1);

    // Removes element 0 and moves the rest down, leaving {1, 7.5}, so index 0 now reads 1.
    EXPECT_EQ(keloObjectCollapseCollection(sample, "Values", nullptr, 0), 1);
    double value = 0;
    ASSERT_EQ(keloObjectGetDouble(sample, "Values", nullptr, 0, &value), 1);
    EXPECT_EQ(value, 1);
    // Inserts an element at index 0 and moves the rest up, so the size is 3 again and 7.5 is back
    // at index 2.
    EXPECT_EQ(keloObjectExpandCollection(sample, "Values", nullptr, 0), 1);
    ASSERT_EQ(keloObjectGetSize(sample, "Values", nullptr, -1, &size), 1);
    EXPECT_EQ(size, 3);
    ASSERT_EQ(keloObjectGetDouble(sample, "Values", nullptr, 2, &value), 1);
    EXPECT_EQ(value, 7.5);

    EXPECT_EQ(keloObjectClear(sample, "Values", nullptr, -1), 1);
    ASSERT_EQ(keloObjectGetSize(sample, "Values", nullptr, -1, &size), 1);
    EXPECT_EQ(size, 0);
}

TEST_F(Objects, SelfDescriptionAndAttributes) {
    int32_t count = 0;
    ASSERT_EQ(keloObjectGetSize(sample, "!_!AllProperties", nullptr, -1, &count), 1);
    // Eight properties are declared by the sample class, and the list also carries inherited ones
    // such as ObjectType, so this is a lower bound.
    ASSERT_GE(count, 8);
    std::string names;
    for (int32_t i = 0; i < count; ++i)
        names += str(sample, "!_!AllProperties", nullptr, i) + ",";
    // The names are joined with commas and searched as one run, which checks that the declared
    // properties stay together and in order. The class lists them in a Perl array, not a hash, so
    // that order is defined.
    EXPECT_NE(names.find("Count,Gain,Name,Mode,Enabled,Values,Child,Items,"), std::string::npos)
        << names;
    EXPECT_NE(names.find("ObjectType,"), std::string::npos) << names;

    EXPECT_EQ(str(sample, "ObjectType", "Default"), "ApiSample");
    EXPECT_EQ(str(sample, "Count", "Type"), "LONG");
    EXPECT_EQ(str(sample, "Items", "Type"), "OBJECT");
    EXPECT_EQ(str(sample, "Items", "Order"), "COLLECTION");
    // Name declares no Order, so SCALAR is the default the kernel fills in.
    EXPECT_EQ(str(sample, "Name", "Order"), "SCALAR");
    EXPECT_EQ(str(sample, "Name", "Description"), "A name");
    // With an attribute name given, the index picks an element of the attribute: 1 is the second
    // display choice, and further down the upper bound in [0, 1000].
    EXPECT_EQ(str(sample, "Mode", "DisplayChoices", 1), "Slow mode");
    int32_t limits = 0;
    ASSERT_EQ(keloObjectGetSize(sample, "Mode", "Limits", -1, &limits), 1);
    EXPECT_EQ(limits, 2);
    int32_t upper = 0;
    ASSERT_EQ(keloObjectGetLong(sample, "Count", "Limits", 1, &upper), 1);
    EXPECT_EQ(upper, 1000);
}

TEST_F(Objects, ObjectPropertiesHandOutBorrowedHandles) {
    KeloHandle child = keloObjectNew(KernelEnvironment::root(), "KELO::ApiSample");
    ASSERT_NE(child, 0u);
    EXPECT_EQ(keloObjectSetLong(child, "Count", nullptr, -1, 9), 1);
    EXPECT_EQ(keloObjectSetObject(sample, "Child", nullptr, -1, child), 1);
    // Writing index 1 of the empty list leaves element 0 without an object, which the check for
    // nothing to borrow relies on. The child is now held twice, by Child and by Items.
    EXPECT_EQ(keloObjectSetObject(sample, "Items", nullptr, 1, child), 1);
    keloObjectDelete(child); // the parent keeps it alive

    KeloHandle borrowed = 0;
    ASSERT_EQ(keloObjectGetObject(sample, "Child", nullptr, -1, &borrowed), 1);
    int32_t count = 0;
    ASSERT_EQ(keloObjectGetLong(borrowed, "Count", nullptr, -1, &count), 1);
    EXPECT_EQ(count, 9);
    std::string out = captureStdout([&] { keloObjectDelete(borrowed); });
    EXPECT_NE(out.find("borrowed"), std::string::npos) << "a borrowed handle is not deleted";
    // The refused delete must leave both the object and the borrowed handle usable.
    ASSERT_EQ(keloObjectGetLong(borrowed, "Count", nullptr, -1, &count), 1);

    // Element 0 of Items holds no object: there is nothing to borrow.
    KeloHandle none = 0;
    captureStdout([&] { EXPECT_EQ(keloObjectGetObject(sample, "Items", nullptr, 0, &none), 0); });

    // The root link of every object: borrowed, and the root itself.
    KeloHandle root = 0;
    ASSERT_EQ(keloObjectGetObject(sample, "KELO", nullptr, -1, &root), 1);
    EXPECT_EQ(str(root, "ObjectType", "Default"), "KELO");

    // Clearing the property lets the object go; its borrowed handle is refused after.
    EXPECT_EQ(keloObjectSetObject(sample, "Child", nullptr, -1, 0), 1);
    // Items still holds the object after Child is cleared, so this second reference has to go too
    // before the borrowed handle can become stale.
    EXPECT_EQ(keloObjectCollapseCollection(sample, "Items", nullptr, -1), 1);
    out = captureStdout(
        [&] { EXPECT_EQ(keloObjectGetLong(borrowed, "Count", nullptr, -1, &count), 0); });
    EXPECT_FALSE(out.empty());
}

// One child is stored in both Items and Child, then the sample is saved, restored and cloned. Both
// copies must carry the same nested values, and quotes in a text must survive the file format.
TEST_F(Objects, SaveRestoreCloneKeepNestedObjects) {
    KeloHandle child = keloObjectNew(KernelEnvironment::root(), "KELO::ApiSample");
    EXPECT_EQ(keloObjectSetCString(child, "Name", nullptr, -1, "inner \"quoted\" text"), 1);
    // Writing index 1 first leaves element 0 unset, so the saved list has a gap in it.
    EXPECT_EQ(keloObjectSetDouble(child, "Values", nullptr, 1, 2.25), 1);
    EXPECT_EQ(keloObjectSetObject(sample, "Items", nullptr, 0, child), 1);
    EXPECT_EQ(keloObjectSetObject(sample, "Child", nullptr, -1, child), 1);
    keloObjectDelete(child);
    EXPECT_EQ(keloObjectSetLong(sample, "Count", nullptr, -1, 17), 1);
    EXPECT_EQ(keloObjectSetCString(sample, "Label", nullptr, -1, "added later"), 1)
        << "an undeclared property is created";

    std::string file = (folder / "sample.obj").string();
    ASSERT_EQ(keloObjectSave(sample, file.c_str()), 1);
    KeloHandle restored = keloObjectRestore(KernelEnvironment::root(), file.c_str());
    ASSERT_NE(restored, 0u);
    KeloHandle cloned = keloObjectClone(KernelEnvironment::root(), sample);
    ASSERT_NE(cloned, 0u);

    for (KeloHandle copy : {restored, cloned}) {
        int32_t count = 0;
        ASSERT_EQ(keloObjectGetLong(copy, "Count", nullptr, -1, &count), 1);
        EXPECT_EQ(count, 17);
        EXPECT_EQ(str(copy, "Label"), "added later");
        KeloHandle item = 0;
        ASSERT_EQ(keloObjectGetObject(copy, "Items", nullptr, 0, &item), 1);
        EXPECT_EQ(str(item, "Name"), "inner \"quoted\" text");
        double value = 0;
        ASSERT_EQ(keloObjectGetDouble(item, "Values", nullptr, 1, &value), 1);
        EXPECT_EQ(value, 2.25);
    }

    // The clone is deep: changing its nested object leaves the original alone.
    KeloHandle clonedItem = 0, originalItem = 0;
    // The nested handles are borrowed and are not deleted. The restored and cloned objects are
    // owned, and are deleted further down.
    ASSERT_EQ(keloObjectGetObject(cloned, "Items", nullptr, 0, &clonedItem), 1);
    EXPECT_EQ(keloObjectSetCString(clonedItem, "Name", nullptr, -1, "changed"), 1);
    ASSERT_EQ(keloObjectGetObject(sample, "Items", nullptr, 0, &originalItem), 1);
    EXPECT_EQ(str(originalItem, "Name"), "inner \"quoted\" text");

    // Saving the restored object gives the same file.
    std::string again = (folder / "again.obj").string();
    ASSERT_EQ(keloObjectSave(restored, again.c_str()), 1);
    // Returns the whole file as bytes, appending the n bytes each read delivered, since the last
    // block is usually shorter than the buffer. A file that cannot be opened gives an empty
    // string.
    auto slurp = [](const std::string& path) {
        std::string content;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                content.append(buffer, n);
            std::fclose(f);
        }
        return content;
    };
    // Two unreadable files would compare equal as empty strings, so the first must be shown to
    // have content before the comparison means anything.
    EXPECT_FALSE(slurp(file).empty());
    EXPECT_EQ(slurp(file), slurp(again));

    keloObjectDelete(restored);
    keloObjectDelete(cloned);

    // A missing or broken file is refused.
    std::string broken = (folder / "broken.obj").string();
    if (FILE* f = std::fopen(broken.c_str(), "wb")) {
        std::fputs("{ not an object file", f);
        std::fclose(f);
    }
    // The capture keeps the expected complaints out of the test log. A malformed file and an
    // absent one must both give the null handle, so there is nothing to delete afterwards.
    captureStdout([&] {
        EXPECT_EQ(keloObjectRestore(KernelEnvironment::root(), broken.c_str()), 0u);
        EXPECT_EQ(keloObjectRestore(KernelEnvironment::root(), (folder / "none").c_str()), 0u);
    });
}

TEST_F(Objects, TemporaryFilesAndDeletion) {
    char name[512] = {};
    ASSERT_EQ(keloObjectGetTmpFile(sample, name, sizeof name), 1);
    ASSERT_GT(std::strlen(name), 0u);
    // The call hands out a name without leaving a file behind, so no cleanup is needed for it.
    EXPECT_FALSE(std::filesystem::exists(name));
    std::string file = (folder / "scratch.txt").string();
    // Opening for writing and closing at once creates an empty file for the delete call to remove.
    if (FILE* f = std::fopen(file.c_str(), "wb"))
        std::fclose(f);
    EXPECT_EQ(keloObjectDeleteFile(sample, file.c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(Objects, HandlesAreCheckedBeforeUse) {
    KeloHandle gone = keloObjectNew(KernelEnvironment::root(), "KELO::ApiSample");
    keloObjectDelete(gone);
    int32_t value = 0;
    std::string out = captureStdout([&] {
        EXPECT_EQ(keloObjectGetLong(gone, "Count", nullptr, -1, &value), 0);
        EXPECT_EQ(keloObjectGetLong(0, "Count", nullptr, -1, &value), 0);
        EXPECT_EQ(keloObjectSetLong(123456789, "Count", nullptr, -1, 1), 0);
        // A second delete of the same handle must be harmless. If it released something else, the
        // counts in TearDown would no longer match.
        keloObjectDelete(gone);
        EXPECT_EQ(keloObjectNew(KernelEnvironment::root(), "KELO::NoSuchClass"), 0u);
        // If the name were evaluated as Perl text, exit would end the whole test program instead
        // of answering 0.
        EXPECT_EQ(keloObjectCallSub(0, "exit"), 0) << "a null handle never runs text";
    });
    EXPECT_NE(out.find("unknown"), std::string::npos) << out;
    EXPECT_NE(out.find("no object handle"), std::string::npos) << out;
    keloObjectDelete(0);
    keloObjectDeleteString(nullptr);
}

TEST_F(Objects, ReferencesOutliveTheirSourceAndWeakenOnRequest) {
    EXPECT_EQ(keloKeepReference(0), 0u);
    keloTossReference(0);

    KeloHandle first = keloObjectNew(KernelEnvironment::root(), "KELO::ApiSample");
    // This is a second owned handle to the same object, so the object survives the deletion of the
    // first and each handle has to be released separately.
    KeloHandle kept = keloKeepReference(first);
    ASSERT_NE(kept, 0u);
    keloObjectDelete(first);
    int32_t count = 0;
    EXPECT_EQ(keloObjectGetLong(kept, "Count", nullptr, -1, &count), 1) << "still alive";

    KeloHandle weak = keloKeepReference(kept);
    keloUtilsWeaken(weak);
    EXPECT_EQ(keloUtilsIsWeak(weak), 1);
    EXPECT_EQ(keloUtilsIsWeak(kept), 0);
    // Read after weakening and before the toss. At that point kept alone holds the object, so
    // releasing it must lower the count by exactly one.
    long live = liveObjects();
    keloTossReference(kept);
    EXPECT_EQ(liveObjects(), live - 1) << "a weak handle does not keep its object";
    captureStdout([&] { EXPECT_EQ(keloObjectGetLong(weak, "Count", nullptr, -1, &count), 0); });
    // The weak handle still counts as an owned handle after its object is gone, and without this
    // toss TearDown would report a leak.
    keloTossReference(weak);
}

TEST_F(Objects, MessagesReturnTheirDocumentedValues) {
    // Without a callback window the kernel writes to standard error; the exports'
    // results are what callers rely on.
    EXPECT_EQ(keloObjectInfo(sample, "an information"), 0);
    EXPECT_EQ(keloObjectWarn(sample, "a warning"), 0);
    EXPECT_EQ(keloObjectError(sample, "an error"), 0);
    captureStdout([&] {
        EXPECT_EQ(keloObjectInfo(0, "nobody"), -1);
        // Unlike keloObjectInfo, which answers -1 for a null handle, this one gives 0 here too.
        // That lets a function report and fail in one statement, as ProbeEngine does when it
        // returns the result of keloObjectError.
        EXPECT_EQ(keloObjectError(0, "nobody"), 0) << "always 0";
    });
}

} // namespace
