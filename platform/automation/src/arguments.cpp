/*
 * Gives a handler checked access to the argument slots of one call and to the value a let or set
 * assigns. The typed readers share one presence check and then convert with the run time's
 * functions.
 */
#include "automation/arguments.h"

#include "vbrt/conversions.h"

namespace automation {

// Checks the index alone, so a slot holding the missing marker passes and a handler can test
// isMissing itself.
vb::Variant& Arguments::operator[](std::size_t i) {
    if (i >= values_.size())
        vb::raise(vb::errArgumentNotOptional);
    return values_[i];
}

const vb::Variant& Arguments::assigned() const {
    if (!assigned_)
        vb::raise(vb::errWrongArguments);
    return *assigned_;
}

namespace {
const vb::Variant& present(std::span<vb::Variant> values, std::size_t i) {
    if (i >= values.size() || values[i].isMissing())
        vb::raise(vb::errArgumentNotOptional);
    return values[i];
}
} // namespace

int32_t Arguments::asLong(std::size_t i) const {
    return vb::CLng(present(values_, i));
}
int16_t Arguments::asInteger(std::size_t i) const {
    return vb::CInt(present(values_, i));
}
double Arguments::asDouble(std::size_t i) const {
    return vb::CDbl(present(values_, i));
}
float Arguments::asSingle(std::size_t i) const {
    return vb::CSng(present(values_, i));
}
bool Arguments::asBool(std::size_t i) const {
    return vb::CBool(present(values_, i));
}
std::string Arguments::asString(std::size_t i) const {
    return vb::CStr(present(values_, i));
}

} // namespace automation
