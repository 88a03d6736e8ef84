// The live monitors' automation classes: RTPlot and RTPlotsCollection
// (Application.RTPlots), and the buffer classes scripts may make themselves.
#include "automation/class_builder.h"
#include "monitors/live/rt_fft.h"
#include "monitors/live/rt_plot.h"
#include "monitors/live/rt_ring_buffer.h"
#include "vbrt/array.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace monitors {

namespace {

using automation::Arguments;
using automation::ClassBuilder;
using automation::Parameter;
using vb::Variant;
using vb::VarType;

// Handlers with nothing to give back return this. Property setters do so too, because getters and
// setters have the same signature and both must return a Variant.
const Variant none;

// A null pointer becomes a Variant that still holds an object reference, only an empty one.
// CurPlot with no current monitor therefore hands the script an object value and not the plain
// empty one of none.
Variant object(const std::shared_ptr<RTPlot>& p) {
    return p ? Variant(vb::ObjectRef(p)) : Variant(vb::ObjectRef());
}

// Elements 0..size-1 of an array argument.
std::vector<double> elements(const Variant& v, int32_t size) {
    // Checked before any element is read, so an argument that is no array fails even when size is
    // 0.
    if (!v.isArray())
        vb::raise(vb::errTypeMismatch);
    // The clamp comes before the cast: a size of -1 turned straight into size_t would ask for an
    // enormous vector. With it, a negative size gives an empty vector and the loop below does not
    // run.
    std::vector<double> out(std::size_t(std::max(size, int32_t(0))));
    for (int32_t i = 0; i < size; ++i)
        out[std::size_t(i)] = vb::CDbl(v.array().get(i));
    return out;
}

// Copies count values into a new script array with bounds 0 to count - 1, so 512 values give
// 0..511. The script owns the copy, and the caller's local buffer may go out of scope afterwards.
Variant doubles(const double* values, int32_t count) {
    auto array = vb::Array::vector(VarType::Double, 0, count - 1);
    for (int32_t i = 0; i < count; ++i)
        array.set(i, Variant(values[i]));
    return Variant(std::move(array));
}

// Binds a property straight to a data member, for members where storing the value is all an
// assignment has to do. A member with rules of its own needs its own handlers, as ChansPerTab has.
template <class T> void plainProperty(ClassBuilder<T>& b, const char* name, auto member) {
    // The member pointer is captured by value because the handlers are called long after this
    // function has returned. The object itself arrives with each call.
    b.property(
        name, {}, [member](T& o, Arguments&) { return Variant(o.*member); },
        [member](T& o, Arguments& a) {
            using V = std::remove_reference_t<decltype(std::declval<T&>().*member)>;
            // The choice has to be made at compile time: the branches not taken are discarded, and
            // a string result assigned to a bool or a number would not compile. Types other than
            // string and bool take the result of CDbl by C++ conversion, which cuts off the
            // fraction for an integer member.
            if constexpr (std::is_same_v<V, std::string>)
                o.*member = vb::CStr(a.assigned());
            else if constexpr (std::is_same_v<V, bool>)
                o.*member = vb::CBool(a.assigned());
            else
                o.*member = vb::CDbl(a.assigned());
            return none;
        });
}

// Reading and writing take different paths here. A read calls the getter, which asks a visible
// window first, while a write goes to the stored field alone and does not move the window. The
// parameters name RTPlot instead of being deduced, so a pointer to a member inherited from a base
// class converts to the type needed.
template <class T>
void geometryProperty(ClassBuilder<T>& b, const char* name, int32_t (RTPlot::*get)(),
                      int32_t RTPlot::*stored) {
    b.property(
        name, {}, [get](T& o, Arguments&) { return Variant((o.*get)()); },
        [stored](T& o, Arguments& a) {
            o.*stored = vb::CLng(a.assigned());
            return none;
        });
}

void registerPlot(automation::TypeLibrary& library) {
    using T = RTPlot;
    ClassBuilder<T> b("RTPlot", "One live monitor of the test network.");
    plainProperty(b, "PlotMode", &T::PlotMode);
    plainProperty(b, "ShowMaxMin", &T::ShowMaxMin);
    plainProperty(b, "LogScale", &T::LogScale);
    plainProperty(b, "TraceVisible", &T::TraceVisible);
    plainProperty(b, "WidthInSeconds", &T::WidthInSeconds);
    // This property and the two table sizes below write through the setters, so the replacement of
    // values of 0 or less also holds for scripts: after ChansPerTab = 0 a read gives 1. CInt
    // matches the int16_t the setters take.
    b.property(
        "ChansPerTab", {}, [](T& o, Arguments&) { return Variant(o.ChansPerTab); },
        [](T& o, Arguments& a) {
            o.setChansPerTab(vb::CInt(a.assigned()));
            return none;
        });
    b.property(
        "TableRows", {}, [](T& o, Arguments&) { return Variant(o.TableRows); },
        [](T& o, Arguments& a) {
            o.setTableRows(vb::CInt(a.assigned()));
            return none;
        });
    b.property(
        "TableCols", {}, [](T& o, Arguments&) { return Variant(o.TableCols); },
        [](T& o, Arguments& a) {
            o.setTableCols(vb::CInt(a.assigned()));
            return none;
        });
    plainProperty(b, "Caption", &T::Caption);
    geometryProperty(b, "Left", &T::left, &T::Left);
    geometryProperty(b, "Top", &T::top, &T::Top);
    geometryProperty(b, "Width", &T::width, &T::Width);
    geometryProperty(b, "Height", &T::height, &T::Height);
    plainProperty(b, "checked", &T::checked);
    // The monitor window draws when data arrive and has no timer: the
    // property stays in the interface and fails as the window it names.
    auto interval = [](T& o, Arguments&) -> Variant {
        // With no window this is error 91, object variable not set, as when a member is called on
        // Nothing; with one, the member is reported as missing. The cast gives both arms of the
        // conditional one type.
        vb::raise(o.Window() ? int32_t(vb::errNoSuchMember) : 91);
    };
    // One handler serves as getter and setter, so reading and assigning fail alike.
    b.property("Interval", {}, interval, interval);
    // The script gets the monitor's own channel collection, not a copy of its items, so changes
    // made through it are changes to the monitor. There is no setter: the collection cannot be
    // exchanged for another.
    b.property("RTChans", {}, [](T& o, Arguments&) { return Variant(vb::ObjectRef(o.RTChans)); });
    // Window housekeeping such as CloseWindow, BringToFront and LoadControls is not offered to
    // scripts; it stays with the C++ callers.
    b.method("Show", {},
             [](T& o, Arguments&) {
                 o.Show();
                 return none;
             })
        .method("Hide", {},
                [](T& o, Arguments&) {
                    o.Hide();
                    return none;
                })
        .method("Visible", {}, [](T& o, Arguments&) { return Variant(o.Visible()); })
        .method("Reset", {},
                [](T& o, Arguments&) {
                    o.Reset();
                    return none;
                })
        .method("ShowNewData", {{"nodenum", VarType::Integer}},
                [](T& o, Arguments& a) {
                    o.ShowNewData(a.asInteger(0));
                    return none;
                })
        .registerIn(library);
}

void registerPlots(automation::TypeLibrary& library) {
    using T = RTPlotsCollection;
    // Not marked creatable, unlike the buffer classes below, so this class declares no way for a
    // script to make a collection of its own.
    ClassBuilder<T> b("RTPlotsCollection", "The live monitors of the loaded test.");
    // Uses AddPlot and not the Add of LiveMonitors: AddPlot returns a shared pointer, which lets
    // the script's reference keep the monitor alive, whereas Add returns a bare one.
    b.method("Add", {{"PltType", VarType::String}},
             [](T& o, Arguments& a) { return object(o.AddPlot(a.asString(0))); })
        .method("Remove", {{"IndexKey"}},
                [](T& o, Arguments& a) {
                    // IndexKey is declared without a type and passed on as it came, so telling an
                    // index from a key is left to RemovePlot, and to Plot in Item below.
                    o.RemovePlot(a[0]);
                    return none;
                })
        .method("Clear", {},
                [](T& o, Arguments&) {
                    o.Clear();
                    return none;
                })
        .property("Count", {}, [](T& o, Arguments&) { return Variant(o.Count()); })
        .method("Item", {{"IndexKey"}}, [](T& o, Arguments& a) { return object(o.Plot(a[0])); })
        .method("Move", {{"Index", VarType::Long}, {"direction", VarType::Long}},
                [](T& o, Arguments& a) {
                    o.Move(a.asLong(0), a.asLong(1));
                    return none;
                })
        .property("CurPlot", {}, [](T& o, Arguments&) { return object(o.CurPlot()); })
        .enumerateMembers()
        .defaultMember("Item")
        .registerIn(library);
}

void registerRingBuffers(automation::TypeLibrary& library) {
    {
        using T = RTRingBuffer;
        ClassBuilder<T> b("RTRingBuffer", "A first-in first-out ring of (time, value) pairs.");
        b.creatable()
            .property("StartTime", {}, [](T& o, Arguments&) { return Variant(o.StartTime()); })
            .property("EndTime", {}, [](T& o, Arguments&) { return Variant(o.EndTime()); })
            .property("StartIdx", {}, [](T& o, Arguments&) { return Variant(o.StartIdx()); })
            .property("EndIdx", {}, [](T& o, Arguments&) { return Variant(o.EndIdx()); })
            .method("AddData",
                    {{"time", VarType::Variant}, {"x", VarType::Variant}, {"size", VarType::Long}},
                    [](T& o, Arguments& a) {
                        const int32_t size = a.asLong(2);
                        // Both arrays are converted in full before the ring is touched. An element
                        // that cannot become a number therefore fails the call with nothing
                        // appended.
                        std::vector<double> t = elements(a[0], size), x = elements(a[1], size);
                        return Variant(o.AddData(t.data(), x.data(), size));
                    })
            .method("GetData",
                    {Parameter{"time", VarType::Double, false, true},
                     Parameter{"x", VarType::Double, false, true}},
                    [](T& o, Arguments& a) {
                        double time = a.asDouble(0), x = 0;
                        // On failure neither argument is written, so the script keeps the time it
                        // asked for.
                        if (!o.GetData(time, x))
                            return Variant(false);
                        // The time written back is that of the pair found, not the one asked for:
                        // with unread pairs at 1.5 and 2.5, asking for 2.0 returns 2.5, and both
                        // pairs are consumed.
                        a[0] = Variant(time), a[1] = Variant(x);
                        return Variant(true);
                    })
            .registerIn(library);
    }
    using T = RTRingBufferCollection;
    ClassBuilder<T> b("RTRingBufferCollection", "Ring buffers read back aligned in time.");
    b.creatable()
        .method("AddData",
                {{"time", VarType::Variant},
                 {"x", VarType::Variant},
                 {"buff_num", VarType::Long},
                 {"size", VarType::Long}},
                [](T& o, Arguments& a) {
                    const int32_t size = a.asLong(3);
                    // Answered before the arrays are looked at, so an empty block returns false
                    // even if time or x is no array, and the collection is not called.
                    if (size <= 0)
                        return Variant(false);
                    std::vector<double> t = elements(a[0], size), x = elements(a[1], size);
                    return Variant(o.AddData(t.data(), x.data(), a.asLong(2), size));
                })
        .method("GetData",
                {Parameter{"time", VarType::Double, false, true},
                 Parameter{"x", VarType::Variant, false, true},
                 {"num_buffers_expected", VarType::Long}},
                [](T& o, Arguments& a) {
                    double time = a.asDouble(0);
                    // Sized for the largest possible collection, since GetData writes one value
                    // per buffer through a bare pointer and cannot see the array's length.
                    std::array<double, RTRingBufferCollection::kBuffers> x{};
                    const bool found = o.GetData(time, x.data(), a.asLong(2));
                    // Unlike the single ring's GetData, time is written back on failure too, with
                    // whatever value the search left in it. x changes only on success.
                    a[0] = Variant(time);
                    if (found)
                        a[1] = doubles(x.data(), o.BufferCount());
                    return Variant(found);
                })
        .registerIn(library);
}

void registerSpectra(automation::TypeLibrary& library) {
    {
        using T = RTFFT;
        ClassBuilder<T> b("RTFFT", "The 512-point magnitude spectrum of the newest samples.");
        b.creatable()
            .method("UpdateSize", {Parameter{"newvalue", VarType::Long, false, true}},
                    [](T& o, Arguments& a) {
                        int32_t size = a.asLong(0);
                        const bool done = o.UpdateSize(size);
                        // Written back whatever the result, because UpdateSize leaves the clamped
                        // size in its argument: a script that passes 1000 finds 512 in its
                        // variable, and one that passes 0 finds 1.
                        a[0] = Variant(size);
                        return Variant(done);
                    })
            .method("FFT", {},
                    [](T& o, Arguments&) {
                        o.FFT();
                        return none;
                    })
            .method("AddData", {{"x", VarType::Variant}, {"size", VarType::Long}},
                    [](T& o, Arguments& a) {
                        const int32_t size = a.asLong(1);
                        std::vector<double> x = elements(a[0], size);
                        return Variant(o.AddData(x.data(), size));
                    })
            .method("GetData", {Parameter{"x", VarType::Variant, false, true}},
                    [](T& o, Arguments& a) {
                        // GetData fills all 512 places through the pointer, so the buffer must
                        // have exactly this fixed size or more, whatever array the script passed.
                        std::array<double, RTFFT::kPoints> x{};
                        if (!o.GetData(x.data()))
                            return Variant(false);
                        // The argument is replaced by a new array 0..511, so the script need not
                        // dimension it first. Element k belongs to the frequency k / 512 times the
                        // sample rate: at 1024 samples a second, element 10 is 20 Hz.
                        a[0] = doubles(x.data(), RTFFT::kPoints);
                        return Variant(true);
                    })
            .registerIn(library);
    }
    using T = RTFFTCollection;
    ClassBuilder<T> b("RTFFTCollection", "Live spectra of up to 101 channels.");
    b.creatable()
        .method("UpdateSize",
                {Parameter{"newvalue", VarType::Long, false, true}, {"buff_num", VarType::Long}},
                [](T& o, Arguments& a) {
                    int32_t size = a.asLong(0);
                    const bool done = o.UpdateSize(size, a.asLong(1));
                    // Only an accepted call writes the size back; a refused one leaves the
                    // script's variable as it was.
                    if (done)
                        a[0] = Variant(size);
                    return Variant(done);
                })
        .method("AddData",
                {{"x", VarType::Variant}, {"buff_num", VarType::Long}, {"size", VarType::Long}},
                [](T& o, Arguments& a) {
                    const int32_t size = a.asLong(2);
                    // As with the ring collection, an empty block is turned down here and never
                    // reaches a spectrum. The single RTFFT above has no such check and passes its
                    // size on.
                    if (size <= 0)
                        return Variant(false);
                    std::vector<double> x = elements(a[0], size);
                    return Variant(o.AddData(x.data(), a.asLong(1), size));
                })
        .method("GetData",
                {Parameter{"x", VarType::Variant, false, true}, {"buff_num", VarType::Long}},
                [](T& o, Arguments& a) {
                    std::array<double, RTFFT::kPoints> x{};
                    if (!o.GetData(x.data(), a.asLong(1)))
                        return Variant(false);
                    a[0] = doubles(x.data(), RTFFT::kPoints);
                    return Variant(true);
                })
        .registerIn(library);
}

} // namespace

// Needs no monitor or collection to exist yet: the handlers hold no live object and receive the
// one they act on with each call.
void registerLiveMonitorClasses(automation::TypeLibrary& library) {
    registerPlot(library);
    registerPlots(library);
    registerRingBuffers(library);
    registerSpectra(library);
}

} // namespace monitors
