// The script class WriteFile: channels written into a new data file of a
// chosen format. Its OutputType is an enum over a fixed table of output type
// names rather than the Limits of the kernel property, and the names of the
// files a run writes are read from the kernel's "OutputNames".
#include <array>
#include <string>

#include "analysis/script_classes.h"
#include "automation/class_builder.h"
#include "objects/kelo_api.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace analysis {

using automation::Arguments;
using automation::ClassBuilder;
using vb::Variant;
using vb::VarType;

// The position in this list is the number a script sees, from 0 for "Quf" to 12 for "DatJPG", so
// reordering the names would change the meaning of numbers in existing scripts.
const std::array<const char*, 13>& WriteFileOutputTypes() {
    static const std::array<const char*, 13> names = {
        "Quf",  "DatBrivo", "RPCIII",      "DatASCII", "Matlab", "GPSMS", "GPSDelorme",
        "MDAS", "Matlab5",  "ASCIIVision", "Quv",      "WAV",    "DatJPG"};
    return names;
}

namespace {

// Returned by the assigning half of a property, which has no result to give.
const Variant none;

// Translates between the numbers scripts use and the names the kernel object stores. Each object
// carries its own table of names, filled on construction; with no kernel handle the entries stay
// empty.
class WriteFileClass : public ScriptAnalysis {
  public:
    WriteFileClass() : ScriptAnalysis("WriteFile", "WriteFile") {
        // A writer without its kernel object has no names to give.
        if (analysis().eHandle != 0)
            for (std::size_t i = 0; i < table_.size(); ++i)
                table_[i] = WriteFileOutputTypes()[i];
    }

    // Looks the stored name up in the table, case included: "Matlab" gives 4. The answer 0 means
    // either "Quf" or a stored text that matches no entry.
    int32_t outputType() {
        const std::string stored = vb::CStr(plainGet("OutputType", VarType::String));
        for (std::size_t i = 0; i < table_.size(); ++i)
            if (!table_[i].empty() && table_[i] == stored)
                return int32_t(i);
        return 0;
    }
    void setOutputType(int32_t value) {
        // The valid range is 0 to 12. The check comes before the store, so a refused value such as
        // 13 leaves the old type in place.
        if (value < 0 || value >= int32_t(table_.size()))
            vb::raise(vb::errSubscriptOutOfRange);
        // What is stored is the name, not the number: 4 is kept as "Matlab".
        plainLet("OutputType", VarType::String, Variant(table_[std::size_t(value)]), "OutputType");
    }
    // Asks the kernel for the size on each call, so the count follows the latest state of the
    // object; without a handle it is 0.
    int32_t numOutputNames() {
        using namespace objects::modKELOapi;
        const auto h = KeloHandle(analysis().eHandle);
        return h ? GetPropSize(h, "OutputNames", "", -1) : 0;
    }
    std::string outputName(int32_t index) {
        using namespace objects::modKELOapi;
        const auto h = KeloHandle(analysis().eHandle);
        // Scripts count from 1 and the kernel from 0, so index 1 reads element 0. An index outside
        // 1 to the count gives an empty text instead of an error.
        if (!h || index < 1 || index > numOutputNames())
            return {};
        return GetPropString(h, "OutputNames", "", index - 1, "");
    }

  private:
    std::array<std::string, 13> table_;
};

} // namespace

void registerWriteFileClass(automation::TypeLibrary& library) {
    using T = WriteFileClass;
    ClassBuilder<T> b("WriteFile",
                      "A WriteFile object provides properties and methods for creating new data "
                      "files of user selected format containing then contents of one or more "
                      "Channel objects.");
    b.creatable();
    b.property(
        "OutputType", {}, [](T& o, Arguments&) { return Variant(o.outputType()); },
        [](T& o, Arguments& a) {
            o.setOutputType(vb::CLng(a.assigned()));
            return none;
        });
    b.help("Sets/gets the data file format to write the selected channels.");
    // Registered with a getter alone, as is OutputNames below: the names come from the kernel and
    // scripts only read them.
    b.property("NumOutputNames", {}, [](T& o, Arguments&) { return Variant(o.numOutputNames()); });
    b.help("Gets the number of unique data files that will be created by the WriteFile object.");
    b.property("OutputNames", {{"Index", VarType::Integer}},
               [](T& o, Arguments& a) { return Variant(o.outputName(a.asLong(0))); });
    b.help("Gets the name of output file for the specified index. The total number of files is "
           "gicen by NumOutputNames.");
    // Properties without logic of their own: a further one needs just a row here with its name,
    // type and help text.
    const struct {
        const char* name;
        VarType type;
        const char* help;
    } plain[] = {{"PadWithZeroes", VarType::Long,
                  "Sets/gets the number zero data points to add the the end of the sequentail "
                  "data channel."},
                 {"Delimiter", VarType::String,
                  "Sets/gets the ASCII delimiter with which to separate data columns in an ASCII "
                  "file."},
                 {"OutputMetaData", VarType::Boolean,
                  "Sets/gets whether to output metadata for an ASCII output file."},
                 {"AddTimeChannel", VarType::Boolean,
                  "Sets/gets whether to add a time channel column to an ASCII output file."}};
    for (const auto& [name, type, help] : plain) {
        addPlainProperty(b, name, name, type);
        // The help call names no property, so it has to follow directly after the one it
        // describes.
        b.help(help);
    }
    addScriptCommonMembers(b);
    // Comes last, once the builder holds the class's own members and the common script members.
    b.registerIn(library);
}

} // namespace analysis
