// A value of a record type of the type library: its fields by name. Scripts
// read and write fields with property get and let on the record.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "automation/type_library.h"

namespace automation {

class Record : public vb::Object {
  public:
    explicit Record(const RecordInfo& info);
    std::string className() const override { return type_; }
    Variant& field(std::string_view name); // 438 for a field the record lacks
    // A record of its own with the same values (records in fields copied too).
    std::shared_ptr<Record> copy() const;

  private:
    std::string type_;
    std::map<std::string, Variant> fields_; // by lower-case name
};

} // namespace automation
