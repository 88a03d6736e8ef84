/*
 * Opens, fills and closes text and grid windows and offers them to scripts. The object that holds
 * the settings is separate from the visible window, which Show obtains from a factory installed at
 * run time. The collection creates these objects under keys, and opening a file or showing a grid
 * builds on it in a fixed order: add, show, then fill. The registration code at the end wraps the
 * same methods for the type library and converts script values to the C++ types.
 */
#include "plots/text_windows.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "grid_window_registration.h"
#include "plots/plot_services.h"

namespace plots {

namespace {

// A static inside a function is built on first use, so the factory can be set during start-up
// whatever the order of initialisation.
TextWinWindowFactory& factory() {
    static TextWinWindowFactory f;
    return f;
}

// Without plot services the message is dropped, so callers need no check of their own.
void tell(const std::string& text) {
    if (auto* s = services())
        s->messageBox(text);
}

} // namespace

void setTextWinWindowFactory(TextWinWindowFactory f) {
    factory() = std::move(f);
}

// An exception that leaves a destructor ends the program, so nothing thrown while closing may get
// out.
TextWin::~TextWin() {
    try {
        KillTextWin();
    } catch (...) {
        // Ending: a window that will not close is dropped anyway.
    }
}

// The colour is kept even with no window, so BackColor reports it either way; an existing window
// takes it at once.
void TextWin::setBackColor(int32_t colour) {
    backColor_ = colour;
    if (window_)
        window_->SetBackColor(colour);
}

// The window is made on the first call that finds a factory and is reused while it exists. With a
// factory set, the object must already be owned by a shared_ptr, or shared_from_this throws. The
// result is true even when no window could be made.
bool TextWin::Show() {
    if (!window_ && factory())
        window_ = factory()(shared_from_this());
    Closed = false;
    if (window_)
        window_->show();
    return true;
}

bool TextWin::ShowText(const std::string& text) {
    live().ShowText(text);
    return true;
}

// An omitted argument leaves the optional empty, so the window can tell "not given" from an
// explicit false.
bool TextWin::ShowGrid(const std::string& text, const vb::Variant& transpose) {
    std::optional<bool> turn;
    if (!transpose.isMissing())
        turn = vb::CBool(transpose);
    live().ShowGrid(text, turn);
    return true;
}

// Closed is set before the unload, so code that runs during it already sees the object as closed.
void TextWin::KillTextWin() {
    Closed = true;
    unloadWindow();
}

// No window is made here: the new object just becomes Active, and Show has to follow before text
// can be put in.
std::shared_ptr<TextWin> TextWinsCollection::Add(const vb::Variant& key) {
    auto win = std::make_shared<TextWin>();
    addUnder(win, keyFor(key, "TextWin"));
    Active = win;
    return win;
}

// An empty text stands for an unreadable file and for an empty one alike. Both give null before
// Add is reached, so the collection gains no entry.
std::shared_ptr<TextWin> TextWinsCollection::OpenText(const std::string& filename,
                                                      const vb::Variant& key) {
    const std::string text = ReadTextFile(filename);
    if (text.empty())
        return nullptr;
    auto win = Add(key);
    win->filename = filename;
    // The text and caption need a window, and the user's close needs a key:
    // the file opens shown, under its own key.
    win->Show();
    win->ShowText(text);
    win->setCaption(filename);
    return win;
}

// Binary mode keeps the line ends as they are in the file. An empty string is returned on failure;
// a read that breaks off halfway gives it too, without a message.
std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // Opening a directory as a stream can succeed on some platforms, hence the separate test.
    // These checks must precede the size test: on an error file_size returns the largest possible
    // value, which would be reported as a file that is too large.
    if (!in || error || std::filesystem::is_directory(path, error)) {
        tell("Can't open file: " + path);
        return {};
    }
    // Tested before reading, so a huge file is not loaded first. A file of exactly 65000 bytes
    // still opens.
    if (size > 65000) {
        tell("The file is too large to open.");
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return in.bad() ? std::string() : text.str();
}

// The scroll bar and fixed row and column settings are made before Show, so they are in place when
// the factory is handed the object.
std::shared_ptr<TextWin> ShowGridWindow(TextWinsCollection& windows, const std::string& text,
                                        const std::string& caption, int32_t fixedRows,
                                        int32_t fixedCols) {
    windows.Add();
    auto win = windows.Active;
    win->ScrollBars = 3;
    win->FixedRows = fixedRows;
    win->FixedCols = fixedCols;
    win->Show();
    // Without a window (a run with no main window) the object stands alone.
    if (!win->window())
        return win;
    // Filled while hidden, so the window shows once, already fitted.
    win->setVisible(false);
    win->ShowGrid(text);
    win->setCaption(caption);
    win->setVisible(true);
    return win;
}

namespace {

using automation::Arguments;
using automation::ClassBuilder;
using vb::Variant;
using vb::VarType;

// The empty result shared by the setters and by the methods that give nothing back to the script.
const Variant none;

void registerTextWin(automation::TypeLibrary& library) {
    using T = TextWin;
    ClassBuilder<T> b("TextWin", "A text or grid window.");
    b.creatable();
    b.property(
        "ScrollBars", {}, [](T& o, Arguments&) { return Variant(o.ScrollBars); },
        [](T& o, Arguments& a) {
            o.ScrollBars = vb::CInt(a.assigned());
            return none;
        });
    b.property(
        "FixedRows", {}, [](T& o, Arguments&) { return Variant(o.FixedRows); },
        [](T& o, Arguments& a) {
            o.FixedRows = vb::CLng(a.assigned());
            return none;
        });
    b.property(
        "FixedCols", {}, [](T& o, Arguments&) { return Variant(o.FixedCols); },
        [](T& o, Arguments& a) {
            o.FixedCols = vb::CLng(a.assigned());
            return none;
        });
    b.property("SelectedRow", {}, [](T& o, Arguments&) { return Variant(o.SelectedRow()); });
    b.property("SelectedCol", {}, [](T& o, Arguments&) { return Variant(o.SelectedCol()); });
    b.property(
        "filename", {}, [](T& o, Arguments&) { return Variant(o.filename); },
        [](T& o, Arguments& a) {
            o.filename = vb::CStr(a.assigned());
            return none;
        });
    b.fileName();
    b.property(
        "Text", {}, [](T& o, Arguments&) { return Variant(o.Text()); },
        [](T& o, Arguments& a) {
            o.setText(vb::CStr(a.assigned()));
            return none;
        });
    b.property(
        "BackColor", {}, [](T& o, Arguments&) { return Variant(o.BackColor()); },
        [](T& o, Arguments& a) {
            o.setBackColor(vb::CLng(a.assigned()));
            return none;
        });
    addGridWindowOwnerMembers(b);
    b.method("Show", {}, [](T& o, Arguments&) { return Variant(o.Show()); });
    b.method("ShowText", {{"Text", VarType::String}},
             [](T& o, Arguments& a) { return Variant(o.ShowText(a.asString(0))); });
    // An omitted second argument is passed on as the missing marker, which ShowGrid turns into an
    // empty optional.
    b.method("ShowGrid", {{"Text", VarType::String}, {"invert", VarType::Variant, true}},
             [](T& o, Arguments& a) {
                 return Variant(
                     o.ShowGrid(a.asString(0), a.has(1) ? a[1] : vb::Variant::missing()));
             });
    b.method("KillTextWin", {}, [](T& o, Arguments&) {
        o.KillTextWin();
        return none;
    });
    b.registerIn(library);
}

void registerTextWinsCollection(automation::TypeLibrary& library) {
    using T = TextWinsCollection;
    ClassBuilder<T> b("TextWinsCollection", "The text and grid windows under their keys.");
    // A script gets no object back from Add, unlike a C++ caller.
    b.method("Add", {{"key", VarType::Variant, true}}, [](T& o, Arguments& a) {
        o.Add(a.has(0) ? a[0] : Variant::missing());
        return none;
    });
    b.method("OpenText", {{"filename", VarType::String}, {"key", VarType::Variant, true}},
             [](T& o, Arguments& a) {
                 return objectOrNothing(
                     o.OpenText(a.asString(0), a.has(1) ? a[1] : Variant::missing()));
             });
    b.fileName("filename");
    addGridWindowCollectionMembers<T, TextWin>(b);
    b.defaultMember("Item");
    b.registerIn(library);
}

} // namespace

void registerTextWinClasses(automation::TypeLibrary& library) {
    registerTextWin(library);
    registerTextWinsCollection(library);
}

} // namespace plots
