// Data-file names taken apart, the probe, and the text form of floats.
#include "mdas_fixtures.h"

namespace {

using namespace mdastest;

// The base name is cut to ten characters, so RUN12345678901 gives RUN1234567. A dash in the file
// name ends it: RUN7.TH-2 still counts as TH, while RUN-7.TH loses its extension and with it its
// kind. A dash in a folder such as run-set changes nothing.
TEST(MdasNaming, DataFileNamesGiveTheIdFileAndTheKind) {
    struct Case {
        const char* name;
        const char* idFile;
        int16_t kind;
    } cases[] = {
        {"C:\\DATA\\RUN12345678901.TH", "C:\\DATA\\RUN1234567.ID", mdas::kTH},
        {"RUN7.TH-2", "RUN7.ID", mdas::kTH},
        {"RUN-7.TH", "RUN.ID", mdas::kNone},
        {"/data/run-set/field.pv", "/data/run-set/field.ID", mdas::kPV},
        {"d:hist.1d", "d:hist.ID", mdas::k1D},
        {"x.2D", "x.ID", mdas::k2D},
        {"x.md", "x.ID", mdas::kMD},
        {"x.mdx", "x.ID", mdas::kNone},
        {"x.txt", "x.ID", mdas::kNone},
        {"noextension", "noextensio.ID", mdas::kNone},
        // Ten characters, not bytes: a cut never splits one.
        {"Prüfung Ärger.TH", "Prüfung Är.ID", mdas::kTH},
        {"Prüfung Ä.TH", "Prüfung Ä.ID", mdas::kTH},
    };
    for (const Case& c : cases) {
        mdas::NameParts parts = mdas::splitName(c.name);
        EXPECT_EQ(parts.idFile(), c.idFile) << c.name;
        EXPECT_EQ(parts.kind(), c.kind) << c.name;
    }
}

// Five decimals, a signed exponent of at least two digits, and zero written with exponent +00.
TEST(MdasNaming, FloatTexts) {
    EXPECT_EQ(mdas::floatText(1234.5f), "1.23450E+03");
    EXPECT_EQ(mdas::floatText(-10.0f), "-1.00000E+01");
    EXPECT_EQ(mdas::floatText(0.0f), "0.00000E+00");
    EXPECT_EQ(mdas::floatText(2.5e-7f), "2.50000E-07");
}

// The ID file is stored as RUN.ID but probed through run.th, so the lookup must ignore case.
// Neither run.th-3 nor run.dat exists: the answer rests on the extension and the ID file.
TEST(MdasProbe, NeedsAnIdFileThatSaysSo) {
    TempDir dir;
    writeFile(dir / "run.th", std::string(100, '\0'));
    EXPECT_EQ(mdas::iflist_type::IsThisFileThisType(dir / "run.th"), 0); // no ID file
    std::string id = IdFile{}.bytes();
    writeFile(dir / "RUN.ID", id.substr(0, 100));
    EXPECT_EQ(mdas::iflist_type::IsThisFileThisType(dir / "run.th"), 0); // 100 bytes
    writeFile(dir / "RUN.ID", id);
    EXPECT_EQ(mdas::iflist_type::IsThisFileThisType(dir / "run.th"), 1);
    EXPECT_EQ(mdas::iflist_type::IsThisFileThisType(dir / "run.th-3"), 1);
    EXPECT_EQ(mdas::iflist_type::IsThisFileThisType(dir / "run.dat"), 0);
    // DATE is as long as TIME, so only the text at byte 80 differs.
    std::string wrong = id;
    wrong.replace(80, 4, "DATE");
    writeFile(dir / "RUN.ID", wrong);
    EXPECT_EQ(mdas::iflist_type::IsThisFileThisType(dir / "run.th"), 0);
}

} // namespace
