// Events bound by name prefix, and the instance of a module in which the
// handlers run: what user forms need to reach a script's subs.
#include <mutex>

#include "automation/class_builder.h"
#include "basic/engine.h"
#include "loaded_script.h"

namespace basic {

namespace {

// What BindEvents gives the host: asked with an event name, it yields the
// procedure of the sub prefix + event name.
class ScriptEventHandler : public vb::Object {
  public:
    ScriptEventHandler(std::shared_ptr<LoadedScript> script, std::string prefix,
                       std::shared_ptr<RunHold> hold)
        : script_(std::move(script)), prefix_(std::move(prefix)), hold_(std::move(hold)) {}
    std::string className() const override { return "ScriptEventHandler"; }

    vb::Variant procedureFor(const std::string& eventName) const {
        if (script_) {
            std::string wanted = prefix_ + eventName;
            for (auto& p : script_->module->procedures)
                if (p->kind == ProcedureKind::Sub && automation::sameName(p->name, wanted))
                    return vb::Variant(
                        vb::ObjectRef(std::make_shared<ScriptProcedure>(script_, p.get(), hold_)));
        }
        return vb::Variant(vb::ObjectRef());
    }

  private:
    std::shared_ptr<LoadedScript> script_;
    std::string prefix_;
    // While a form can raise its events, its script's run may go on.
    std::shared_ptr<RunHold> hold_;
};

void registerClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        automation::ClassBuilder<ScriptEventHandler>("ScriptEventHandler",
                                                     "The subs of a script that handle the "
                                                     "events of one source.")
            .property("Item", {{"EventName", vb::VarType::String}},
                      [](ScriptEventHandler& h, automation::Arguments& a) {
                          return h.procedureFor(a.asString(0));
                      })
            .defaultMember("Item")
            .registerIn(automation::typeLibrary());
        automation::ClassBuilder<ScriptProcedure>("ScriptProcedure", "A procedure of a script.")
            .property(
                "Name", {},
                [](ScriptProcedure& p, automation::Arguments&) { return vb::Variant(p.name()); })
            .registerIn(automation::typeLibrary());
    });
}

// The module's name without folder and extension, in lower case: the host
// names a module by its window's name or by the path of its script file.
std::string moduleKey(std::string_view name) {
    auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    auto dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return automation::foldCase(name);
}

} // namespace

vb::Variant Engine::BindEvents(const std::string& prefix, vb::Variant eventSource) {
    registerClasses();
    // The handler does not keep its source: the source keeps its handler to
    // fire through it, and a reference back would make the pair a cycle that
    // keeps the whole script alive.
    (void)eventSource;
    return vb::Variant(vb::ObjectRef(std::make_shared<ScriptEventHandler>(
        script_, prefix, script_ ? script_->holdRun(host_) : nullptr)));
}

bool Engine::InstanceModule(const std::string& moduleName) {
    if (!script_ || moduleKey(script_->module->name) != moduleKey(moduleName))
        return false;
    // A fresh instance: the module's variables as loading leaves them. A
    // running module keeps its own, which its procedures are using.
    if (!script_->instanced && !busy_) {
        try {
            script_->interpreter->start();
        } catch (const vb::Error&) {
            return false;
        }
    }
    script_->instanced = true;
    return true;
}

void Engine::FreeModule(const std::string& moduleName) {
    if (!script_ || !script_->instanced ||
        moduleKey(script_->module->name) != moduleKey(moduleName))
        return;
    script_->instanced = false;
    // A running procedure still uses the module's variables and files.
    if (!busy_)
        script_->interpreter->files().CloseAll();
}

} // namespace basic
