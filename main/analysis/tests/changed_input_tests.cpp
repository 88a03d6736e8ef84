// Analyses over a recording that changed on disk after its channels were
// read, through the real kernel, engines and translators: a run writes
// nothing, keeps the result of the run before, answers False and says which
// file changed and how; a script's buffer read of such a channel reads nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <variant>

#include "analysis/analysis.h"
#include "analysis_settings.h"
#include "kernel_messages.h"
#include "left_beside.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "script_host_fixture.h"

namespace {

using namespace shell_test;
namespace api = objects::modKELOapi;
using analysis_settings::Setting;
using namespace analysis_settings;

// What a run leaves: its result file and the texts a table or life analysis
// answers with.
struct Result {
    std::string file, table, summary;
    bool operator==(const Result&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Result& r) {
    return out << r.file.size() << " bytes of file, table \"" << r.table.substr(0, 60)
               << "\", summary \"" << r.summary.substr(0, 60) << "\"";
}

// The file's modification time moved on, as `touch` does.
void touch(const fs::path& file) {
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
}

class ChangedInput : public ScriptHostTest {
  protected:
    // A copy of the example recording (four channels of 10000 points) for one case.
    std::string recording(const std::string& name) {
        const fs::path copy = home / (name + ".quf");
        fs::copy_file(exampleFile(), copy, fs::copy_options::overwrite_existing);
        return copy.string();
    }
    // An analysis of the type over the first `inputs` channels of the files.
    std::unique_ptr<analysis::Analysis> over(const std::string& type,
                                             const std::vector<std::string>& files, int inputs,
                                             const std::vector<Setting>& settings) {
        auto a = std::make_unique<analysis::Analysis>();
        EXPECT_TRUE(a->Create(type)) << type;
        for (const auto& file : files)
            a->Channels()->AddFile(file);
        while (a->Channels()->Count() > inputs)
            a->Channels()->Remove(vb::Variant(int32_t(a->Channels()->Count())));
        for (const Setting& s : settings) {
            if (auto* number = std::get_if<double>(&s.value))
                a->KeloObject().setValue(s.name, -1, vb::Variant(*number));
            else
                a->KeloObject().setValue(s.name, -1, vb::Variant(std::get<std::string>(s.value)));
        }
        return a;
    }
    Result resultOf(analysis::Analysis& a, const fs::path& output) {
        const KeloHandle h = KeloHandle(a.eHandle);
        auto textOf = [h](const char* name) {
            return api::HasProperty(h, name) ? vb::CStr(api::GetPropString(h, name, "", -1, ""))
                                             : std::string();
        };
        return {fs::exists(output) ? readBytes(output) : "", textOf("TableString"),
                textOf("ResultString")};
    }
    // The messages a run showed.
    std::vector<std::string> shown() {
        std::vector<std::string> texts;
        for (const auto& m : ui.shown)
            texts.push_back(m.text);
        return texts;
    }
};

void bins(analysis::Analysis& a) {
    const KeloHandle axis = keloObjectNew(objects::context().root, "Analysis::HistDimension");
    api::SetPropDouble(axis, "LowerBound", "", -1, -3000.0);
    api::SetPropDouble(axis, "UpperBound", "", -1, 3000.0);
    keloObjectSetObject(KeloHandle(a.eHandle), "Dimensions", nullptr, 0, axis);
    keloObjectDelete(axis);
}

// One edit of the channel between 1 and 2 seconds, as a plot sets it up.
std::function<void(analysis::Analysis&)> edit(const char* operation, double scale, double offset) {
    return [=](analysis::Analysis& a) {
        const KeloHandle h = KeloHandle(a.eHandle);
        api::SetPropString(h, "Operation", "", 0, operation);
        api::SetPropDouble(h, "XLower", "", 0, 1.0);
        api::SetPropDouble(h, "XUpper", "", 0, 2.0);
        api::SetPropDouble(h, "Scale", "", 0, scale);
        api::SetPropDouble(h, "Offset", "", 0, offset);
    };
}

struct Case {
    const char* type;
    int inputs; // the recording's channels the analysis reads, from the first
    std::vector<Setting> settings = {};
    std::function<void(analysis::Analysis&)> prepare = nullptr;
};

// Every analysis type that reads channels, and every edit, over a recording
// that was only touched: the old result stays, Run answers False, and the one
// message says which file and why.
TEST_F(ChangedInput, EveryAnalysisAndEditKeepsTheOldResultAndSaysWhichFileChanged) {
    const std::vector<Case> cases = {
        {"Filter", 1},
        {"Upsample", 1},
        {"Resample", 1, {{"SampleRate", 100.0}}},
        {"Rainflow", 1},
        {"TimeAtLevel", 1, {}, bins},
        {"PeakValley", 1},
        {"PeakValleyMatrix", 1},
        {"TimeHistory", 2, timeHistory},
        {"BurstHistory", 2, burstHistory},
        {"StrainLife", 1, steel},
        {"StressLife", 1, stressLife},
        {"LoadLife", 1, loadLife},
        {"WeldLife", 1, weldLife},
        {"CrackGrowth", 1, crackGrowth},
        {"RelativeDamage", 2},
        // Those that refused before stay refusing.
        {"WriteFile", 2},
        {"AsciiOutput", 2},
        {"Append", 2},
        {"AutoPower", 1, {{"Blocksize", 256.0}}},
        {"Calculator", 2, {{"Equation", std::string("Chan1 - Chan2")}}},
        {"fft", 1},
        {"FRF", 2, {{"Blocksize", 256.0}}},
        {"Rosette", 3},
        {"Statistics", 2},
        {"Tabular", 2},
        {"MetaData", 2},
        // The edits of a plot's channels.
        {"ChannelEdit", 1, {}, edit("SCALEOFFSET", 2, 1)},
        {"ChannelEdit", 1, {}, edit("POKE", 0, 5)},
        {"ChannelEdit", 1, {}, edit("DELETE", 0, 0)},
        {"ChannelEdit", 1, {}, edit("INTERPOLATE", 0, 0)},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = std::string(c.type) + "-" + std::to_string(++n);
        SCOPED_TRACE(name);
        const std::string input = recording(name);
        const fs::path output = home / (name + "-result.quf");
        auto a = over(c.type, {input}, c.inputs, c.settings);
        if (c.prepare)
            c.prepare(*a);
        a->KeloObject().setValue("Output", -1, vb::Variant(output.string()));
        ASSERT_TRUE(a->Run()) << "the run over the recording as it was read";
        const Result good = resultOf(*a, output);
        ASSERT_FALSE(good.file.empty() && good.table.empty() && good.summary.empty());

        touch(input);
        ui.shown.clear();
        {
            KernelMessagesShown told(*session);
            EXPECT_FALSE(a->Run());
        }
        EXPECT_EQ(resultOf(*a, output), good) << "the old result stays";
        EXPECT_EQ(leftBeside(home), std::vector<std::string>{});
        ASSERT_EQ(shown().size(), 1u) << ::testing::PrintToString(shown());
        EXPECT_NE(shown()[0].find("the data file '" + input + "' changed on disk"),
                  std::string::npos)
            << shown()[0];
        a->Delete();
    }
}

// Removed, rewritten or cut short, the file is named with what happened to
// it; with two source files, the one that changed is named and nothing of
// the other is written under the result's name.
TEST_F(ChangedInput, EveryKindOfChangeIsNamedAndTwoSourcesWriteNothing) {
    const struct {
        const char* change;
        std::function<void(const fs::path&)> apply;
        const char* what;
    } changes[] = {
        {"removed", [](const fs::path& f) { fs::remove(f); }, "was removed or renamed"},
        {"cut", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); },
         "changed on disk"},
        {"rewritten",
         [](const fs::path& f) {
             const std::string bytes = readBytes(f);
             fs::remove(f);
             writeBytes(f, bytes);
             touch(f);
         },
         "changed on disk"},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        const std::string kept = recording(std::string(c.change) + "-kept");
        const std::string input = recording(c.change);
        const fs::path output = home / (std::string(c.change) + "-result.quf");
        auto a = over("Rainflow", {kept, input}, 8, {});
        // One channel of each file.
        for (int i = 0; i < 3; ++i)
            a->Channels()->Remove(vb::Variant(int32_t(2)));
        while (a->Channels()->Count() > 2)
            a->Channels()->Remove(vb::Variant(int32_t(3)));
        ASSERT_EQ(a->Channels()->Count(), 2);
        a->KeloObject().setValue("Output", -1, vb::Variant(output.string()));
        ASSERT_TRUE(a->Run());
        const Result good = resultOf(*a, output);

        c.apply(input);
        ui.shown.clear();
        {
            KernelMessagesShown told(*session);
            EXPECT_FALSE(a->Run());
        }
        EXPECT_EQ(resultOf(*a, output), good);
        ASSERT_EQ(shown().size(), 1u) << ::testing::PrintToString(shown());
        EXPECT_EQ(shown()[0], "Rainflow gave no result: the data file '" + input + "' " + c.what +
                                  " after its channels were read. Reload the file and run again.");
        a->Delete();
    }
}

// A quiet run has no one to ask whether to read a file again that was cut
// between sessions: the workspace's channels of it come back, and every run
// over them and every buffer read of them is refused.
TEST_F(ChangedInput, AQuietRunRestoresChannelsOfACutFileThatEveryRunRefuses) {
    const std::string input = recording("restored");
    ASSERT_TRUE(session->app->ChannelsList->AddFile(input));
    ASSERT_TRUE(session->SaveSession());
    host.scriptHost = nullptr;
    scriptHost.reset();
    session->Shutdown();
    fs::resize_file(input, fs::file_size(input) / 2);

    start({"/Q"});
    session->RestoreSession("tester");
    makeHost();
    auto& list = *session->app->ChannelsList;
    ASSERT_EQ(list.Count(), 4);
    auto channel = list.Item(vb::Variant(int32_t(1)));
    vb::Array values = vb::Array::vector(vb::VarType::Single, 0, 99);
    channel->SetPosition(0);
    EXPECT_EQ(channel->GetScaledBuffer(values, 100), 0) << "a script's read gives nothing";

    analysis::Analysis rainflow;
    ASSERT_TRUE(rainflow.Create("Rainflow"));
    rainflow.Channels()->Add(vb::Variant(vb::ObjectRef(channel)));
    const fs::path output = home / "restored-result.quf";
    writeBytes(output, "the old result");
    rainflow.KeloObject().setValue("Output", -1, vb::Variant(output.string()));
    ui.shown.clear();
    {
        KernelMessagesShown told(*session);
        EXPECT_FALSE(rainflow.Run());
    }
    EXPECT_EQ(readBytes(output), "the old result");
    ASSERT_EQ(shown().size(), 1u) << ::testing::PrintToString(shown());
    EXPECT_EQ(shown()[0], "Rainflow gave no result: the data file '" + input +
                              "' changed on disk after its channels were read. Reload the file "
                              "and run again.");
    rainflow.Delete();
}

// A Quf file whose channel header claims points but that holds no data
// record (its writer stopped before the first) is read as cut short: no
// zeros, and a run over it gives no result and says why.
TEST_F(ChangedInput, AChannelThatClaimsPointsWithoutDataRecordsIsReadAsCutShort) {
    const std::string empty = (home / "claims.quf").string();
    const KeloHandle root = objects::context().root;
    const KeloHandle writer = keloChannelCreate(root, "TIMHIS", 2);
    ASSERT_NE(writer, 0u);
    keloObjectSetCString(writer, "ChanName", nullptr, -1, "Strain");
    keloObjectSetDouble(writer, "SampleRate", nullptr, -1, 100.0);
    keloObjectSetLong(writer, "NumPoints", nullptr, -1, 10000);
    ASSERT_EQ(keloChannelWriteHeader(writer, empty.c_str(), "WRITE"), 1);
    ASSERT_EQ(keloChannelWriteNumPoints(writer), 1);
    keloObjectDelete(writer);
    ASSERT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);

    auto filter = over("Filter", {empty}, 1, {});
    ASSERT_EQ(filter->Channels()->Count(), 1);
    auto channel = filter->Channels()->Item(vb::Variant(int32_t(1)));
    EXPECT_EQ(vb::CLng(channel->property("NumPoints")), 10000);
    const fs::path output = home / "claims-result.quf";
    writeBytes(output, "the old result");
    filter->KeloObject().setValue("Output", -1, vb::Variant(output.string()));
    ui.shown.clear();
    {
        KernelMessagesShown told(*session);
        vb::Array values = vb::Array::vector(vb::VarType::Single, 0, 99);
        channel->SetPosition(0);
        EXPECT_EQ(channel->GetScaledBuffer(values, 100), 0);
        EXPECT_FALSE(filter->Run());
    }
    EXPECT_EQ(readBytes(output), "the old result");
    EXPECT_EQ(shown(), (std::vector<std::string>{
                           empty + " is cut short: channel 1 (Strain) claims 10000 points but "
                                   "holds none.",
                           "Filter gave no result: the data file '" + empty +
                               "' could not be read at point 0."}));
    filter->Delete();
}

} // namespace
