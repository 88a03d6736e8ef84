/*
 * Describes the plot classes and their enums to the automation type library, so that scripts can
 * reach them by name. Each member is a small lambda that unpacks the arguments, converts between
 * Variant and the C++ type, and forwards to the Plot or PlotsCollection it is given. Two templates
 * build the matching read and write halves of properties, one for values held per axis and one for
 * values of the whole plot. registerPlotClasses runs all the steps on one library and also pulls
 * in the text window and table classes.
 */
#include "plots/registration.h"

#include "automation/class_builder.h"
#include "plots/plots_collection.h"
#include "plots/tables.h"
#include "plots/text_windows.h"

namespace plots {

using automation::Arguments;
using automation::ClassBuilder;
using automation::field;
using automation::objectOrNothing;
using vb::Variant;
using vb::VarType;

namespace {

// A default Variant, handed back by methods and assignments that have no result of their own.
const Variant none;

// Which element of the per-axis lists an axis number names.
enum class Element { Axis, XLimit, YLimit };

// Turns an axis number into the list element that has to exist for it. The X and Y limits have
// their own numbering, which the plot itself works out; other per-axis properties use the axis
// number unchanged.
int64_t elementOf(Plot& o, Element which, int32_t axis) {
    switch (which) {
    case Element::XLimit:
        return o.xElement(axis);
    case Element::YLimit:
        return o.yElement(axis);
    default:
        return axis;
    }
}

// A per-axis property: Get(axis) and Let(axis) = value; an axis no plot can
// have is "Subscript out of range".
template <class Get, class Let>
void axisProperty(ClassBuilder<Plot>& b, const char* name, Get get, Let let,
                  Element which = Element::Axis) {
    // Both halves check the element before they touch the plot, so get and let are not reached
    // with an axis that RequireAxisElement refuses. Only the check uses the translated element;
    // get and let still receive the axis number as the script gave it.
    b.property(
        name, {{"Axis", VarType::Long}},
        [get, which](Plot& o, Arguments& a) {
            o.RequireAxisElement(elementOf(o, which, a.asLong(0)));
            return Variant(get(o, a.asLong(0)));
        },
        [let, which](Plot& o, Arguments& a) {
            o.RequireAxisElement(elementOf(o, which, a.asLong(0)));
            // The assigned value travels apart from the arguments, so index 0 is the axis in both
            // halves.
            let(o, a.asLong(0), a.assigned());
            return none;
        });
}

// The counterpart without arguments: there is no axis to check, and each let converts the Variant
// to the type its member needs.
template <class Get, class Let>
void wholeProperty(ClassBuilder<Plot>& b, const char* name, Get get, Let let) {
    b.property(
        name, {}, [get](Plot& o, Arguments&) { return Variant(get(o)); },
        [let](Plot& o, Arguments& a) {
            let(o, a.assigned());
            return none;
        });
}

void registerPlot(automation::TypeLibrary& library) {
    using T = Plot;
    ClassBuilder<T> b("Plot", "One plot: its plot object, its channels and its window.");
    // Plot is marked creatable, while PlotsCollection further down is not.
    b.creatable();
    wholeProperty(
        b, "AutoscalePlot", [](T& o) { return o.AutoscalePlot; },
        [](T& o, const Variant& v) { o.AutoscalePlot = vb::CBool(v); });
    wholeProperty(
        b, "MaxSubPlots", [](T& o) { return o.MaxSubPlots; },
        [](T& o, const Variant& v) { o.MaxSubPlots = vb::CLng(v); });
    b.method("SetHighlightedRegion", {}, [](T& o, Arguments&) {
        o.SetHighlightedRegion();
        return none;
    });
    // With no function for assignment, the property can only be read. The same holds for Channels,
    // PlotType, NumAxes and CrossHairs.
    b.property("Highlighted", {}, [](T& o, Arguments&) { return Variant(o.Highlighted()); });
    b.method("SetSelectedItems", {}, [](T& o, Arguments&) {
        o.SetSelectedItems();
        return none;
    });
    // The empty braces stand where a plain value assignment would go; the function after them
    // serves the assignment of an object. A value that is no object, or an object of another
    // class, reaches setObj as a null pointer.
    b.property(
        "obj", {}, [](T& o, Arguments&) { return objectOrNothing(o.objRef()); }, {},
        [](T& o, Arguments& a) {
            o.setObj(a.assigned().isObject()
                         ? std::dynamic_pointer_cast<objects::keloObject>(a.assigned().object())
                         : nullptr);
            return none;
        });
    b.property("Channels", {}, [](T& o, Arguments&) { return objectOrNothing(o.Channels()); });
    // One conversion shared by the text properties per axis. The lambdas capture it by value
    // because they are called long after registerPlot has returned.
    auto text = [](const Variant& v) { return vb::CStr(v); };
    axisProperty(
        b, "title", [](T& o, int32_t a) { return o.title(a); },
        [text](T& o, int32_t a, const Variant& v) { o.setTitle(a, text(v)); });
    axisProperty(
        b, "DrawStyle", [](T& o, int32_t a) { return o.DrawStyle(a); },
        [text](T& o, int32_t a, const Variant& v) { o.setDrawStyle(a, text(v)); });
    axisProperty(
        b, "PointSize", [](T& o, int32_t a) { return o.PointSize(a); },
        [](T& o, int32_t a, const Variant& v) { o.setPointSize(a, vb::CLng(v)); });
    axisProperty(
        b, "FaceName", [](T& o, int32_t a) { return o.FaceName(a); },
        [text](T& o, int32_t a, const Variant& v) { o.setFaceName(a, text(v)); });
    axisProperty(
        b, "Font", [](T& o, int32_t a) { return o.Font(a); },
        [text](T& o, int32_t a, const Variant& v) { o.setFont(a, text(v)); });
    wholeProperty(
        b, "DefaultFont", [](T& o) { return o.DefaultFont; },
        [](T& o, const Variant& v) { o.DefaultFont = vb::CStr(v); });
    b.property("PlotType", {}, [](T& o, Arguments&) { return Variant(o.PlotType()); });
    wholeProperty(
        b, "HistogramDisplay", [](T& o) { return o.HistogramDisplay(); },
        [](T& o, const Variant& v) { o.setHistogramDisplay(vb::CStr(v)); });
    wholeProperty(
        b, "HistHAngle", [](T& o) { return o.HistHAngle(); },
        [](T& o, const Variant& v) { o.setHistHAngle(vb::CDbl(v)); });
    wholeProperty(
        b, "HistVAngle", [](T& o) { return o.HistVAngle(); },
        [](T& o, const Variant& v) { o.setHistVAngle(vb::CDbl(v)); });
    wholeProperty(
        b, "HistZMax", [](T& o) { return o.HistZMax(); },
        [](T& o, const Variant& v) { o.setHistZMax(vb::CDbl(v)); });
    wholeProperty(
        b, "XCrossHair", [](T& o) { return o.XCrossHair(); },
        [](T& o, const Variant& v) { o.setXCrossHair(vb::CDbl(v)); });
    wholeProperty(
        b, "XCrossHair2", [](T& o) { return o.XCrossHair2(); },
        [](T& o, const Variant& v) { o.setXCrossHair2(vb::CDbl(v)); });
    wholeProperty(
        b, "CrossHairDateTimeFlag", [](T& o) { return o.CrossHairDateTimeFlag(); },
        [](T& o, const Variant& v) { o.setCrossHairDateTimeFlag(vb::CBool(v)); });
    wholeProperty(
        b, "TitleChanOnlyFlag", [](T& o) { return o.TitleChanOnlyFlag(); },
        [](T& o, const Variant& v) { o.setTitleChanOnlyFlag(vb::CBool(v)); });
    // The four limit properties name XLimit or YLimit so that the check looks at the element which
    // holds the limit, not at the axis number itself.
    axisProperty(
        b, "XLower", [](T& o, int32_t a) { return o.XLower(a); },
        [](T& o, int32_t a, const Variant& v) { o.setXLower(a, vb::CDbl(v)); }, Element::XLimit);
    axisProperty(
        b, "XUpper", [](T& o, int32_t a) { return o.XUpper(a); },
        [](T& o, int32_t a, const Variant& v) { o.setXUpper(a, vb::CDbl(v)); }, Element::XLimit);
    axisProperty(
        b, "YLower", [](T& o, int32_t a) { return o.YLower(a); },
        [](T& o, int32_t a, const Variant& v) { o.setYLower(a, vb::CDbl(v)); }, Element::YLimit);
    axisProperty(
        b, "YUpper", [](T& o, int32_t a) { return o.YUpper(a); },
        [](T& o, int32_t a, const Variant& v) { o.setYUpper(a, vb::CDbl(v)); }, Element::YLimit);
    // The four edges of the highlighted region are plain members, reached through member pointers.
    // Assigning one only stores the number; SetHighlightedRegion is the separate step that acts on
    // them, so a script sets all four edges first and calls it afterwards.
    for (auto [name, field] : {std::pair{"HLXLower", &T::HLXLower},
                               {"HLXUpper", &T::HLXUpper},
                               {"HLYLower", &T::HLYLower},
                               {"HLYUpper", &T::HLYUpper}})
        wholeProperty(
            b, name, [field = field](T& o) { return o.*field; },
            [field = field](T& o, const Variant& v) { o.*field = vb::CDbl(v); });
    b.property("NumAxes", {}, [](T& o, Arguments&) { return Variant(o.NumAxes()); });
    axisProperty(
        b, "AxisLabel", [](T& o, int32_t a) { return o.AxisLabel(a); },
        [text](T& o, int32_t a, const Variant& v) { o.setAxisLabel(a, text(v)); });
    axisProperty(
        b, "Autoscale", [](T& o, int32_t a) { return o.Autoscale(a); },
        [text](T& o, int32_t a, const Variant& v) { o.setAutoscale(a, text(v)); });
    axisProperty(
        b, "AutoNumDP", [](T& o, int32_t a) { return o.AutoNumDP(a); },
        [](T& o, int32_t a, const Variant& v) { o.setAutoNumDP(a, vb::CBool(v)); });
    axisProperty(
        b, "NumDivs", [](T& o, int32_t a) { return o.NumDivs(a); },
        [](T& o, int32_t a, const Variant& v) { o.setNumDivs(a, int16_t(vb::CLng(v))); });
    axisProperty(
        b, "NumDP", [](T& o, int32_t a) { return o.NumDP(a); },
        [](T& o, int32_t a, const Variant& v) { o.setNumDP(a, int16_t(vb::CLng(v))); });
    axisProperty(
        b, "AutoNumDivs", [](T& o, int32_t a) { return o.AutoNumDivs(a); },
        [](T& o, int32_t a, const Variant& v) { o.setAutoNumDivs(a, vb::CBool(v)); });
    b.property("CrossHairs", {}, [](T& o, Arguments&) { return Variant(o.CrossHairs()); });
    // These two are read per axis but cannot be assigned, so they do not fit axisProperty, which
    // wants a let, and carry the axis check themselves. The X cross hairs above belong to the
    // whole plot and can be written. The copy read = read is needed because older C++ standards do
    // not let a structured binding be captured by its plain name.
    for (auto [name, read] :
         {std::pair{"YCrossHair", &T::YCrossHair}, {"YCrossHair2", &T::YCrossHair2}})
        b.property(name, {{"Axis", VarType::Long}}, [read = read](T& o, Arguments& a) {
            o.RequireAxisElement(a.asLong(0));
            return Variant((o.*read)(a.asLong(0)));
        });
    axisProperty(
        b, "Transformation", [](T& o, int32_t a) { return o.Transformation(a); },
        [](T& o, int32_t a, const Variant& v) { o.setTransformation(a, vb::CLng(v)); });
    wholeProperty(
        b, "Version", [](T& o) { return o.Version(); },
        [](T& o, const Variant& v) { o.setVersion(vb::CStr(v)); });
    wholeProperty(
        b, "Left", [](T& o) { return o.Left(); },
        [](T& o, const Variant& v) { o.setLeft(vb::CLng(v)); });
    wholeProperty(
        b, "Width", [](T& o) { return o.Width(); },
        [](T& o, const Variant& v) { o.setWidth(vb::CLng(v)); });
    wholeProperty(
        b, "Top", [](T& o) { return o.Top(); },
        [](T& o, const Variant& v) { o.setTop(vb::CLng(v)); });
    wholeProperty(
        b, "Height", [](T& o) { return o.Height(); },
        [](T& o, const Variant& v) { o.setHeight(vb::CLng(v)); });
    wholeProperty(
        b, "Visible", [](T& o) { return o.Visible(); },
        [](T& o, const Variant& v) { o.setVisible(vb::CBool(v)); });
    b.method("SetFocus", {}, [](T& o, Arguments&) {
        o.SetFocus();
        return none;
    });
    // The third entry of the parameter marks it as optional. When Position is left out, 0 is
    // passed, which in Visual Basic means the front.
    b.method("ZOrder", {{"Position", VarType::Integer, true}}, [](T& o, Arguments& a) {
        o.ZOrder(a.has(0) ? a.asInteger(0) : int16_t(0));
        return none;
    });
    // The caption starts out equal to the key, set by addUnder; changing it here does not rename
    // the plot in the collection.
    wholeProperty(
        b, "Caption", [](T& o) { return o.Caption; },
        [](T& o, const Variant& v) { o.Caption = vb::CStr(v); });
    wholeProperty(
        b, "Loaded", [](T& o) { return o.Loaded; },
        [](T& o, const Variant& v) { o.Loaded = vb::CBool(v); });
    wholeProperty(
        b, "AlreadyPlotting", [](T& o) { return o.AlreadyPlotting; },
        [](T& o, const Variant& v) { o.AlreadyPlotting = vb::CBool(v); });
    // closeQueuedPlot follows this key to find the plot that receives the highlight. An empty text
    // marks the top of a zoom chain.
    wholeProperty(
        b, "ParentKey", [](T& o) { return o.ParentKey; },
        [](T& o, const Variant& v) { o.ParentKey = vb::CStr(v); });
    b.method("Show", {}, [](T& o, Arguments&) { return Variant(o.Show()); });
    b.method("Refresh", {}, [](T& o, Arguments&) {
        o.Refresh();
        return none;
    });
    // The handle crosses to scripts as a Long. Assigning it only calls setHandle; taking ownership
    // of the plot object is a separate step, which PlotsCollection::Load carries out with
    // adoptOwned.
    wholeProperty(
        b, "Handle", [](T& o) { return o.Handle(); },
        [](T& o, const Variant& v) { o.setHandle(vb::CLng(v)); });
    b.method("Delete", {}, [](T& o, Arguments&) {
        o.Delete();
        return none;
    });
    b.method("Load", {{"s", VarType::String}},
             [](T& o, Arguments& a) { return Variant(o.Load(a.asString(0))); });
    // Only the parameter is named, not the method, so this call has to stay directly behind the
    // method it belongs to.
    b.fileName("s");
    b.method("Save", {{"filename", VarType::String}}, [](T& o, Arguments& a) {
        o.Save(a.asString(0));
        return none;
    });
    b.fileName("filename");
    b.method("Clear", {{"prop", VarType::String}}, [](T& o, Arguments& a) {
        o.Clear(a.asString(0));
        return none;
    });
    b.method("PrintPlot", {}, [](T& o, Arguments&) {
        o.PrintPlot();
        return none;
    });
    // The parameters shared by the four picture exports. The clipboard methods use the list as it
    // is, and the file methods use a copy with the file name in front.
    const std::vector<automation::Parameter> sized{
        {"Width", VarType::Double}, {"Height", VarType::Double}, {"ScaleMode", VarType::String}};
    auto withFile = sized;
    withFile.insert(withFile.begin(), {"filename", VarType::String});
    b.method("MetaFileToClipboard", sized, [](T& o, Arguments& a) {
        o.MetaFileToClipboard(a.asDouble(0), a.asDouble(1), a.asString(2));
        return none;
    });
    // The leading file name moves the others up by one: Width is argument 1 here but argument 0 in
    // MetaFileToClipboard. Bitmap and BitmapToClipboard differ in the same way.
    b.method("Metafile", withFile, [](T& o, Arguments& a) {
        return Variant(o.Metafile(a.asString(0), a.asDouble(1), a.asDouble(2), a.asString(3)));
    });
    b.fileName("filename");
    b.method("BitmapToClipboard", sized, [](T& o, Arguments& a) {
        o.BitmapToClipboard(a.asDouble(0), a.asDouble(1), a.asString(2));
        return none;
    });
    b.method("Bitmap", withFile, [](T& o, Arguments& a) {
        return Variant(o.Bitmap(a.asString(0), a.asDouble(1), a.asDouble(2), a.asString(3)));
    });
    b.fileName("filename");
    b.registerIn(library);
}

void registerCollection(automation::TypeLibrary& library) {
    using T = PlotsCollection;
    ClassBuilder<T> b("PlotsCollection", "The open plots under their keys.");
    // Works like obj above: only a Plot object is kept, and anything else clears the active plot.
    // Reading it with no active plot goes through objectOrNothing, as do the other members that
    // may have no object to return.
    b.property(
        "Active", {}, [](T& o, Arguments&) { return objectOrNothing(o.Active); }, {},
        [](T& o, Arguments& a) {
            o.Active = a.assigned().isObject()
                           ? std::dynamic_pointer_cast<Plot>(a.assigned().object())
                           : nullptr;
            return none;
        });
    // A type number without a type word, or a plot object that cannot be created, gives the script
    // no object instead of an error.
    b.method("Add", {{"PltType", VarType::Long}},
             [](T& o, Arguments& a) { return objectOrNothing(o.Add(a.asLong(0))); });
    // The source decides the route: a text is taken as a file name, a Long as the handle of an
    // existing plot object, and other types raise a type mismatch. A key that is left out is
    // passed on as missing, which makes keyFor invent one such as "Plot1".
    b.method("Load", {{"source", VarType::Variant}, {"key", VarType::Variant, true}},
             [](T& o, Arguments& a) {
                 return objectOrNothing(o.Load(a[0], a.has(1) ? a[1] : vb::Variant::missing()));
             });
    b.fileName("source");
    b.method("Clear", {}, [](T& o, Arguments&) {
        o.Clear();
        return none;
    });
    b.property("Count", {}, [](T& o, Arguments&) { return Variant(o.Count()); });
    // An unknown key gives no object here, while Remove raises an error for it, so a script can
    // use Item to test whether a plot is present.
    b.method("Item", {{"IndexKey", VarType::Variant}},
             [](T& o, Arguments& a) { return objectOrNothing(o.Item(a[0])); });
    b.method("Remove", {{"IndexKey", VarType::Variant}}, [](T& o, Arguments& a) {
        o.Remove(a[0]);
        return none;
    });
    // As the default member, Item may be left out in a script: plots("Plot1") means
    // plots.Item("Plot1").
    b.defaultMember("Item");
    b.enumerateMembers();
    b.registerIn(library);
}

// The values are taken from the C++ constants themselves, so the numbers a script passes to Add
// are the ones typeWord is given.
void registerPlotEnums(automation::TypeLibrary& library) {
    using automation::EnumInfo;
    library.add(EnumInfo{"tzPlotTypes",
                         {{"plotOverPlot", plotOverPlot},
                          {"plotMultiPlot", plotMultiPlot},
                          {"plotXYPlot", plotXYPlot},
                          {"plotHistogram", plotHistogram},
                          {"plotXYXYOver", plotXYXYOver},
                          {"plotXYXYMulti", plotXYXYMulti}}});
    library.add(
        EnumInfo{"tzTransformationType", {{"axisLinear", axisLinear}, {"axisLog10", axisLog10}}});
}

} // namespace

// The one entry point for this group of classes. A new class or enum has to be reached from here,
// or scripts will not find it.
void registerPlotClasses(automation::TypeLibrary& library) {
    registerPlotEnums(library);
    registerPlot(library);
    registerCollection(library);
    registerTextWinClasses(library);
    registerTableClasses(library);
}

} // namespace plots
