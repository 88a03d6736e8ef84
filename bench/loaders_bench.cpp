// The loaders and savers of files users exchange, at growing sizes, so that a
// cost that grows faster than the file shows as a falling rate: a setup of n
// post-run tasks (INI -> XML -> network model), the XML form of a setup
// saved again, a cut-short workspace rescued by the kernel, and the files a
// damaged or crafted copy makes (a section given 100,000 times, XML nested
// 300,000 deep, a channel of 2,000,000,000 dimensions), which are refused.
// Each reports bytes per second and the process's peak memory.
#include <benchmark/benchmark.h>
#include <keloapi.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kelo_stack.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/ini_xml.h"
#include "testcontrol/xml_document.h"

namespace {

namespace fs = std::filesystem;
const fs::path kDir = fs::temp_directory_path() / "tz_loaders_bench";

std::string write(const std::string& name, const std::string& text) {
    fs::create_directories(kDir);
    std::ofstream(kDir / name, std::ios::binary) << text;
    return (kDir / name).string();
}

// The kernel, started once for the process (it is stopped at the end).
bool kernelTried = false, kernelUp = false;
bool kernelStarted() {
    // The workspace's classes, as the program loads them at its start.
    if (!kernelTried)
        kernelUp = kelo_stack::startKernel() &&
                   keloObjectRunPerl(kelo_stack::root(), "require KELO::User; 1;") == 1;
    kernelTried = true;
    return kernelUp;
}

void peakMemory(benchmark::State& state) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024;
}

std::string tasksSetup(int64_t tasks) {
    std::string text = "[Main]\r\nDataFormat=QUV\r\nNumPostRunTasks=" + std::to_string(tasks) +
                       "\r\n\r\n[NetNode_1]\r\nNodeName=unit1\r\nNodeType=3\r\n\r\n";
    for (int64_t i = 1; i <= tasks; ++i)
        text += "[PostRunTask_" + std::to_string(i) +
                "]\r\nType=Script\r\nChecked=True\r\nInputChs=1\r\nInputCh_1=ch1\r\n\r\n";
    return text;
}

// Keeps the setup's last message, for a benchmark that fails.
struct Host : testcontrol::TestControlHost {
    std::string said;
    void MessageBox(const std::string& text) override { said = text; }
};

void SetupOfPostRunTasks(benchmark::State& state) {
    const std::string text = tasksSetup(state.range(0));
    const std::string path = write("tasks.yol", text);
    for (auto _ : state) {
        testcontrol::FCNodesCollection net;
        Host host;
        net.Host = &host;
        if (!net.LoadSetup(path) || net.Tasks->Count() != state.range(0)) {
            state.SkipWithError(("the setup did not load: " + host.said).c_str());
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    peakMemory(state);
}
BENCHMARK(SetupOfPostRunTasks)->Arg(5000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SetupSectionGivenAgain(benchmark::State& state) {
    std::string text = "[Main]\r\n";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "[PostRunTask_1]\r\nTaskMode=None\r\n";
    const std::string path = write("again.yol", text);
    for (auto _ : state) {
        testcontrol::FCNodesCollection net;
        if (net.LoadSetup(path)) {
            state.SkipWithError("a repeated section was taken");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    peakMemory(state);
}
BENCHMARK(SetupSectionGivenAgain)->Arg(100001)->Unit(benchmark::kMillisecond);

void XmlLoadAndSave(benchmark::State& state) {
    const std::string xml = testcontrol::ConvertINIToXML("TCNSetup", tasksSetup(state.range(0)));
    const std::string out = (kDir / "saved.xml").string();
    fs::create_directories(kDir);
    for (auto _ : state) {
        testcontrol::XMLDoc doc;
        if (!doc.LoadXML(xml)) {
            state.SkipWithError("the XML did not load");
            return;
        }
        doc.Save(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
    state.counters["saved_per_read"] = double(fs::file_size(out)) / double(xml.size());
    peakMemory(state);
}
BENCHMARK(XmlLoadAndSave)->Arg(5000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void XmlNestedDeep(benchmark::State& state) {
    std::string nested;
    nested.reserve(std::size_t(state.range(0)) * 7);
    for (int64_t i = 0; i < state.range(0); ++i)
        nested += "<n>";
    for (int64_t i = 0; i < state.range(0); ++i)
        nested += "</n>";
    for (auto _ : state) {
        testcontrol::XMLDoc doc;
        if (doc.LoadXML(nested)) {
            state.SkipWithError("a document nested without end was taken");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(nested.size()));
    peakMemory(state);
}
BENCHMARK(XmlNestedDeep)->Arg(10000)->Arg(300000)->Unit(benchmark::kMillisecond);

// The kernel's rescue of a workspace cut short after n open brackets, each
// holding one complete value.
void WorkspaceRescue(benchmark::State& state) {
    if (!kernelStarted()) {
        state.SkipWithError("the kernel did not start");
        return;
    }
    std::string text = "{\"format\":\"Kelo object\",\"object\":{\"class\":\"KELO::User\","
                       "\"properties\":{\"RecentFiles\":[";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "[\"a\",";
    const std::string path = write("cut.kelo", text);
    for (auto _ : state) {
        KeloHandle rescue = keloObjectNew(kelo_stack::root(), "KELO::ObjectFileRescue");
        keloObjectSetCString(rescue, "Source", nullptr, -1, path.c_str());
        keloObjectSetCString(rescue, "Class", nullptr, -1, "KELO::User");
        if (keloObjectCallSub(rescue, "Rescue") != 1) {
            state.SkipWithError("the rescue did not answer");
            return;
        }
        keloObjectDelete(rescue);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    peakMemory(state);
}
BENCHMARK(WorkspaceRescue)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

void ChannelOfTooManyDimensions(benchmark::State& state) {
    if (!kernelStarted()) {
        state.SkipWithError("the kernel did not start");
        return;
    }
    for (auto _ : state) {
        if (KeloHandle c = keloChannelCreate(kelo_stack::root(), "TIMHIS", 2000000000)) {
            keloObjectDelete(c);
            state.SkipWithError("2,000,000,000 dimensions were taken");
            break;
        }
    }
    peakMemory(state);
}
BENCHMARK(ChannelOfTooManyDimensions)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (kernelUp)
        kelo_stack::stopKernel();
    fs::remove_all(kDir);
    return 0;
}
