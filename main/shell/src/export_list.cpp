/*
 * Defines the variables that scripts share and publishes them as properties of one automation
 * class. A single table pairs each variable's name with the class it accepts, and a position in
 * that table is also the position of the variable's value. Registration walks the table, and
 * assignments made through the properties go through setValue, where the class is checked.
 */
#include "shell/export_list.h"

#include <strings.h>

#include "automation/class_builder.h"
#include "vbrt/error.h"

namespace shell {

const std::array<ExportList::Variable, ExportList::variableCount>& ExportList::variables() {
    // Row order ties a name to its slot in values_, so name and class must move together. Surplus
    // rows fail to compile, but a short table would compile and leave blank entries at the end.
    static const std::array<Variable, variableCount> list{{
        {"tazmero_FILTER", "Filter"},
        {"tazmero_RF", "Rainflow"},
        {"tazmero_PVM", "PeakValleyMatrix"},
        {"tazmero_TL", "TimeAtLevel"},
        {"tazmero_TH", "TimeHistory"},
        {"tazmero_PV", "PeakValley"},
        {"tazmero_BRS", "BurstHistory"},
        {"tazmero_CALC", "Calculator"},
        {"tazmero_STAT", "Statistics"},
        {"tazmero_AUTO", "AutoPower"},
        {"tazmero_WF", "WriteFile"},
        {"tazmero_FFT", "FFT"},
        {"tazmero_FRF", "FRF"},
        {"tazmero_IFFT", "IFFT"},
        {"tazmero_Rosette", "Rosette"},
        {"tazmero_Resample", "Resample"},
        {"tazmero_Upsample", "Upsample"},
        {"tazmero_RelativeDamage", "RelativeDamage"},
        {"tazmero_StrainLife", "StrainLife"},
        {"tazmero_StressLife", "StressLife"},
        {"tazmero_LoadLife", "LoadLife"},
        {"tazmero_WeldLife", "WeldLife"},
        {"tazmero_CrackGrowth", "CrackGrowth"},
        {"tazmero_Material", "Material"},
        {"tazmero_MaterialsList", "MaterialsList"},
        {"tazmero_ActiveCollection", "keloCollection"},
        {"tazmero_ActiveOrderedList", "OrderedList"},
        {"tazmero_ActiveXMLDoc", "XMLDoc"},
    }};
    return list;
}

// An empty reference passes the check and clears the variable. The check comes before the move, so
// a rejected object leaves the old value in place.
void ExportList::setValue(std::size_t index, vb::ObjectRef object) {
    // A variable declared with a class takes only objects of that class, as
    // a Set to a typed variable does in the language.
    if (object && strcasecmp(object->className().c_str(), variables().at(index).className) != 0)
        vb::raise(vb::errTypeMismatch);
    values_.at(index) = std::move(object);
}

void registerExportList(automation::TypeLibrary& library) {
    using automation::Arguments;
    automation::ClassBuilder<ExportList> b("ExportList",
                                           "The global objects and variables of every script.");
    b.property("TazmeroApp", {}, [](ExportList& o, Arguments&) {
        return o.TazmeroApp() ? vb::Variant(vb::ObjectRef(o.TazmeroApp()))
                              : vb::Variant(vb::ObjectRef());
    });
    // Both handlers capture i by value because they run long after the loop has ended.
    for (std::size_t i = 0; i < ExportList::variableCount; ++i)
        b.property(
            ExportList::variables()[i].name, {},
            [i](ExportList& o, Arguments&) { return vb::Variant(o.value(i)); }, {},
            [i](ExportList& o, Arguments& a) {
                o.setValue(i, a.assigned().object());
                return vb::Variant();
            });
    b.registerIn(library);
}

} // namespace shell
