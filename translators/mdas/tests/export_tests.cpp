// MdasTranslator through its exports over the real keloapi and kernel: the
// probe and open errors said on the caller, the library texts, and time
// histories saved as MDAS and added back with the kernel's AddFile.
#include "datamode.h"
#include "keloapi.h"
#include "kernel_round_trip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace {

datamode_test::KernelSession kernel;
KeloHandle root = 0;
std::filesystem::path scratch;

class Exports : public datamode_test::ScratchTest {
  protected:
    Exports() : ScratchTest(kernel, scratch) {}
};

TEST_F(Exports, LibraryTexts) {
    char buffer[64];
    ASSERT_EQ(GetKeloDllDescriptionString(buffer, 64), 1);
    EXPECT_STREQ(buffer, "Deere MDAS File Interface DLL (D)");
    int32_t record[10] = {};
    GetOutputCapabilities(record);
    EXPECT_EQ(std::vector<int32_t>(record, record + 10),
              (std::vector<int32_t>{1, 1, 0, 1, 2, 0, 0, 32, 1, 0}));
}

TEST_F(Exports, OpenFailuresAreSaidOnTheCaller) {
    std::string lone = path("lone.th");
    std::ofstream(lone, std::ios::binary) << std::string(40, '\0');
    EXPECT_EQ(IsThisFileThisType(root, lone.c_str(), 0), 0);
    EXPECT_EQ(OpenDataFile(root, lone.c_str(), 0, 0), -1);
    EXPECT_TRUE(kernel.reported("ID file")) << kernel.messages().size();
}

// ---- Through the kernel ------------------------------------------------------------------

using datamode_test::AddedFile;
using datamode_test::addFile;
using datamode_test::dimension;
using datamode_test::readValues;
using datamode_test::text;

constexpr int32_t kPoints = 700;

// Two time histories over +-200, written channel after channel.
void writeChannels(const std::string& file, const char* outputType) {
    std::vector<KeloHandle> channels;
    for (int c = 0; c < 2; ++c) {
        KeloHandle h = keloChannelCreate(root, "TIMHIS", 2);
        keloObjectSetCString(h, "ChanName", nullptr, -1, c == 0 ? "Strain" : "Load");
        keloObjectSetDouble(h, "SampleRate", nullptr, -1, 200);
        keloObjectSetLong(h, "NumPoints", nullptr, -1, kPoints);
        keloObjectSetCString(dimension(h, 1), "AxisUnits", nullptr, -1, c == 0 ? "ue" : "kN");
        keloObjectSetCString(dimension(h, 1), "AxisLabel", nullptr, -1, c == 0 ? "Strain" : "Load");
        keloObjectSetDouble(dimension(h, 1), "UserMax", nullptr, -1, 200);
        keloObjectSetDouble(dimension(h, 1), "UserMin", nullptr, -1, -200);
        if (outputType)
            keloObjectSetCString(h, "OutputType", nullptr, -1, outputType);
        ASSERT_EQ(keloChannelWriteHeader(h, file.c_str(), c == 0 ? "WRITE" : "APPEND"), 1);
        channels.push_back(h);
    }
    std::vector<float> values(kPoints);
    for (int c = 0; c < 2; ++c) {
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = float(c == 0 ? std::sin(0.05 * double(i)) * 150 : double(i) * 0.25);
        ASSERT_EQ(keloChannelSetDataFloat(channels[size_t(c)], kPoints, values.data()), kPoints);
    }
    for (KeloHandle h : channels)
        keloObjectDelete(h);
    ASSERT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
}

TEST_F(Exports, QufChannelsSavedAsMdasComeBackThroughAddFile) {
    std::string quf = path("run.quf"), th = path("run.th");
    writeChannels(quf, nullptr);
    writeChannels(th, "MDAS");
    ASSERT_TRUE(std::filesystem::exists(path("run.ID")));
    AddedFile fromQuf, fromMdas;
    addFile(root, quf, fromQuf);
    addFile(root, th, fromMdas);
    ASSERT_EQ(fromQuf.channels.size(), 2u);
    ASSERT_EQ(fromMdas.channels.size(), 2u) << kernel.messages().size();
    for (size_t i = 0; i < 2; ++i) {
        KeloHandle q = fromQuf.channels[i], m = fromMdas.channels[i];
        // The ID file keeps the axis label as the name, 8 characters at most.
        EXPECT_EQ(text(m, "ChanName"), text(dimension(q, 1), "AxisLabel")) << i;
        EXPECT_EQ(text(dimension(m, 1), "AxisUnits"), text(dimension(q, 1), "AxisUnits")) << i;
        std::vector<double> a = readValues(q, kPoints), b = readValues(m, kPoints);
        ASSERT_EQ(a.size(), size_t(kPoints));
        ASSERT_EQ(b.size(), size_t(kPoints));
        // Counts of 16 bits over 400 units.
        for (size_t k = 0; k < a.size(); ++k)
            ASSERT_NEAR(b[k], a[k], 400.0 / 65536) << i << " " << k;
    }
}

// One channel of points values of amplitude over +-range, saved as an MDAS
// time history through the kernel; false when the kernel refused the file.
bool saveRecording(const std::string& file, double amplitude, const char* name = "SG1") {
    KeloHandle h = keloChannelCreate(root, "TIMHIS", 2);
    keloObjectSetCString(h, "ChanName", nullptr, -1, name);
    keloObjectSetDouble(h, "SampleRate", nullptr, -1, 100);
    keloObjectSetLong(h, "NumPoints", nullptr, -1, kPoints);
    keloObjectSetCString(dimension(h, 1), "AxisLabel", nullptr, -1, name);
    keloObjectSetDouble(dimension(h, 1), "UserMax", nullptr, -1, amplitude);
    keloObjectSetDouble(dimension(h, 1), "UserMin", nullptr, -1, -amplitude);
    keloObjectSetCString(h, "OutputType", nullptr, -1, "MDAS");
    bool saved = keloChannelWriteHeader(h, file.c_str(), "WRITE") == 1;
    if (saved) {
        std::vector<float> values(kPoints);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = float(amplitude * std::sin(0.01 * double(i)));
        saved = keloChannelSetDataFloat(h, kPoints, values.data()) == kPoints;
    }
    keloObjectDelete(h);
    return keloObjectCallSub(root, "CloseOutputFiles") == 1 && saved;
}

// The recording saveRecording made over +-amplitude reads back its values.
void expectRecording(const std::string& file, double amplitude) {
    AddedFile back;
    addFile(root, file, back);
    ASSERT_EQ(back.channels.size(), 1u);
    std::vector<double> values = readValues(back.channels[0], kPoints);
    ASSERT_EQ(values.size(), size_t(kPoints));
    EXPECT_NEAR(values[100], amplitude * std::sin(1.0), 2 * amplitude / 65536);
}

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The one ID file in a folder.
std::filesystem::path idFileIn(const std::filesystem::path& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".ID" && !entry.is_symlink())
            return entry.path();
    return {};
}

// Names a time history is saved under: the ID file is named from the first 10
// characters before the extension or a "-", as the reader splits the name (a
// ":" or "\\" ends a folder). A name whose save would write or remove an ID
// file another recording is read through (links followed, the earlier
// release's ID files of ten bytes too), or that could not be read back, is
// refused with a name that would serve; the other recording keeps its header.
// A save over a recording writes its ID file over the one it was read
// through before, so that the earlier release reads the new values too.
TEST_F(Exports, SavedNamesNeverTakeAnotherRecordingsIdFile) {
    struct Case {
        const char* earlier;         // saved first, over +-300
        const char* name;            // saved next, over +-100
        const char* idFile;          // the ID file written, when the name serves
        const char* serving;         // the name offered, when it is refused
        const char* plain = nullptr; // a file of another kind there before
        // A symbolic link made before the save: link -> target.
        const char* link = nullptr;
        const char* target = nullptr;
        // The earlier recording as the earlier release saved it: its ID file
        // named by ten bytes of its name, without the pairing stamp.
        bool tenBytes = false;
        // An ID file the data file was read through before: the save writes
        // its new ID file there too.
        const char* rewritten = nullptr;
    } cases[] = {
        {nullptr, "Messung_Januar_A.TH", "Messung_Ja.ID", nullptr},
        {"Messung_Januar_A.TH", "Messung_Januar_B.TH", nullptr, "Messung_JB.TH"},
        {"run.TH", "run-2.TH", nullptr, "run_2.TH"},
        {nullptr, "run-1.TH", nullptr, "run_1.TH"},
        {nullptr, "-1.TH", nullptr, "_1.TH"},
        {nullptr, "run.dat", nullptr, "run.TH"},
        {"run.TH", "RUN.th", nullptr, "RUN2.th"},
        {"run.TH", "run.TH", "run.ID", nullptr},
        {"run.TH", "RUN7.TH-2", "RUN7.ID", nullptr},
        {nullptr, "Prüfung Ä.TH", "Prüfung Ä.ID", nullptr},
        {nullptr, "Prüfung_Ärger.TH", "Prüfung_Är.ID", nullptr},
        // A file whose extension is an MDAS kind but that has no ID file is
        // no recording whose header could be lost.
        {nullptr, "notes.th", "notes.ID", nullptr, "notes.md"},
        // The reader takes what comes before a ":" or a "\\" for a folder.
        {"Lauf_10:30_Messung_A.TH", "Lauf_10:30_Messung_B.TH", nullptr, "Lauf_10:30_MessunB.TH"},
        {"Daten\\Messung_Januar_A.TH", "Daten\\Messung_Januar_B.TH", nullptr,
         "Daten\\Messung_JB.TH"},
        // A name that leads to a file whose ID file is another recording's,
        // and one whose ID file leads to another recording's.
        {"Messung_Januar_A.TH", "lnk.TH", nullptr, "lnk2.TH", nullptr, "lnk.TH",
         "Messung_Januar_B.TH"},
        {"Messung_Januar_A.TH", "other.TH", nullptr, "other2.TH", nullptr, "other.ID",
         "Messung_Ja.ID"},
        // Through a link to a name the recording could not be read back by
        // (the part before its "-"), the target's name is refused.
        {nullptr, "lnk.TH", nullptr, "run_1.TH", nullptr, "lnk.TH", "run-1.TH"},
        // Saved through a link to itself, a recording keeps one ID file,
        // beside the file: both names read the new values.
        {"Messung_Januar_A.TH", "cur.TH", "Messung_Ja.ID", nullptr, nullptr, "cur.TH",
         "Messung_Januar_A.TH"},
        // The earlier release's recording is read through its ten-byte ID
        // file: a name beside it whose ID file it would read instead is
        // refused, and a save over it replaces that ID file.
        {"Prüfung_Ärger_A.TH", "Prüfung_Ärger_B.TH", nullptr, "Prüfung_B.TH", nullptr, nullptr,
         nullptr, true},
        {"Prüfung_Ärger.TH", "Prüfung_Ärger.TH", "Prüfung_Är.ID", nullptr, nullptr, nullptr,
         nullptr, true, "Prüfung_\xC3.ID"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::path dir = folder / std::to_string(++n);
        std::filesystem::create_directory(dir);
        const std::string earlier = c.earlier ? (dir / c.earlier).string() : "";
        if (c.earlier) {
            ASSERT_TRUE(saveRecording(earlier, 300));
        }
        if (c.tenBytes) {
            // The same header under the name the earlier release gave it, with
            // the bytes where this release keeps its stamp blank.
            const std::filesystem::path id = idFileIn(dir);
            std::string stem = std::string(c.earlier);
            stem.erase(stem.rfind('.'));
            std::fstream header(id, std::ios::in | std::ios::out | std::ios::binary);
            header.seekp(106);
            header << "      ";
            header.close();
            std::filesystem::rename(id, dir / (stem.substr(0, 10) + ".ID"));
        }
        if (c.plain)
            std::ofstream(dir / c.plain) << "# Notes\n";
        if (c.link)
            std::filesystem::create_symlink(c.target, dir / c.link);
        const auto before = std::distance(std::filesystem::directory_iterator(dir), {});
        kernel.clearMessages();
        const std::string name = (dir / c.name).string();
        const bool saved = saveRecording(name, 100);
        if (c.serving) {
            EXPECT_FALSE(saved);
            EXPECT_TRUE(kernel.reported("Cannot write " + name + " as an MDAS file: ")) << name;
            EXPECT_TRUE(kernel.reported((dir / c.serving).string() + " would serve."))
                << (kernel.messages().empty() ? "" : kernel.messages().front());
            // Nothing was written: no data file, no ID file, nothing hidden.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), before);
        } else {
            ASSERT_TRUE(saved);
            EXPECT_TRUE(std::filesystem::exists(dir / c.idFile));
            expectRecording(name, 100);
        }
        if (c.rewritten) {
            EXPECT_EQ(bytesOf(dir / c.rewritten), bytesOf(dir / c.idFile));
        }
        // The recording saved first still reads its own values, or the new
        // ones when the name saved was its own.
        const bool same = c.earlier && (std::string(c.earlier) == c.name ||
                                        (c.target && std::string(c.target) == c.earlier));
        if (c.earlier)
            expectRecording(earlier, same ? 100 : 300);
    }
}

// The ID file holds 8 characters of a name or units: a save that cuts one
// says so, and one that keeps them whole says nothing of it.
TEST_F(Exports, ASaveSaysWhichNamesItCuts) {
    ASSERT_TRUE(saveRecording(path("short.TH"), 10, "Torque"));
    EXPECT_FALSE(kernel.reported("became"));
    kernel.clearMessages();
    ASSERT_TRUE(saveRecording(path("long.TH"), 10, "Torque_Nm_Row1"));
    EXPECT_TRUE(kernel.reported(path("long.TH") +
                                " keeps channel names (an MDAS file names a channel by its axis "
                                "label) and units of at most 8 characters"));
    EXPECT_TRUE(kernel.reported("Torque_Nm_Row1 became Torque_N."));
    AddedFile back;
    addFile(root, path("long.TH"), back);
    ASSERT_EQ(back.channels.size(), 1u);
    EXPECT_EQ(text(back.channels[0], "ChanName"), "Torque_N");
}

// ---- A save killed between its two renames ------------------------------------------------

// Where a process that saves stops itself: at the rename that puts an ID
// file in its place (not the one inside the hidden folder a file is written
// in), before or after it. Only a test's child process sets it.
enum class StopAt { Nowhere, BeforeIdRename, AfterIdRename };
StopAt stopAt = StopAt::Nowhere;
int stopPipe = -1;

[[noreturn]] void stopHere() {
    const char stopped = 1;
    if (::write(stopPipe, &stopped, 1) != 1)
        ::_exit(3);
    for (;;)
        ::pause();
}

} // namespace

// Every rename of this test program comes here, the translator's among
// them, and goes on to the C library's, unless a child process is to stop.
extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    const bool idFile = stopAt != StopAt::Nowhere && std::string_view(to).ends_with(".ID") &&
                        std::string_view(to).find(".writing-") == std::string_view::npos;
    if (idFile && stopAt == StopAt::BeforeIdRename)
        stopHere();
    const int result = real(from, to);
    if (idFile && stopAt == StopAt::AfterIdRename)
        stopHere();
    return result;
}

namespace {

// A recording saved over +-300 is saved again over +-100 by a child process
// that is killed (SIGKILL) at the rename that puts the ID file in place:
// before it, the old recording is whole; after it, the new ID file stands
// beside the old data file, a pair of the same sizes that the reader
// refuses, naming both, while the new data wait whole in the hidden folder
// they were written in.
TEST_F(Exports, ASaveKilledAtItsRenamesLeavesNoPairThatReadsWrongValues) {
    const struct Case {
        const char* what;
        StopAt at;
        double amplitude; // what the recording then reads; 0: refused
    } cases[] = {
        {"killed before the ID file is renamed", StopAt::BeforeIdRename, 300},
        {"killed between the two renames", StopAt::AfterIdRename, 0},
        {"not killed", StopAt::Nowhere, 100},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path dir = folder / ("kill" + std::to_string(++n));
        std::filesystem::create_directory(dir);
        const std::string file = (dir / "run.TH").string(), id = (dir / "run.ID").string();
        ASSERT_TRUE(saveRecording(file, 300));
        const std::string oldData = bytesOf(file), oldId = bytesOf(id);
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            stopPipe = pipe[1];
            stopAt = c.at;
            ::_exit(saveRecording(file, 100) ? 0 : 1);
        }
        ::close(pipe[1]);
        char stopped = 0;
        const bool reached = ::read(pipe[0], &stopped, 1) == 1;
        ::close(pipe[0]);
        if (reached)
            ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.at == StopAt::Nowhere) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            expectRecording(file, 100);
            continue;
        }
        ASSERT_TRUE(reached) << "the save never came to the rename";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        EXPECT_EQ(bytesOf(file), oldData);
        std::filesystem::path temporary;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename().string().starts_with(".run.TH.writing-"))
                temporary = entry.path() / "run.TH";
        ASSERT_TRUE(std::filesystem::is_regular_file(temporary))
            << "the new data are not beside the file";
        if (c.amplitude != 0) {
            EXPECT_EQ(bytesOf(id), oldId);
            expectRecording(file, c.amplitude);
            continue;
        }
        EXPECT_NE(bytesOf(id), oldId);
        EXPECT_EQ(std::filesystem::file_size(temporary), oldData.size());
        kernel.clearMessages();
        KeloHandle list = keloObjectNew(root, "KELO::ChannelsList");
        ASSERT_EQ(keloObjectSetCString(list, "FileToAdd", nullptr, -1, file.c_str()), 1);
        keloObjectCallSub(list, "AddFile");
        int32_t count = -1;
        ASSERT_EQ(keloObjectGetSize(list, "Channels", nullptr, -1, &count), 1);
        keloObjectDelete(list);
        EXPECT_EQ(count, 0);
        // The refusal names the data file once, at its start.
        EXPECT_TRUE(kernel.reported("Cannot open the data file '" + file +
                                    "': The MDAS data file and its ID file " + id +
                                    " do not belong together: the ID file was written with "
                                    "another data file"))
            << (kernel.messages().empty() ? "" : kernel.messages().front());
        // The temporary put in place by hand completes the save.
        std::filesystem::rename(temporary, file);
        expectRecording(file, 100);
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(
        new datamode_test::KernelEnvironment(kernel, root, scratch, "mdas-app-XXXXXX"));
    return RUN_ALL_TESTS();
}
