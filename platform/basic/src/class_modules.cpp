// Class modules: each object New makes is an instance with its own module
// variables (its own interpreter over the class's tree), Property Get, Let
// and Set, methods, Me, and Class_Initialize / Class_Terminate.
#include "basic/errors.h"
#include "interpreter.h"

namespace basic {

using automation::InvokeKind;
using vb::Variant;

ClassModule::~ClassModule() = default;

namespace {

// Creation takes two steps: the constructor only keeps the shared class and host, and start builds
// the interpreter that holds this object's variables. The procedure trees stay in the shared
// module, so two instances run the same code over separate variables. Outside calls enter through
// invoke, which passes them to member, where find and publicVariable look the name up.
class ClassInstance : public ScriptObject {
  public:
    ClassInstance(std::shared_ptr<ClassModule> type, std::shared_ptr<HostServices> host)
        : type_(std::move(type)), host_(std::move(host)) {}

    // Class_Terminate is looked up with publicOnly false, so a Private handler runs as well. An
    // object whose start threw still has initialized_ false and goes away without it.
    ~ClassInstance() override {
        // Not while the engine goes away: the globals the procedure could
        // reach are gone then.
        if (!initialized_ || !host_->engineAlive)
            return;
        if (Procedure* terminate = find("Class_Terminate", ProcedureKind::Sub, false)) {
            try {
                interpreter_->call(*terminate, {});
            } catch (...) {
                // A destructor has no one to tell; the object is gone either way.
            }
        }
    }

    std::string className() const override { return type_->module->name; }

    // Kept apart from the constructor because `self` can exist only once a shared_ptr owns the
    // object. The host and the creator's shared state are set before the interpreter starts, and
    // Class_Initialize runs last, when the module variables are ready. An error it raises leaves
    // through createObject, so the script gets no object.
    void start(Interpreter& creator, std::vector<GlobalObject>& globals,
               const std::weak_ptr<vb::Object>& self) {
        HostServices* host = host_.get();
        interpreter_ =
            std::make_unique<Interpreter>(*type_->module, globals, [host](const std::string& text) {
                if (host->output)
                    host->output(text);
            });
        interpreter_->setHost(host);
        interpreter_->shareWith(creator, self);
        interpreter_->start();
        if (Procedure* initialize = find("Class_Initialize", ProcedureKind::Sub, false))
            interpreter_->call(*initialize, {});
        initialized_ = true;
    }

    Variant invoke(std::string_view name, InvokeKind kind, std::span<Variant> arguments,
                   const Variant* value) override {
        try {
            return member(name, kind, arguments, value);
        } catch (...) {
            // The caller reports the error at its own line; the next error
            // inside this instance starts afresh.
            if (interpreter_)
                interpreter_->clearErrorLine();
            throw;
        }
    }

    // The first public procedure of that name with enough parameters answers, whatever its kind.
    // With Property Get Item(i) and Property Let Item(i, v), index 1 skips the Get and is answered
    // by v of the Let. A name with no match, such as a public variable's, gives false.
    bool passesByReference(std::string_view name, std::size_t index) const override {
        if (name.empty())
            name = type_->module->defaultMember;
        for (auto& p : type_->module->procedures)
            if (p->isPublic && automation::sameName(p->name, name) && index < p->parameters.size())
                return p->parameters[index].byRef;
        return false;
    }

    std::vector<std::string> parameterNames(std::string_view name, InvokeKind kind) const override {
        if (name.empty())
            name = type_->module->defaultMember;
        const Procedure* p = nullptr;
        if (kind == InvokeKind::PropertyLet || kind == InvokeKind::PropertySet) {
            p = find(name, ProcedureKind::PropertyLet);
            if (!p)
                p = find(name, ProcedureKind::PropertySet);
        } else {
            p = find(name, ProcedureKind::PropertyGet);
            if (!p)
                p = find(name, ProcedureKind::Function);
            if (!p)
                p = find(name, ProcedureKind::Sub);
        }
        // Stays empty when no procedure matched. For an assignment to Property Let Item(i, v), the
        // list i, v is cut to i.
        std::vector<std::string> names;
        if (p)
            for (const Parameter& parameter : p->parameters)
                names.push_back(parameter.name);
        // A Property Let's last parameter takes the assigned value, not an argument.
        if (p && (kind == InvokeKind::PropertyLet || kind == InvokeKind::PropertySet) &&
            !names.empty())
            names.pop_back();
        return names;
    }

  private:
    // Procedures are tried before public variables, and a variable answers only when there are no
    // arguments. For PropertyLet and PropertySet `value` must not be null, since it is
    // dereferenced.
    Variant member(std::string_view name, InvokeKind kind, std::span<Variant> arguments,
                   const Variant* value) {
        if (!host_->engineAlive)
            raiseError(errObjectNotSet);
        if (name.empty()) {
            // The member marked Attribute Name.VB_UserMemId = 0, if any.
            if (type_->module->defaultMember.empty())
                vb::raise(vb::errNoSuchMember);
            name = type_->module->defaultMember;
        }
        if (kind == InvokeKind::PropertyLet || kind == InvokeKind::PropertySet) {
            bool set = kind == InvokeKind::PropertySet;
            Procedure* p =
                find(name, set ? ProcedureKind::PropertySet : ProcedureKind::PropertyLet);
            // A class with only one of Property Let and Property Set takes both forms of
            // assignment through it.
            if (!p)
                p = find(name, set ? ProcedureKind::PropertyLet : ProcedureKind::PropertySet);
            if (p) {
                // The assigned value travels as the last argument: obj.Item(2) = 5 calls the
                // procedure with 2, 5. The span cannot grow, hence the new vector.
                std::vector<Variant> all(arguments.begin(), arguments.end());
                all.push_back(*value);
                interpreter_->call(*p, all);
                return {};
            }
            if (const Declaration* field = publicVariable(name); field && arguments.empty()) {
                interpreter_->storeModuleVariable(std::size_t(field->slot), *value, set);
                return {};
            }
            vb::raise(vb::errNoSuchMember);
        }
        // A statement "obj.Member" reads it as a property; a Sub answers too.
        Procedure* p = find(name, ProcedureKind::PropertyGet);
        if (!p)
            p = find(name, ProcedureKind::Function);
        if (!p)
            p = find(name, ProcedureKind::Sub);
        if (p)
            return interpreter_->call(*p, arguments);
        if (const Declaration* field = publicVariable(name); field && arguments.empty())
            return interpreter_->moduleVariable(std::size_t(field->slot));
        vb::raise(vb::errNoSuchMember);
    }

    // The result points into the class's shared tree and stays owned by it; null means no match.
    // Only the lifecycle handlers are looked up with publicOnly false.
    Procedure* find(std::string_view name, ProcedureKind kind, bool publicOnly = true) const {
        for (auto& p : type_->module->procedures)
            if (p->kind == kind && (p->isPublic || !publicOnly) &&
                automation::sameName(p->name, name))
                return p.get();
        return nullptr;
    }
    const Declaration* publicVariable(std::string_view name) const {
        for (auto& d : type_->module->variables)
            if (d.isPublic && automation::sameName(d.name, name))
                return &d;
        return nullptr;
    }

    std::shared_ptr<ClassModule> type_;
    std::shared_ptr<HostServices> host_;
    // Declared after host_, so it is destroyed first: its output callback holds a bare pointer to
    // the host.
    std::unique_ptr<Interpreter> interpreter_;
    bool initialized_ = false; // Class_Terminate runs only after Class_Initialize succeeded
};

} // namespace

// The host's classes are keyed by folded name, so case does not matter, and they win over a type
// library class of the same name. The host must itself be owned by a shared_ptr for
// shared_from_this to work.
vb::ObjectRef Interpreter::createObject(const std::string& className) {
    auto it = host_->classes.find(automation::foldCase(className));
    if (it == host_->classes.end())
        return automation::typeLibrary().create(className);
    auto instance = std::make_shared<ClassInstance>(it->second, host_->shared_from_this());
    instance->start(*this, globals_, instance);
    return instance;
}

// `slot` indexes both the values and their declarations, which must stay in the same order, and is
// not range-checked here.
void Interpreter::storeModuleVariable(std::size_t slot, vb::Variant value, bool isSet) {
    store(moduleVariables_[slot], &module_.variableInfo[slot], std::move(value), isSet);
}

} // namespace basic
