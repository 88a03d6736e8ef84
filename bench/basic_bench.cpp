// Our Basic interpreter against Perl on the same two programs: a numeric
// loop (10^7 iterations of arithmetic and an array store) and a
// string-building loop (10^6 appends). Perl runs as a child process in the
// same benchmark run; its start-up (a few milliseconds) is part of its time,
// as parsing is part of ours.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "basic/engine.h"
#include "ratio_reporter.h"

namespace {

const char* numericBasic = R"(
Sub Main()
    Dim a(0 To 999) As Double, i As Long, x As Double
    For i = 0 To 9999999
        x = x * 0.5 + i * 2 - 1
        a(i Mod 1000) = x
    Next
    Debug.Print a(999)
End Sub
)";

const char* numericPerl = R"(
my @a = (0) x 1000; my $x = 0;
for my $i (0 .. 9999999) {
    $x = $x * 0.5 + $i * 2 - 1;
    $a[$i % 1000] = $x;
}
print "$a[999]\n";
)";

const char* stringBasic = R"(
Sub Main()
    Dim s As String, i As Long
    For i = 1 To 1000000
        s = s & "x" & (i Mod 10)
    Next
    Debug.Print Len(s)
End Sub
)";

const char* stringPerl = R"(
my $s = "";
for my $i (1 .. 1000000) {
    $s = $s . "x" . ($i % 10);
}
print length($s), "\n";
)";

// Mid(s, i, 1) over every character of a text of 100 000 characters with
// umlauts in it (each position is found by walking the UTF-8 bytes), and
// the same loop over Perl's character strings.
const char* midBasic = R"(
Sub Main()
    Dim s As String, i As Long, n As Long
    s = String(20000, "ü") & String(20000, "a") & String(20000, "µ") & String(40000, "x")
    For i = 1 To Len(s)
        If Mid(s, i, 1) = "µ" Then n = n + 1
    Next
    Debug.Print n
End Sub
)";

const char* midPerl = R"(
use utf8;
my $s = ("ü" x 20000) . ("a" x 20000) . ("µ" x 20000) . ("x" x 40000); my $n = 0;
for my $i (0 .. length($s) - 1) { $n++ if substr($s, $i, 1) eq "µ"; }
print "$n\n";
)";

// A record of 100 000 bytes of every value read into a String with Get and
// summed a character at a time with Asc(Mid()), as scripts parse binary
// headers; Perl the same over its byte string.
const char* bytesBasic = R"(
Sub Main()
    Dim b() As Byte, i As Long, buf As String, sum As Double
    ReDim b(0 To 99999)
    For i = 0 To 99999
        b(i) = (i * 37 + 11) Mod 256
    Next
    Open "/tmp/tz_basic_bench_bytes.bin" For Binary As #1
    Put #1, 1, b
    Close #1
    buf = String(100000, 0)
    Open "/tmp/tz_basic_bench_bytes.bin" For Binary As #1
    Get #1, 1, buf
    Close #1
    For i = 1 To Len(buf)
        sum = sum + Asc(Mid(buf, i, 1))
    Next
    Debug.Print sum
End Sub
)";

const char* bytesPerl = R"(
my $b = join "", map { chr(($_ * 37 + 11) % 256) } 0 .. 99999;
open my $f, ">:raw", "/tmp/tz_basic_bench_bytes_perl.bin" or die; print $f $b; close $f;
open $f, "<:raw", "/tmp/tz_basic_bench_bytes_perl.bin" or die; local $/; my $buf = <$f>; close $f;
my $sum = 0;
for my $i (0 .. length($buf) - 1) { $sum += ord(substr($buf, $i, 1)); }
print "$sum\n";
)";

// Loops over every character of a long text, as scripts parse one: 100 KB
// and 1 MB of ASCII, and of text past ASCII (umlauts, µ, °, Thai, an emoji:
// one to four bytes a character). Each position costs the same wherever it
// is, so ten times the text takes about ten times as long.
// basic_bench_characters.py runs the same loops in Python for scale.
enum CharacterLoop {
    MidLoop,
    LenGuarded,
    MidStatement,
    AscMid,
    MidStatementWidth,
    Building,
    InStrEach
};
const char* kLoopNames[] = {"Mid",        "Len-guarded",
                            "Mid statement", "Asc(Mid())",
                            "Mid statement, other width", "t = t & Mid(), Len-guarded",
                            "InStr from each comma"};
const char* kLoops[] = {
    R"(
    For i = 1 To Len(s)
        c = Mid(s, i, 1)
        If c = "µ" Then n = n + 1
    Next)",
    R"(
    i = 1
    Do While i <= Len(s)
        c = Mid(s, i, 1)
        If c = "µ" Then n = n + 1
        i = i + 1
    Loop)",
    R"(
    For i = 1 To Len(s)
        Mid(s, i, 1) = UCase(Mid(s, i, 1))
    Next
    n = Len(s))",
    R"(
    For i = 1 To Len(s)
        n = n + Asc(Mid(s, i, 1))
    Next)",
    R"(
    For i = 1 To Len(s)
        Mid(s, i, 1) = "x"
    Next
    n = Len(s))",
    R"(
    Do While Len(c) < Len(s)
        c = c & Mid(s, Len(c) + 1, 1)
    Loop
    n = Len(c))",
    R"(
    i = InStr(1, s, ",")
    Do While i > 0
        n = n + 1
        i = InStr(i + 1, s, ",")
    Loop)",
};

std::string characterLoopSource(int loop, std::size_t bytes, bool ascii) {
    const std::string unit = ascii ? "Temp 12.5 um/m, " : "Größe µm/m ü Temp°C ไทย 😀, ";
    return "Sub Main()\n    Dim s As String, c As String, i As Long, n As Double, k As Long\n"
           "    For k = 1 To " +
           std::to_string(bytes / unit.size()) + "\n        s = s & \"" + unit +
           "\"\n    Next" + kLoops[loop] + "\n    Debug.Print n\nEnd Sub\n";
}

void runBasic(benchmark::State& state, const char* source) {
    std::string output;
    for (auto _ : state) {
        basic::Engine engine;
        engine.setOutput([&](const std::string& t) { output = t; });
        if (!engine.runSource(source)) {
            state.SkipWithError(engine.ErrorText().c_str());
            return;
        }
    }
    state.SetLabel(output.substr(0, output.find('\n')));
}

void runPerl(benchmark::State& state, const char* source, const char* name) {
    std::string path = std::string("/tmp/tz_basic_bench_") + name + ".pl";
    {
        std::ofstream out(path);
        out << source;
    }
    std::string command = "perl " + path;
    std::string output;
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            state.SkipWithError("perl did not start");
            return;
        }
        char buffer[256];
        output.clear();
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        if (pclose(pipe) != 0) {
            state.SkipWithError("perl failed");
            return;
        }
    }
    state.SetLabel(output.substr(0, output.find('\n')));
}

void BasicNumericLoop(benchmark::State& state) {
    runBasic(state, numericBasic);
}
void PerlNumericLoop(benchmark::State& state) {
    runPerl(state, numericPerl, "numeric");
}
void BasicStringBuilding(benchmark::State& state) {
    runBasic(state, stringBasic);
}
void PerlStringBuilding(benchmark::State& state) {
    runPerl(state, stringPerl, "string");
}

void BasicMidLoop(benchmark::State& state) {
    runBasic(state, midBasic);
}
void PerlMidLoop(benchmark::State& state) {
    runPerl(state, midPerl, "mid");
}

void BasicBytesLoop(benchmark::State& state) {
    runBasic(state, bytesBasic);
}
void PerlBytesLoop(benchmark::State& state) {
    runPerl(state, bytesPerl, "bytes");
}

// Arguments: the loop, the text's kilobytes, 1 for ASCII.
void BasicCharacterLoop(benchmark::State& state) {
    const std::string source = characterLoopSource(
        int(state.range(0)), std::size_t(state.range(1)) * 1000, state.range(2) != 0);
    runBasic(state, source.c_str());
    state.SetLabel(std::string(kLoopNames[state.range(0)]) + ", " +
                   std::to_string(state.range(1)) + " KB " +
                   (state.range(2) ? "ASCII" : "past ASCII"));
}

BENCHMARK(BasicMidLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PerlMidLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BasicBytesLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PerlBytesLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BasicNumericLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PerlNumericLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BasicStringBuilding)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PerlStringBuilding)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BasicCharacterLoop)
    ->ArgsProduct({{MidLoop, LenGuarded, MidStatement, AscMid, MidStatementWidth, Building, InStrEach},
                   {100, 1000},
                   {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Goal: at least as fast as Perl.
    return tzbench::runWithRatios(
        argc, argv,
        {{"BasicNumericLoop/iterations:3", "PerlNumericLoop/iterations:3", 1.0},
         {"BasicStringBuilding/iterations:3", "PerlStringBuilding/iterations:3", 1.0},
         // A character loop over a long text: within a few times Perl's.
         {"BasicMidLoop/iterations:3", "PerlMidLoop/iterations:3", 3.0},
         {"BasicBytesLoop/iterations:3", "PerlBytesLoop/iterations:3", 3.0}});
}
