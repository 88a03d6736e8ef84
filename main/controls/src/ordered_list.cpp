/*
 * Wraps the frmOrderedList dialog in an object that can be driven through the automation type
 * library. Callers set the caption, bounds and mode, add candidates and choices, run GetNewList,
 * and then read the result through NumChoices and GetChoice. The dialog is created once and kept
 * for the object's lifetime, and most calls go straight to it. registerOrderedList publishes these
 * members by name, converting between Variant arguments and C++ types.
 */
#include "controls/ordered_list.h"

#include "automation/class_builder.h"
#include "controls/control_host.h"
#include "vbrt/conversions.h"

namespace controls {

OrderedList::OrderedList() : dialog_(std::make_unique<frmOrderedList>()) {
    // Loading centres the dialog and starts it with no bounds and no answer.
    try {
        CenterForm(*dialog_);
    } catch (...) {
        // No program around it: the dialog stays where Qt puts it.
    }
    dialog_->OKSelected = false;
    dialog_->MinimumChoices = 0;
    dialog_->MaximumChoices = 0;
    dialog_->ResetOrderedList();
    dialog_->frmHelpTopic.clear();
}

// Defaulted here, where frmOrderedList is a complete type, as unique_ptr needs when it deletes the
// dialog.
OrderedList::~OrderedList() = default;

std::string OrderedList::Caption() const {
    return dialog_->windowTitle().toStdString();
}

void OrderedList::setCaption(const std::string& caption) {
    dialog_->setWindowTitle(QString::fromStdString(caption));
}

// The mode is copied into the dialog before StartOrderedList, so it is in place when the run is
// set up. OKSelected is read only after ShowModal returns, and the result tells whether the user
// accepted.
bool OrderedList::GetNewList() {
    dialog_->Mode = mode_;
    dialog_->StartOrderedList();
    dialog_->ShowModal();
    return dialog_->OKSelected;
}

void OrderedList::AddCandidate(const std::string& item, const std::string& qualifier) {
    dialog_->AddCandidate(item, qualifier);
}

void OrderedList::AddChoice(const std::string& item) {
    dialog_->AddChoice(item);
}

void registerOrderedList(automation::TypeLibrary& library) {
    using automation::Arguments;
    using T = OrderedList;
    using vb::Variant;
    using vb::VarType;
    // The empty result returned by setters and by methods without a value. The handlers capture it
    // by copy because they outlive this function.
    const Variant none;
    library.add(
        automation::EnumInfo{"tzOrderedListModes", {{"olMove", olMove}, {"olCopy", olCopy}}});
    automation::ClassBuilder<T> b("OrderedList",
                                  "The ordered-choice dialog: candidates in, chosen items out.");
    b.creatable();
    // Registered with a getter alone, since the number of choices follows from the list itself.
    b.property("NumChoices", {}, [](T& o, Arguments&) { return Variant(o.NumChoices()); });
    b.property(
        "Caption", {}, [](T& o, Arguments&) { return Variant(o.Caption()); },
        [none](T& o, Arguments& a) {
            o.setCaption(vb::CStr(a.assigned()));
            return none;
        });
    b.property(
        "HelpTopic", {}, [](T& o, Arguments&) { return Variant(o.HelpTopic()); },
        [none](T& o, Arguments& a) {
            o.setHelpTopic(vb::CStr(a.assigned()));
            return none;
        });
    // Registers one integer property from a getter and setter pair. The builder is captured by
    // reference because the helper runs only within this function, while the stored handlers copy
    // the member pointers, which would otherwise dangle once the helper returns.
    auto count = [&b, none](const char* name, int32_t (T::*get)() const, void (T::*set)(int32_t)) {
        b.property(
            name, {}, [get](T& o, Arguments&) { return Variant((o.*get)()); },
            [set, none](T& o, Arguments& a) {
                (o.*set)(vb::CLng(a.assigned()));
                return none;
            });
    };
    count("MinimumChoices", &T::MinimumChoices, &T::setMinimumChoices);
    count("MaximumChoices", &T::MaximumChoices, &T::setMaximumChoices);
    count("Mode", &T::Mode, &T::setMode);
    b.method("GetNewList", {}, [](T& o, Arguments&) { return Variant(o.GetNewList()); });
    b.method("AddCandidate", {{"Item"}, {"qualifier", VarType::Variant, true}},
             [none](T& o, Arguments& a) {
                 // A missing qualifier is the empty group.
                 o.AddCandidate(a.asString(0), a.has(1) ? vb::CStr(a[1]) : std::string());
                 return none;
             });
    b.method("AddChoice", {{"Item"}}, [none](T& o, Arguments& a) {
        o.AddChoice(a.asString(0));
        return none;
    });
    b.method("GetChoice", {{"Index", VarType::Long}},
             [](T& o, Arguments& a) { return Variant(o.GetChoice(a.asLong(0))); });
    // Comes last, so that the class enters the library with all its members already described.
    b.registerIn(library);
}

} // namespace controls
