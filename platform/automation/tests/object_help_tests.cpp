// The object help page made from a type library: every class and member
// with its kind and help string, texts kept as written (markup escaped, line
// breaks and indents kept), and the enums.
#include <gtest/gtest.h>

#include "automation/class_builder.h"
#include "automation/object_help.h"

using namespace automation;
using vb::Variant;

namespace {

class Gauge : public vb::Object {
  public:
    std::string className() const override { return "Gauge"; }
};

// No test here calls a member, so one handler that does nothing serves for each getter, setter and
// method; what matters is which slots it fills.
const auto nothing = [](Gauge&, Arguments&) { return Variant(); };

TypeLibrary gaugeLibrary() {
    TypeLibrary library;
    // The position of a handler decides the access: the getter comes first, the setter second.
    // Level fills both, Reading stops after the getter and Target passes {} for it, which the page
    // has to show as "Property", "Property (read only)" and "Property (write only)". Each help
    // call applies to the member declared just before it.
    ClassBuilder<Gauge>("Gauge", "A Gauge reads <one> channel & shows it.")
        .creatable()
        .property("Level", {}, nothing, nothing)
        .help("Sets/gets the level. Allowable types are\r\n \r\n     lvlLow = 0\r\n ")
        .property("Reading", {{"Channel"}, {"dimension", vb::VarType::Long, true}}, nothing)
        .help("Gets the reading.")
        .property("Target", {}, {}, nothing)
        .method("Run", {}, nothing)
        .defaultMember("Reading")
        .event("Tripped", {{"Level"}})
        .registerIn(library);
    // Registered after Gauge and without members, so that the test can tell name order from
    // registration order and see a class that gets no table.
    ClassBuilder<Gauge>("Dial", "").registerIn(library);
    library.add(EnumInfo{"tzLevels", {{"lvlLow", 0}, {"lvlHigh", 1}}});
    return library;
}

bool contains(const std::string& page, const std::string& part) {
    return page.find(part) != std::string::npos;
}

TEST(ObjectHelp, EveryMemberWithItsKindAndItsTextAsWritten) {
    const std::string page = objectHelpPage(gaugeLibrary());
    EXPECT_TRUE(contains(page, "<title>Tazmero Object Help</title>"));
    EXPECT_TRUE(contains(page, "<p>A Gauge reads &lt;one&gt; channel &amp; shows it.</p>")) << page;
    EXPECT_TRUE(contains(page, "Scripts create it with New Gauge."));
    // Level's text shows the rule for white space: each \r\n becomes <br>, a space that starts a
    // line becomes &nbsp; (five of them before lvlLow), and spaces between words stay as they are.
    const struct {
        const char* member;
        const char* kind;
        const char* help;
    } rows[] = {
        {"Level", "Property",
         "Sets/gets the level. Allowable types are<br>&nbsp;<br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
         "lvlLow = 0<br>&nbsp;"},
        {"Reading(Channel, [dimension])", "Property (read only), default", "Gets the reading."},
        {"Target", "Property (write only)", ""},
        {"Run", "Method", ""},
        {"Tripped(Level)", "Event", ""},
    };
    // Matches the whole table row as one string, so a right kind or help text beside the wrong
    // member does not pass.
    for (const auto& r : rows)
        EXPECT_TRUE(contains(page, std::string("<tr><td><b>") + r.member + "</b></td><td>" +
                                       r.kind + "</td><td>" + r.help + "</td></tr>"))
            << r.member << "\n"
            << page;
    // Classes in name order, each reachable from the index; a class without
    // members has no table.
    EXPECT_LT(page.find("<a name=\"class-dial\">"), page.find("<a name=\"class-gauge\">"));
    EXPECT_TRUE(contains(page, "<a href=\"#class-gauge\">Gauge</a>"));
    // The first and the last table are the same one, so neither Dial nor the enum may open a
    // second.
    EXPECT_EQ(page.find("<table"), page.rfind("<table"));
    EXPECT_TRUE(contains(page, "<b>tzLevels</b>: lvlLow 0, lvlHigh 1"));
}

} // namespace
