// ExportList: the scripts' second global object. Its members are global
// names in every script: TazmeroApp (the Application object) and typed
// object variables that scripts share across runs. The program never reads
// or writes the variables.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "automation/type_library.h"
#include "shell/application.h"

namespace shell {

class ExportList : public vb::Object {
  public:
    struct Variable {
        const char* name;
        const char* className; // the declared type: another class is a type mismatch
    };
    static constexpr std::size_t variableCount = 28;
    static const std::array<Variable, variableCount>& variables();

    explicit ExportList(std::shared_ptr<Application> app) : app_(std::move(app)) {}
    std::string className() const override { return "ExportList"; }

    const std::shared_ptr<Application>& TazmeroApp() const { return app_; }
    const vb::ObjectRef& value(std::size_t index) const { return values_.at(index); }
    // Nothing or an object of the variable's class.
    void setValue(std::size_t index, vb::ObjectRef object);

  private:
    std::shared_ptr<Application> app_;
    std::array<vb::ObjectRef, variableCount> values_;
};

// Registers ExportList (not creatable by scripts) in the type library.
void registerExportList(automation::TypeLibrary& library);

} // namespace shell
