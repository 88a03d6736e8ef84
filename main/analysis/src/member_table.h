// The member table of the script analysis classes: each class a row of its
// analysis type and its own members, each member one key of the analysis
// object of a kind below. registration.cpp turns the rows into classes.
#pragma once

#include <cstddef>
#include <vector>

#include "automation/type_library.h"
#include "vbrt/variant.h"

namespace analysis {

enum class Kind {
    Plain,             // one key of the analysis object
    Choice,            // an enum over the key's Limits
    Dimension,         // a key of histogram dimension 1
    DimensionAt,       // a key of the dimension given as argument
    DimensionChoiceAt, // an enum stored in a dimension, Limits of the analysis object
    HeldBinType,       // kept in the script object
    MatrixType,        // a choice that reads back the value last assigned
    Self,              // the script object itself (read only)
};

// A row names its help string ("" for none), so no member is declared
// without a place for it.
struct MemberSpec {
    MemberSpec(const char* name, const char* key, Kind kind, vb::VarType type, const char* help)
        : name(name), key(key), kind(kind), type(type), help(help) {}
    const char* name;
    const char* key;
    Kind kind;
    vb::VarType type;
    const char* help;
};

struct ClassSpec {
    const char* name;
    const char* type; // analysis type name
    const char* help;
    std::vector<MemberSpec> members;
};

// The classes of the spectral, rate-changing and rosette analyses
// (spectral_classes.cpp), and their enums.
const std::vector<ClassSpec>& spectralClassSpecs();
inline constexpr std::size_t kSpectralClassCount = 8;
void registerSpectralEnums(automation::TypeLibrary& library);

} // namespace analysis
