// File > Save As of several long channels, through the real kernel and
// translators, to every format the program writes: every sample of every
// channel comes back, in its own channel, at its own time. The channels pass
// 65,536 points, the block the kernel copies a channel in.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <sstream>

#include "channel_values.h"
#include "keloapi.h"
#include "kernel_messages.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "script_host_fixture.h"
#include "shell/file_save_as.h"

namespace {

using namespace shell_test;
using vb::Variant;
namespace api = objects::modKELOapi;

struct Shape {
    const char* name;
    int32_t points;
    double rate;
};

// Values that differ from one point to the next by far more than a 16-bit
// step of their range, so that a sample taken from another time shows.
double sampleOf(int32_t channel, int32_t i) {
    return 100.0 * std::sin(0.003 * i * (channel + 1)) + channel;
}

// What each format the program writes keeps of each channel's shape: MATLAB
// 4 keeps no rate, and RPC III, WAV and MDAS keep one rate and one length
// for all the file's channels. Every writable type is in the table.
enum class Keeps { RateAndLength, Length, OneForAll };

struct FormatShape {
    const char* type;
    Keeps keeps;
};
const FormatShape kFormatShapes[] = {
    {"Quf", Keeps::RateAndLength},
    {"DatBrivo", Keeps::RateAndLength},
    {"DatASCII", Keeps::RateAndLength},
    {"VerboseASCII", Keeps::RateAndLength},
    {"VerboseASCIIWithTime", Keeps::RateAndLength},
    {"Matlab", Keeps::Length},
    {"RPCIII", Keeps::OneForAll},
    {"WAV", Keeps::OneForAll},
    {"MDAS", Keeps::OneForAll},
};

std::optional<Keeps> keepsOf(const std::string& type) {
    for (const FormatShape& f : kFormatShapes)
        if (type == f.type)
            return f.keeps;
    return std::nullopt;
}

// Every sample of a channel, within what the format keeps: 16-bit formats
// keep a step of the channels' range, and WAV no units (its full scale reads
// back as 32767). A file that holds one length has a shorter channel padded
// with zeroes to the longest (and RPC III to whole frames).
void expectSamples(const std::string& type, const std::vector<double>& want,
                   std::vector<double> got, double peak, std::size_t longest) {
    const bool oneForAll = keepsOf(type) == Keeps::OneForAll;
    if (oneForAll && type == "RPCIII")
        got.resize(std::min(got.size(), longest));
    ASSERT_EQ(got.size(), oneForAll ? longest : want.size());
    const double unit = type == "WAV" ? 32767 / peak : 1.0;
    const double tolerance = peak * (oneForAll ? 1.0 / 32752 : 1e-6);
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i] / unit, i < want.size() ? want[i] : 0.0, tolerance) << "point " << i;
}

class SaveRoundTrip : public ScriptHostTest {
  protected:
    // A Quf file of these channels, added to the channel list and selected.
    void selectChannels(const std::vector<Shape>& shapes) {
        const std::string file = (home / "source.quf").string();
        objects::ChannelsCollection made;
        made.Init();
        for (std::size_t c = 0; c < shapes.size(); ++c) {
            made.AddNew("TIMHIS", 2);
            auto ch = made.Item(Variant(int32_t(c + 1)));
            ch->setProperty("ChanName", Variant(std::string(shapes[c].name)));
            ch->setProperty("SampleRate", Variant(shapes[c].rate));
            ch->setProperty("NumPoints", Variant(shapes[c].points));
            ch->setDimensionProperty("Units", 2, -1, Variant(std::string("kN")));
            ASSERT_EQ(ch->WriteHeader(file, c == 0 ? "WRITE" : "APPEND"), 1);
            vb::Array v = vb::Array::vector(vb::VarType::Double, 0, shapes[c].points - 1);
            auto data = v.values<double>();
            for (int32_t i = 0; i < shapes[c].points; ++i)
                data[std::size_t(i)] = sampleOf(int32_t(c), i);
            ASSERT_EQ(ch->PutDoubleBuffer(v, shapes[c].points), shapes[c].points);
        }
        api::CallObjectSub(objects::context().root, "CloseOutputFiles");
        made.Clear();
        auto& list = *session->app->ChannelsList;
        list.Clear();
        ASSERT_TRUE(list.AddFile(file));
        session->app->SelectedChannels->Clear();
        for (int32_t i = 1; i <= list.Count(); ++i)
            session->app->SelectedChannels->Add(Variant(vb::ObjectRef(list.Item(Variant(i)))));
    }
    // The writable types and the extension of each, in the order of the Save
    // As dialog's entries.
    std::vector<std::pair<std::string, std::string>> writableTypes() {
        const KeloHandle root = objects::context().root;
        std::vector<std::pair<std::string, std::string>> types;
        for (int32_t i = 0; i < api::GetPropSize(root, "WriteTranslatorOutputTypes", "", -1); ++i) {
            const std::string filter =
                vb::CStr(api::GetPropString(root, "WriteTranslatorDisplayChoices", "", i, ""));
            const std::string pattern = filter.substr(filter.rfind('|') + 1);
            types.emplace_back(
                vb::CStr(api::GetPropString(root, "WriteTranslatorOutputTypes", "", i, "")),
                pattern == "*.*" ? ".th" : pattern.substr(1, pattern.find(';') - 1));
        }
        // The two verbose ASCII entries that follow them in the Save As dialog.
        types.emplace_back("VerboseASCII", ".txt");
        types.emplace_back("VerboseASCIIWithTime", ".txt");
        return types;
    }
    // Saves the selection as type d (from 1) and reads every channel back, in
    // the order of the selection.
    std::vector<std::shared_ptr<objects::Channel>>
    saveAndReread(int32_t d, const std::string& type, const std::string& extension,
                  objects::ChannelsCollection& reread) {
        const std::string stem = "saved" + std::to_string(d);
        ui.saveAnswers.push_back({(home / (stem + extension)).string(), d});
        shell::modMain::SaveDataFileAs(*session);
        reread.Init();
        std::vector<std::shared_ptr<objects::Channel>> back;
        if (type.rfind("Verbose", 0) == 0) {
            // The time-stamp channels that come with them are left out.
            EXPECT_TRUE(reread.AddFile((home / (stem + extension)).string()));
            for (const auto& c : session->app->SelectedChannels->members())
                for (int32_t i = 1; i <= reread.Count(); ++i)
                    if (reread.Item(Variant(i))->text("ChanName") == c->text("ChanName"))
                        back.push_back(reread.Item(Variant(i)));
            return back;
        }
        if (type != "DatBrivo") {
            EXPECT_TRUE(reread.AddFile((home / (stem + extension)).string()));
            for (int32_t i = 1; i <= reread.Count(); ++i)
                back.push_back(reread.Item(Variant(i)));
            return back;
        }
        // A Tolva file holds one channel: each is in a file named after it.
        for (const auto& c : session->app->SelectedChannels->members()) {
            const fs::path file = home / (stem + "_" + c->text("ChanName") + extension);
            EXPECT_TRUE(reread.AddFile(file.string())) << file;
            back.push_back(reread.Item(Variant(reread.Count())));
        }
        return back;
    }
    // Saves the channels in every format the program writes and compares each
    // channel read back with its source: every sample, and its rate and
    // length where the format keeps them. A format that holds one rate
    // refuses channels of other rates, naming them; one that holds one length
    // pads the shorter channels and says which, by how many points.
    void saveInEveryFormat(const std::vector<Shape>& shapes) {
        selectChannels(shapes);
        std::vector<std::vector<double>> sources;
        double peak = 0;
        std::size_t longest = 0;
        for (const auto& c : session->app->SelectedChannels->members()) {
            sources.push_back(shell_test::channelValues(*c));
            longest = std::max(longest, sources.back().size());
            for (double v : sources.back())
                peak = std::max(peak, std::fabs(v));
        }
        bool oneRate = true;
        for (const Shape& shape : shapes)
            oneRate = oneRate && shape.rate == shapes[0].rate;
        const auto types = writableTypes();
        ASSERT_GE(types.size(), 8u);
        KernelMessagesShown told(*session);
        for (std::size_t d = 1; d <= types.size(); ++d) {
            const auto& [type, extension] = types[d - 1];
            SCOPED_TRACE(type);
            const std::optional<Keeps> keeps = keepsOf(type);
            ASSERT_TRUE(keeps) << "a writable type missing from the table of formats";
            ui.shown.clear();
            if (*keeps == Keeps::OneForAll && !oneRate) {
                expectRefused(int32_t(d), extension, shapes);
                continue;
            }
            objects::ChannelsCollection reread;
            auto back = saveAndReread(int32_t(d), type, extension, reread);
            ASSERT_EQ(back.size(), shapes.size());
            if (*keeps == Keeps::OneForAll)
                expectPaddingSaid(shapes);
            else
                EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
            for (std::size_t c = 0; c < shapes.size(); ++c) {
                SCOPED_TRACE(shapes[c].name);
                if (*keeps != Keeps::Length) {
                    EXPECT_EQ(vb::CDbl(back[c]->property("SampleRate")), shapes[c].rate);
                }
                expectSamples(type, sources[c], shell_test::channelValues(*back[c]), peak, longest);
            }
        }
    }
    // No file, and one box that names each channel of another rate than the
    // first one's and the formats that keep them.
    void expectRefused(int32_t d, const std::string& extension, const std::vector<Shape>& shapes) {
        const fs::path file = home / ("saved" + std::to_string(d) + extension);
        ui.saveAnswers.push_back({file.string(), d});
        shell::modMain::SaveDataFileAs(*session);
        EXPECT_FALSE(fs::exists(file));
        ASSERT_EQ(ui.shown.size(), 1u);
        const std::string& text = ui.shown[0].text;
        EXPECT_EQ(ui.shown[0].title, shell::titleError);
        EXPECT_EQ(text.rfind(file.string() + " was not written", 0), 0u) << text;
        for (const Shape& shape : shapes)
            if (shape.rate != shapes[0].rate) {
                std::ostringstream named;
                named << shape.name << " (" << shape.rate << " per second)";
                EXPECT_NE(text.find(named.str()), std::string::npos) << text;
            }
        EXPECT_NE(text.find("Quf and ASCII"), std::string::npos) << text;
        // Worded without commas, which the callback would turn into semicolons.
        EXPECT_EQ(text.find(';'), std::string::npos) << text;
    }
    // One warning that names each shorter channel and its padding.
    void expectPaddingSaid(const std::vector<Shape>& shapes) {
        int32_t longest = 0;
        for (const Shape& shape : shapes)
            longest = std::max(longest, shape.points);
        std::vector<std::string> padded;
        for (const Shape& shape : shapes)
            if (shape.points < longest)
                padded.push_back(std::string(shape.name) + " was padded with " +
                                 std::to_string(longest - shape.points));
        if (padded.empty()) {
            // Channels of one length: at most the word of an MDAS save on
            // the names it cut to 8 characters.
            for (const auto& box : ui.shown)
                EXPECT_NE(box.text.find("and units of at most 8 characters"),
                          std::string::npos)
                    << box.text;
            return;
        }
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].title, shell::titleWarning);
        for (const std::string& part : padded)
            EXPECT_NE(ui.shown[0].text.find(part), std::string::npos) << ui.shown[0].text;
        EXPECT_EQ(ui.shown[0].text.find(';'), std::string::npos) << ui.shown[0].text;
    }
};

TEST_F(SaveRoundTrip, TwoLongChannelsComeBackWholeInEveryFormat) {
    saveInEveryFormat({{"Load", 120000, 200}, {"Strain", 120000, 200}});
    for (const shell::ShownMessage& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;
}

TEST_F(SaveRoundTrip, ChannelsOfOtherLengthsArePaddedAndSaidWhereTheFormatHoldsOneLength) {
    saveInEveryFormat({{"Load", 70000, 200}, {"Strain", 120000, 200}, {"Speed", 100000, 200}});
}

// A 90 s record at 1000 per second beside 20 s ones at 200 and 1 per second.
TEST_F(SaveRoundTrip, ChannelsOfOtherRatesAreRefusedWhereTheFormatHoldsOneRate) {
    saveInEveryFormat({{"Load", 90000, 1000}, {"Strain", 4000, 200}, {"Speed", 20, 1}});
}

} // namespace
