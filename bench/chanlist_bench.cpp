// A channel list of 100,000 channels: the kernel builds its table text and
// the channel list window fills its view from it, beside a plain C++ loop
// that builds the same text from the same metadata held in memory. The
// channels are the example recording's four, repeated (copies of the Perl
// objects, so no file is opened 25,000 times). Offscreen; nothing is shown.
#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "channels/chan_list_window.h"
#include "fakes.h"
#include "objects/channel.h"
#include "objects/kelo_api.h"
#include "ratio_reporter.h"
#include "vbrt/conversions.h"

namespace {

constexpr int channelCount = 100000;

struct Bench {
    shell::ScriptedUi ui;
    shell_test::RecordingDisplay display;
    shell_test::RecordingHost host;
    std::unique_ptr<shell::Session> session;
    std::unique_ptr<channels::frmChanList> window;
    // The metadata of every channel, as the plain loop reads it.
    std::vector<std::vector<std::string>> cells;
};

Bench* bench = nullptr;

void TableStringAndView(benchmark::State& state) {
    for (auto _ : state) {
        bench->window->FormChanListString(0);
        bench->window->UpdateChanList(0);
    }
    state.counters["rows"] = bench->window->listView(0).count();
}

// The kernel's part alone: its table text, handed across keloapi.
void TableStringOnly(benchmark::State& state) {
    for (auto _ : state)
        bench->window->FormChanListString(0);
}

void PlainLoop(benchmark::State& state) {
    for (auto _ : state) {
        std::string text;
        for (const auto& row : bench->cells) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                if (c)
                    text += '\t';
                text += row[c];
            }
            text += "\r\n";
        }
        benchmark::DoNotOptimize(text.data());
    }
}

BENCHMARK(TableStringAndView)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TableStringOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PlainLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

bool setUp(Bench& b) {
    namespace fs = std::filesystem;
    fs::path home = fs::temp_directory_path() / ("chanlist-bench-" + std::to_string(::getpid()));
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    b.session = std::make_unique<shell::Session>(b.ui, b.display, b.host);
    std::string error, stage = TZ_STAGE_DIR;
    if (!b.session->Start({}, stage, (home / "Documents").string(), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    b.session->RestoreSession("bench");
    auto& list = *b.session->app->ChannelsList;
    if (!list.AddFile(stage + "/Examples/StrainGaugeRecording.quf"))
        return false;
    // Copies of the four channels, each its own object with its own name.
    // The bench's own method on the list class makes the copies.
    std::string perl = "sub KELO::ChannelsList::BenchReplicate { my ($l) = @_; "
                       "my $c = $l->{_values}{Channels}; my @four = @$c; "
                       "for my $i (5 .. " +
                       std::to_string(channelCount) +
                       ") { "
                       "my $src = $four[($i - 1) % 4]; my $copy = bless { %$src }, ref $src; "
                       "$copy->{_values} = { %{ $src->{_values} }, ChanNum => $i, "
                       "ChanName => \"Channel_$i\" }; push @$c, $copy; } return 1; } 1;";
    KeloHandle h = list.obj()->Handle();
    if (keloObjectRunPerl(h, perl.c_str()) != 1 || keloObjectCallSub(h, "BenchReplicate") != 1) {
        std::fprintf(stderr, "could not make the channels\n");
        return false;
    }
    b.window = std::make_unique<channels::frmChanList>(*b.session->app, b.ui);
    // The plain loop's input: the same cells, read once from the text the kernel made.
    b.window->FormChanListString(0);
    std::string text = b.window->ChanListStrings[0];
    std::size_t from = 0;
    for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2) {
        std::vector<std::string> row;
        std::string line = text.substr(from, end - from);
        std::size_t f = 0;
        for (std::size_t t; (t = line.find('\t', f)) != std::string::npos; f = t + 1)
            row.push_back(line.substr(f, t - f));
        row.push_back(line.substr(f));
        b.cells.push_back(std::move(row));
    }
    std::fprintf(stderr, "%zu channels listed\n", b.cells.size());
    return int(b.cells.size()) == channelCount;
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    Bench b;
    if (!setUp(b))
        return 1;
    bench = &b;
    int rc =
        tzbench::runWithRatios(argc, argv,
                               {{"TableStringAndView/iterations:3", "PlainLoop/iterations:3", 3.0},
                                {"TableStringOnly/iterations:3", "PlainLoop/iterations:3", 3.0}});
    b.window.reset();
    b.session->Shutdown();
    return rc;
}
