/*
 * Describes the control classes to an automation type library, so that script can create them and
 * use their properties, methods and events. Each register function fills a ClassBuilder for one
 * class and finishes with registerIn. The lambdas are the bridge: they convert script arguments to
 * C++ types, call the object and wrap any result in a Variant. The names and parameter lists are
 * the interface scripts are written against, so changing one can break existing scripts.
 * registerControlClasses is the entry point that runs them all.
 */
#include "controls/registration.h"

#include "automation/class_builder.h"
#include "controls/combo_control.h"
#include "controls/grid_control.h"
#include "controls/kelo_matrix.h"
#include "controls/list_control.h"
#include "controls/ordered_list.h"
#include "controls/small_dialogs.h"
#include "vbrt/conversions.h"

namespace controls {

using automation::Arguments;
using automation::ClassBuilder;
using automation::Parameter;
using vb::Variant;
using vb::VarType;

namespace {

// The result of setters and of methods that have nothing to return. Like rowCol below, it is built
// during static initialisation, so registration must not run from another file's static
// initialiser.
const Variant none;

// A field of the C++ object as a read-write property.
template <class T, class B, class V> void field(B& builder, const char* name, V T::*member) {
    // The member pointer is captured by value because both lambdas are kept after this call
    // returns. They work on whichever object they are handed, so one registration serves all
    // instances.
    builder.property(
        name, {}, [member](T& o, Arguments&) { return Variant(o.*member); },
        [member](T& o, Arguments& a) {
            // The member's type picks the conversion at compile time: bool goes through CBool,
            // std::string through CStr and the rest through CLng and a cast. That last branch
            // suits whole numbers and enums; a floating-point member would be stored as a whole
            // number, so it needs a branch of its own.
            if constexpr (std::is_same_v<V, bool>)
                o.*member = vb::CBool(a.assigned());
            else if constexpr (std::is_same_v<V, std::string>)
                o.*member = vb::CStr(a.assigned());
            else
                o.*member = V(vb::CLng(a.assigned()));
            return none;
        });
}

// Binds a member function without arguments or result as a script method. T is deduced from the
// member pointer, so callers name only the builder and the function. A const member function does
// not match this pointer type and needs a lambda instead.
template <class T, class B> void action(B& builder, const char* name, void (T::*member)()) {
    builder.method(name, {}, [member](T& o, Arguments&) {
        (o.*member)();
        return none;
    });
}

// Shared by the cell members of the list, grid and matrix. Their lambdas read argument 0 as the
// row and argument 1 as the column, so the order here must stay as it is.
const std::vector<Parameter> rowCol{{"row", VarType::Long}, {"col", VarType::Long}};

// Script sees one object, but most members are passed on to the ListObject returned by driver();
// only ListString and AllowListFilter belong to the control itself. In the event lists, the
// parameters whose last flag is true, direction and OK, are the ones ScriptListEvents reads back
// after the script has run.
void registerListControl(automation::TypeLibrary& library) {
    using T = ListControl;
    using L = ListObject;
    ClassBuilder<T> b("ListControl", "A report list with typed sorting and pick order.");
    b.creatable()
        .property("Count", {}, [](T& o, Arguments&) { return Variant(o.driver().Count()); })
        .property(
            "TextMatrix", rowCol,
            [](T& o, Arguments& a) {
                return Variant(o.driver().TextMatrix(a.asLong(0), a.asLong(1)));
            },
            [](T& o, Arguments& a) {
                // The indexes are ordinary arguments, while the value on the right of the
                // assignment comes through assigned(). Setting TextMatrix(2, 1) to "x" in script
                // therefore calls setTextMatrix(2, 1, "x").
                o.driver().setTextMatrix(a.asLong(0), a.asLong(1), vb::CStr(a.assigned()));
                return none;
            })
        .property(
            "checked", {{"row", VarType::Long}},
            [](T& o, Arguments& a) { return Variant(o.driver().checked(a.asLong(0))); },
            [](T& o, Arguments& a) {
                o.driver().setChecked(a.asLong(0), vb::CBool(a.assigned()));
                return none;
            })
        .property("NumPicked", {}, [](T& o, Arguments&) { return Variant(o.driver().NumPicked()); })
        .property("PickIndex", {{"index", VarType::Long}},
                  [](T& o, Arguments& a) { return Variant(o.driver().PickIndex(a.asLong(0))); })
        .property("OriginalPickIndex", {{"index", VarType::Long}}, [](T& o, Arguments& a) {
            return Variant(o.driver().OriginalPickIndex(a.asLong(0)));
        });
    // Registers a bool property from a getter and setter pair of ListObject. The inner lambdas
    // copy get and set, since they are kept after this function ends; the reference to b is used
    // only while registering.
    auto flag = [&b](const char* name, bool (L::*get)() const, void (L::*set)(bool)) {
        b.property(
            name, {}, [get](T& o, Arguments&) { return Variant((o.driver().*get)()); },
            [set](T& o, Arguments& a) {
                (o.driver().*set)(vb::CBool(a.assigned()));
                return none;
            });
    };
    flag("Checkboxes", &L::Checkboxes, &L::setCheckboxes);
    flag("Enabled", &L::Enabled, &L::setEnabled);
    flag("Visible", &L::Visible, &L::setVisible);
    b.property(
         "ListString", {}, [](T& o, Arguments&) { return Variant(o.ListString()); },
         [](T& o, Arguments& a) {
             o.setListString(vb::CStr(a.assigned()));
             return none;
         })
        .property(
            "AllowListFilter", {}, [](T& o, Arguments&) { return Variant(o.AllowListFilter()); },
            [](T& o, Arguments& a) {
                o.setAllowListFilter(vb::CBool(a.assigned()));
                return none;
            });
    // action() would call the member on the ListControl, but these functions belong to the
    // ListObject, so this adapter goes through driver() first.
    auto driverAction = [&b](const char* name, void (L::*member)()) {
        b.method(name, {}, [member](T& o, Arguments&) {
            (o.driver().*member)();
            return none;
        });
    };
    driverAction("InitList", &L::InitList);
    driverAction("ClearColumnHeaders", &L::ClearColumnHeaders);
    driverAction("UpdateList", &L::UpdateList);
    driverAction("ResizeColumns", &L::ResizeColumns);
    driverAction("DeSelectList", &L::DeSelectList);
    driverAction("SelectAllItems", &L::SelectAllItems);
    driverAction("DisableList", &L::DisableList);
    driverAction("EnableList", &L::EnableList);
    driverAction("SetFocus", &L::SetFocus);
    driverAction("ListToClipboard", &L::ListToClipboard);
    b.method("AddColumnHeader", {{"key"}, {"etype"}, {"w", VarType::Long}},
             [](T& o, Arguments& a) {
                 // The key and etype parameters are declared without a type and read as strings; w
                 // is declared Long and read as one.
                 o.driver().AddColumnHeader(a.asString(0), a.asString(1), a.asLong(2));
                 return none;
             })
        .method("SelectRow", {{"row", VarType::Long}, {"on_off", VarType::Boolean}},
                [](T& o, Arguments& a) {
                    // Declared and read types have to agree by position: argument 0 is the Long
                    // row, argument 1 the Boolean on_off.
                    o.driver().SelectRow(a.asLong(0), a.asBool(1));
                    return none;
                })
        .method("AddPick", {{"row", VarType::Long}},
                [](T& o, Arguments& a) {
                    o.driver().AddPick(a.asLong(0));
                    return none;
                })
        .method("BeginDrag", {{"x", VarType::Single}, {"y", VarType::Single}},
                [](T& o, Arguments& a) {
                    o.driver().BeginDrag(a.asSingle(0), a.asSingle(1));
                    return none;
                })
        .event("SetSelectedItems", {})
        .event("MoveRow", {{"direction", VarType::Integer, false, true}})
        .event("IncludeRow", {{"row", VarType::Integer}, {"OK", VarType::Boolean, false, true}})
        .event("DeleteAction", {})
        .event("ShowPopup", {})
        .registerIn(library);
}

// Text is also the default member, so script that names only the control where a value is expected
// reaches its text. It is registered as a property first and named as the default by the same
// spelling.
void registerComboControl(automation::TypeLibrary& library) {
    using T = ComboControl;
    ClassBuilder<T> b("ComboControl", "A combo box whose text takes quoted tokens at its caret.");
    b.creatable()
        .property(
            "Text", {}, [](T& o, Arguments&) { return Variant(o.Text()); },
            [](T& o, Arguments& a) {
                o.setText(vb::CStr(a.assigned()));
                return none;
            })
        .method("Clear", {},
                [](T& o, Arguments&) {
                    o.Clear();
                    return none;
                })
        .method("AddItem", {{"s"}},
                [](T& o, Arguments& a) {
                    o.AddItem(a.asString(0));
                    return none;
                })
        .method("InsertText", {{"s"}},
                [](T& o, Arguments& a) {
                    o.InsertText(a.asString(0));
                    return none;
                })
        .defaultMember("Text")
        .event("ShowPopup", {})
        .registerIn(library);
}

// Uses three ways of binding: field() for public data members, action() for calls without
// arguments or result, and lambdas where there are arguments, a result or a conversion. The
// events' parameter order must match the arrays that ScriptGridEvents builds, which are filled by
// position: CellChanged, for one, starts with errmsg and not with the row.
void registerGridControl(automation::TypeLibrary& library) {
    using T = GridControl;
    ClassBuilder<T> b("GridControl", "The editable table of typed cells (Tazmero.GridControl).");
    b.creatable();
    // Script writes straight into these data members, with no setter in between, so an assignment
    // here does not itself repaint the grid or check the value. One that must do either needs a
    // property with a setter, as toprow has.
    field(b, "FixedRows", &T::FixedRows);
    field(b, "FixedCols", &T::FixedCols);
    field(b, "ScrollBars", &T::ScrollBars);
    field(b, "EditAllowed", &T::EditAllowed);
    field(b, "AutoResizing", &T::AutoResizing);
    field(b, "MinimumWidth", &T::MinimumWidth);
    field(b, "GridWidth", &T::GridWidth);
    field(b, "GridHeight", &T::GridHeight);
    field(b, "RowsPerPage", &T::RowsPerPage);
    // These run as they stand when script calls them; an outcome has to be read through another
    // member, since action() returns the empty Variant.
    action(b, "InitGrid", &T::InitGrid);
    action(b, "FillGridSheet", &T::FillGridSheet);
    action(b, "AcceptValues", &T::AcceptValues);
    action(b, "FindRowsPerPage", &T::FindRowsPerPage);
    action(b, "SelectAll", &T::SelectAll);
    action(b, "Restore", &T::Restore);
    action(b, "PrintGrid", &T::PrintGrid);
    b.method("GetGridFromString", {{"s"}, {"invert", VarType::Variant, true}},
             [](T& o, Arguments& a) {
                 // The third value in the parameter's declaration marks invert as optional. has(1)
                 // is tested first, so asBool(1) runs only when script supplied the argument;
                 // leaving it out means false.
                 o.GetGridFromString(a.asString(0), a.has(1) && a.asBool(1));
                 return none;
             })
        .method("GetGridString", {{"ByRows", VarType::Boolean}},
                [](T& o, Arguments& a) { return Variant(o.GetGridString(a.asBool(0))); })
        .property(
            "TextMatrix", rowCol,
            [](T& o, Arguments& a) { return Variant(o.TextMatrix(a.asLong(0), a.asLong(1))); },
            [](T& o, Arguments& a) {
                // Same form as the list's TextMatrix, but the call goes to the grid itself, with
                // no driver in between.
                o.setTextMatrix(a.asLong(0), a.asLong(1), vb::CStr(a.assigned()));
                return none;
            })
        .property("rows", {}, [](T& o, Arguments&) { return Variant(int16_t(o.rows())); })
        .property("cols", {}, [](T& o, Arguments&) { return Variant(int16_t(o.cols())); })
        .property(
            "toprow", {}, [](T& o, Arguments&) { return Variant(int16_t(o.toprow())); },
            [](T& o, Arguments& a) {
                // The getter narrows to int16_t, so script reads an Integer, whose range ends at
                // 32767. The setter accepts a Long. rows, cols, SelectedRow and SelectedCol are
                // narrowed in the same way, while CurrentRow is passed on as it is.
                o.setToprow(vb::CLng(a.assigned()));
                return none;
            })
        .property(
            "ColWidth", {{"col", VarType::Long}},
            [](T& o, Arguments& a) { return Variant(o.ColWidth(a.asLong(0))); },
            [](T& o, Arguments& a) {
                o.setColWidth(a.asLong(0), vb::CLng(a.assigned()));
                return none;
            })
        .property("SelectedRow", {},
                  [](T& o, Arguments&) { return Variant(int16_t(o.SelectedRow())); })
        .property("SelectedCol", {},
                  [](T& o, Arguments&) { return Variant(int16_t(o.SelectedCol())); })
        .property("CurrentRow", {}, [](T& o, Arguments&) { return Variant(o.CurrentRow()); })
        .method("SetRowColor", {{"row", VarType::Integer}, {"colour", VarType::Long}},
                [](T& o, Arguments& a) {
                    // Script sees row as an Integer; reading it with asLong loses nothing, because
                    // a Long holds each Integer value.
                    o.SetRowColor(a.asLong(0), a.asLong(1));
                    return none;
                })
        .method("SetBackColor", {{"colour", VarType::Long}},
                [](T& o, Arguments& a) {
                    o.SetBackColor(a.asLong(0));
                    return none;
                })
        .property(
            "AllowUserResizing", {},
            [](T& o, Arguments&) { return Variant(int16_t(o.AllowUserResizing())); },
            [](T& o, Arguments& a) {
                // The setting is read as an Integer but assigned through CLng, the same pairing as
                // toprow.
                o.setAllowUserResizing(vb::CLng(a.assigned()));
                return none;
            })
        .method("InsertItem", {{"index"}}, [](T&, Arguments&) { return none; })
        .property("Selected", {}, [](T& o, Arguments&) { return Variant(o.Selected()); })
        .method("CopyCells", {}, [](T& o, Arguments&) { return Variant(o.CopyCells()); })
        .method("PasteCells", {}, [](T& o, Arguments&) { return Variant(o.PasteCells()); })
        .event("CellChoices", {{"row", VarType::Integer},
                               {"col", VarType::Integer},
                               {"choices", VarType::String, false, true}})
        .event("CellChanged", {{"errmsg", VarType::String, false, true},
                               {"row", VarType::Integer},
                               {"col", VarType::Integer},
                               {"newvalue", VarType::String}})
        .event("FormResize", {})
        .registerIn(library);
}

void registerKeloMatrix(automation::TypeLibrary& library) {
    using T = keloMatrix;
    // Turns a member that takes a row and a column and returns a string into a method handler, as
    // used for GetGridItem, GetEType, GetDisplayType and ChoiceString. The returned lambda copies
    // f, because the parameter is gone by the time script calls the method. Members with another
    // signature, such as GetDisplayChoice with its third index, need their own lambda.
    auto cellText = [](std::string (T::*f)(int32_t, int32_t)) {
        return [f](T& o, Arguments& a) { return Variant((o.*f)(a.asLong(0), a.asLong(1))); };
    };
    ClassBuilder<T> b("keloMatrix", "A table of Kelo objects' properties for the grid editors.");
    b.creatable();
    field(b, "UseKeyword", &T::UseKeyword);
    b.method("GetGridCollection", {{"obj", VarType::Object}, {"Count", VarType::Long, true}},
             [](T& o, Arguments& a) {
                 // The object argument is requested as a keloCollection, whereas GetGridObject
                 // below asks for a single keloObject. Count is optional and becomes 0 when it is
                 // left out.
                 return Variant(o.GetGridCollection(a.asObject<objects::keloCollection>(0),
                                                    a.has(1) ? a.asLong(1) : 0));
             })
        .method("GetGridObject", {{"obj", VarType::Object}},
                [](T& o, Arguments& a) {
                    return Variant(o.GetGridObject(a.asObject<objects::keloObject>(0)));
                })
        .method("MatrixString", {}, [](T& o, Arguments&) { return Variant(o.MatrixString()); })
        .property(
            "TextMatrix", rowCol,
            [](T& o, Arguments& a) { return Variant(o.TextMatrix(a.asLong(0), a.asLong(1))); },
            [](T& o, Arguments& a) {
                o.setTextMatrix(a.asLong(0), a.asLong(1), vb::CStr(a.assigned()));
                return none;
            })
        .method("SetGridItem", {{"row", VarType::Long}, {"col", VarType::Long}, {"s"}},
                [](T& o, Arguments& a) {
                    // The text is the ordinary third argument here, unlike in TextMatrix above,
                    // where it arrives through assigned().
                    o.SetGridItem(a.asLong(0), a.asLong(1), a.asString(2));
                    return none;
                })
        .method("GetGridItem", rowCol, cellText(&T::GetGridItem))
        .method("ToggleGridBool", rowCol,
                [](T& o, Arguments& a) {
                    o.ToggleGridBool(a.asLong(0), a.asLong(1));
                    return none;
                })
        .method("GetEType", rowCol, cellText(&T::GetEType))
        .method("GetDisplayType", rowCol, cellText(&T::GetDisplayType))
        .method("GetDisplayChoices", rowCol,
                [](T& o, Arguments& a) {
                    return Variant(o.GetDisplayChoices(a.asLong(0), a.asLong(1)));
                })
        .method("GetDisplayChoice",
                {{"row", VarType::Long}, {"col", VarType::Long}, {"Item", VarType::Long}},
                [](T& o, Arguments& a) {
                    // The three indexes are passed in declared order: row, column, then Item.
                    // GetLimit follows the same pattern.
                    return Variant(o.GetDisplayChoice(a.asLong(0), a.asLong(1), a.asLong(2)));
                })
        .method("GetLimit",
                {{"row", VarType::Long}, {"col", VarType::Long}, {"Item", VarType::Long}},
                [](T& o, Arguments& a) {
                    return Variant(o.GetLimit(a.asLong(0), a.asLong(1), a.asLong(2)));
                })
        .method("ChoiceString", {{"row", VarType::Integer}, {"col", VarType::Integer}},
                cellText(&T::ChoiceString));
    // action() takes the builder as an argument and returns nothing, so it cannot be part of the
    // chain above and the chain has to end before it.
    action(b, "SaveWholeGrid", &T::SaveWholeGrid);
    action(b, "Restore", &T::Restore);
    // Comes last, once the members added by the separate statements are in the builder too.
    b.registerIn(library);
}

// Script knows this class as MessageBox, although the C++ type is MessageList. Lines are gathered
// with Add and then shown by Show, whose result goes back to script.
void registerMessageList(automation::TypeLibrary& library) {
    using T = MessageList;
    ClassBuilder<T> b("MessageBox", "Lines collected and shown together in one message box.");
    b.creatable();
    field(b, "title", &T::title);
    b.property(
         "Style", {}, [](T& o, Arguments&) { return o.Style; },
         [](T& o, Arguments& a) {
             // Kept as the Variant script assigned, with no conversion here. Show looks at it
             // later: a string makes it return 0 without a message, and other values go through
             // CLng.
             o.Style = a.assigned();
             return none;
         },
         [](T& o, Arguments& a) {
             // The second writer stores the value just as the first does, so Style ends up the
             // same whichever of them the library calls.
             o.Style = a.assigned();
             return none;
         })
        .method("Add", {{"line"}},
                [](T& o, Arguments& a) {
                    o.Add(a.asString(0));
                    return none;
                })
        .method("Show", {}, [](T& o, Arguments&) { return Variant(o.Show()); })
        .registerIn(library);
}

} // namespace

// The five functions above do not depend on one another, so their order is free as far as they are
// concerned. A new control class has to be added here as well, or the library will not contain it.
void registerControlClasses(automation::TypeLibrary& library) {
    registerListControl(library);
    registerComboControl(library);
    registerGridControl(library);
    registerKeloMatrix(library);
    registerMessageList(library);
    registerOrderedList(library);
}

} // namespace controls
