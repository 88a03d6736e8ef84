/*
 * Turns the type library into one HTML string, appended in page order: links to the classes, a
 * section per class with a table of its members and events, then the enums. Displayed names and
 * help strings go through helpHtml, while the tags around them are written raw, so a helper's
 * caller must know which arguments are already HTML.
 */
#include "automation/object_help.h"

#include <string_view>

namespace automation {

namespace {

// Help strings keep their line breaks and the blanks that indent a line.
std::string helpHtml(std::string_view text) {
    std::string out;
    bool lineStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // In a CR LF pair the line feed alone makes the break; a lone CR goes on as an ordinary
        // character.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (c == '\n') {
            out += "<br>";
            lineStart = true;
            continue;
        }
        // Browsers collapse runs of blanks, so a blank at a line start or after another blank
        // becomes a non-breaking one. lineStart stays true through the whole indentation. Of two
        // blanks between words the first stays plain, so the line can still wrap there.
        if (c == ' ' && (lineStart || (i > 0 && text[i - 1] == ' '))) {
            out += "&nbsp;";
            continue;
        }
        lineStart = false;
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Returns escaped HTML with optional parameters in brackets: Collection's Add gives Add(Item,
// [Key], [Before], [After]). Without parameters there are no parentheses.
std::string signature(const std::string& name, const std::vector<Parameter>& parameters) {
    std::string out = helpHtml(name);
    if (parameters.empty())
        return out;
    out += "(";
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (i)
            out += ", ";
        const Parameter& p = parameters[i];
        out += p.optional ? "[" + helpHtml(p.name) + "]" : helpHtml(p.name);
    }
    return out + ")";
}

// Links and their targets both get their names here; with the same prefix they match, and
// Collection becomes class-collection in both.
std::string anchor(std::string_view prefix, const std::string& name) {
    return std::string(prefix) + foldCase(name);
}

// Expects member and kind as finished HTML and escapes help alone. Escaping a signature a second
// time would show its entities as text.
void row(std::string& page, const std::string& member, const std::string& kind,
         const std::string& help) {
    page += "<tr><td><b>" + member + "</b></td><td>" + kind + "</td><td>" + helpHtml(help) +
            "</td></tr>\n";
}

} // namespace

std::string memberKind(const Member& member) {
    if (!member.isProperty())
        return "Method";
    const bool reads = bool(member.get);
    // Either a let or a set makes the property writable, as a call of one kind falls back to the
    // other's handler.
    const bool writes = bool(member.let) || bool(member.set);
    if (reads && writes)
        return "Property";
    return reads ? "Property (read only)" : "Property (write only)";
}

std::string objectHelpPage(const TypeLibrary& library) {
    std::string page = "<html><head><title>" + std::string(objectHelpTitle) +
                       "</title></head><body>\n<h1>" + objectHelpTitle + "</h1>\n";
    page += "<p>The classes scripts reach, with their members, and the enumerations whose "
            "names scripts write as constants. <a href=\"index.htm\">Scripts</a></p>\n";
    const std::vector<std::string> classes = library.classNames();
    const std::vector<std::string> enums = library.enumNames();
    page += "<h2>Classes</h2>\n<p>";
    for (std::size_t i = 0; i < classes.size(); ++i)
        page += std::string(i ? " | " : "") + "<a href=\"#" + anchor("class-", classes[i]) + "\">" +
                helpHtml(classes[i]) + "</a>";
    page += "</p>\n";
    if (!enums.empty())
        page += "<p><a href=\"#enumerations\">Enumerations</a></p>\n";

    for (const std::string& name : classes) {
        // The name comes from this same library, whose maps are keyed by the folded name, so the
        // look-up finds it and the pointer is not null.
        const ClassInfo& info = *library.findClass(name);
        page += "<h2><a name=\"" + anchor("class-", name) + "\"></a>" + helpHtml(name) + "</h2>\n";
        if (!info.description.empty())
            page += "<p>" + helpHtml(info.description) + "</p>\n";
        // An empty create function marks a class that scripts cannot make with New.
        if (info.create)
            page += "<p><i>Scripts create it with New " + helpHtml(name) + ".</i></p>\n";
        // A class with neither members nor events gets its heading and description but no empty
        // table.
        if (info.members.empty() && info.events.empty())
            continue;
        page += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n"
                "<tr><th align=\"left\">Member</th><th align=\"left\">Kind</th>"
                "<th align=\"left\">Description</th></tr>\n";
        for (const Member& m : info.members) {
            std::string kind = memberKind(m);
            if (!info.defaultMember.empty() && sameName(info.defaultMember, m.name))
                kind += ", default";
            row(page, signature(m.name, m.parameters), kind, m.help);
        }
        for (const EventInfo& e : info.events)
            row(page, signature(e.name, e.parameters), "Event", "");
        page += "</table>\n";
    }

    if (!enums.empty()) {
        page += "<h2><a name=\"enumerations\"></a>Enumerations</h2>\n";
        for (const std::string& name : enums) {
            const EnumInfo& info = *library.findEnum(name);
            page += "<p><b>" + helpHtml(name) + "</b>: ";
            for (std::size_t i = 0; i < info.values.size(); ++i)
                page += std::string(i ? ", " : "") + helpHtml(info.values[i].first) + " " +
                        std::to_string(info.values[i].second);
            page += "</p>\n";
        }
    }
    return page + "</body></html>\n";
}

} // namespace automation
