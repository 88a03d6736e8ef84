/*
 * Holds a record's values in a map under folded field names, filled once from the record type, so
 * later access finds existing fields and does not add new ones.
 */
#include "automation/record.h"

#include "vbrt/array.h"
#include "vbrt/conversions.h"

namespace automation {

Record::Record(const RecordInfo& info) : type_(info.name) {
    for (const Parameter& f : info.fields) {
        Variant zero;
        switch (f.type) {
        case vb::VarType::Variant:
        case vb::VarType::Empty:
            break;
        case vb::VarType::Object:
            zero = vb::ObjectRef();
            break;
        default:
            zero = vb::convertTo(int32_t(0), f.type);
        }
        // Zero converted to String would be the digit as text, so a String field starts as empty
        // text instead.
        if (f.type == vb::VarType::String)
            zero = std::string();
        fields_[foldCase(f.name)] = zero;
    }
}

Variant& Record::field(std::string_view name) {
    auto it = fields_.find(foldCase(name));
    if (it == fields_.end())
        vb::raise(vb::errNoSuchMember);
    return it->second;
}

std::shared_ptr<Record> Record::copy() const {
    // The copy constructor leaves nested records shared with the original, so each is replaced by
    // its own copy; references to other objects stay shared.
    auto copied = std::make_shared<Record>(*this);
    for (auto& [name, value] : copied->fields_)
        if (value.isObject())
            if (auto record = std::dynamic_pointer_cast<Record>(value.object()))
                value = Variant(record->copy());
    return copied;
}

} // namespace automation
