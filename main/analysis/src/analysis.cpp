#include "analysis/analysis.h"

#include "analysis/analysis_services.h"
#include "analysis/binders.h"
#include "analysis/run_flows.h"
#include "analysis/type_registry.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "objects/write_targets.h"
#include "vbrt/error.h"

namespace analysis {

using namespace objects::modKELOapi;

namespace {
// Raised by the members that need a dialog when there is none.
constexpr int32_t errNoDialog = 91; // Object variable not set

// The workspace's "AnalysisList" names every defaults entry it holds, so a
// restore finds the dialogs to reopen.
void noteDefaultsEntry(KeloHandle ws, const std::string& name) {
    const int32_t n = GetPropSize(ws, "AnalysisList", "", -1);
    for (int32_t i = 0; i < n; ++i)
        if (GetPropString(ws, "AnalysisList", "", i, "") == name)
            return;
    SetPropString(ws, "AnalysisList", "", n, name);
}
} // namespace

Analysis::~Analysis() = default;

objects::keloObject& Analysis::KeloObject() {
    return *KeloObjectRef();
}

std::shared_ptr<objects::keloObject> Analysis::KeloObjectRef() {
    if (!kelo_)
        kelo_ = std::make_shared<objects::keloObject>();
    return kelo_;
}

bool Analysis::AutomaticPlots() {
    return vb::CBool(GetPropLong(objects::context().workspace, "AutomaticPlots", "", -1, 0));
}

std::string Analysis::AnalysisType() {
    return KeloObject().Handle() ? KeloObject().ObjectType() : std::string();
}

AnalysisDialog& Analysis::dialog() const {
    if (!dialog_)
        vb::raise(errNoDialog);
    return *dialog_;
}

bool Analysis::Visible() const {
    return dialog().visible();
}

void Analysis::setVisible(bool visible) {
    if (dialog_)
        dialog_->setVisible(visible);
}

std::string Analysis::Caption() const {
    return dialog().caption();
}

void Analysis::setCaption(const std::string& caption) {
    dialog().setCaption(caption);
}

std::string Analysis::Output() {
    return GetPropString(eHandle, "Output", "", -1, "");
}

void Analysis::setOutput(const std::string& output) {
    SetPropString(eHandle, "Output", "", -1, output);
}

void Analysis::Delete() {
    if (kelo_ && kelo_->Handle() != 0)
        kelo_->Delete();
}

void Analysis::SetHandle(KeloHandle handle) {
    eHandle = int32_t(handle);
    KeloObject().setHandle(handle);
}

bool Analysis::Create(const std::string& analysisType) {
    scriptRefusals_.clear();
    const bool created = KeloObject().Create("Analysis::" + analysisType);
    eHandle = int32_t(KeloObject().Handle());
    ObjectName = created ? KeloObject().ObjectType() : std::string();
    HistDimension();
    return created;
}

bool Analysis::Load(const std::string& fname) {
    scriptRefusals_.clear();
    channels_.reset();
    const bool loaded = KeloObject().Load(fname);
    eHandle = int32_t(KeloObject().Handle());
    if (eHandle)
        ObjectName = KeloObject().ObjectType();
    filename = fname;
    // A save without a name writes back to the file the object came from.
    if (loaded)
        KeloObject().setFileName(fname);
    HistDimension();
    return loaded;
}

void Analysis::HistDimension() {
    if (eHandle == 0)
        return;
    if (!channels_) {
        channels_ = std::make_shared<objects::ChannelsCollection>();
        channels_->Init(vb::Variant(eHandle));
    }
    if (!dimensions_ && HasProperty(KeloHandle(eHandle), "Dimensions") &&
        KeloObject().etype("Dimensions") == "OBJECT") {
        dimensions_ = std::make_shared<objects::keloCollection>();
        dimensions_->Init(KeloObjectRef(), "Dimensions");
        if (dimensions_->Count() == 0 && HasProperty(KeloHandle(eHandle), "MaxHistDims")) {
            const int32_t count = vb::CLng(GetPropLong(eHandle, "MaxHistDims", "", -1, 0));
            for (int32_t i = 0; i < count; ++i)
                dimensions_->Add(vb::Variant(std::string("Analysis::HistDimension")));
        }
    }
}

bool Analysis::CallSub(const std::string& subroutine) {
    if (eHandle == 0)
        return false;
    RunningScope running(*this);
    if (!keepEngineFailure_)
        return KeloObject().CallSub(subroutine);
    objects::modKELOapi::KernelFailuresKept kept;
    const bool done = KeloObject().CallSub(subroutine);
    if (!done)
        engineFailure_ = objects::modKELOapi::KernelFailure(true);
    return done;
}

bool Analysis::Run() {
    if (eHandle == 0)
        return false;
    // A result written anew replaces an older one only once it is whole, as
    // in a dialog's run. The writers put their files in place themselves, and
    // an appending run adds to its file where it is.
    const std::string output = HasProperty(eHandle, "Output")
                                   ? vb::CStr(GetPropString(eHandle, "Output", "", -1, ""))
                                   : "";
    const bool append =
        HasProperty(eHandle, "Append") && vb::CBool(GetPropBool(eHandle, "Append", "", -1, false));
    const bool writer = ObjectName == "WriteFile" || ObjectName == "AsciiOutput";
    if (!services())
        return RunWritingOwnFiles([this] { return CallSub("keloObjectRunEngine"); });
    // A failure the kernel does not tell itself is kept for the script's
    // run to tell in words.
    engineFailure_.clear();
    struct Keeping {
        bool& on;
        explicit Keeping(bool& flag) : on(flag) { on = true; }
        ~Keeping() { on = false; }
    } keeping(keepEngineFailure_);
    // An append adds to its file and keeps what was there; anything else
    // would replace the file under the channels read from it.
    const std::vector<std::string> results = ResultFiles(*this);
    if (!append && RefuseResultInUse(*this, results))
        return false;
    bool ran = false;
    {
        // As in a dialog's run: the bar and its Cancel show, events run at
        // its pace, and a stop of the script cancels the run.
        ProgressShown progress;
        bool placed = false;
        if (output.empty() || append || writer) {
            std::vector<std::string> dropped;
            ran = RunWritingOwnFiles([this] { return CallSub("keloObjectRunEngine"); }, &dropped);
            for (const std::string& file : dropped)
                services()->resultNotWritten(file);
        } else {
            ran = RunIntoResult(*this, output, placed);
        }
    }
    // The lists and plots that showed an older result show the new one.
    if (ran)
        for (const std::string& file : results)
            objects::FileReplaced(file);
    return ran;
}

void Analysis::noteScriptValue(const std::string& property, std::string refusal) {
    if (refusal.empty())
        scriptRefusals_.erase(property);
    else
        scriptRefusals_[property] = std::move(refusal);
}

bool Analysis::RunFromScript(const std::string& who) {
    auto* s = services();
    if (!scriptRefusals_.empty()) {
        if (s)
            s->messageBox(who + " did not start: " + scriptRefusals_.begin()->second);
        return false;
    }
    // What a writer changed on the way (channels padded, a residue not kept)
    // is said to the script's user as Save As says it, not only while debug
    // messages show.
    if (s && (ObjectName == "WriteFile" || ObjectName == "AsciiOutput"))
        return s->writeTellingOnce(
            [this](std::string& reason) {
                const bool ran = Run();
                reason = ran ? "" : engineFailure_;
                return ran;
            },
            ObjectName + " did not run");
    // The kernel's own line for a failure it did not tell is said in words.
    const bool ran = Run();
    if (!ran && s && !engineFailure_.empty())
        s->messageBox(ObjectName + " did not run: " + engineFailure_ +
                      (engineFailure_.back() == '.' ? "" : "."));
    return ran;
}

std::string Analysis::ResultString() {
    return GetPropString(eHandle, "ResultString", "", -1, "");
}

bool Analysis::Save(const std::string& file, std::string* reason) {
    if (eHandle == 0)
        return false;
    // An import replaces the stored channels; the collection follows them.
    if (ImportSelectedChannels(KeloObject()) && channels_) {
        channels_.reset();
        HistDimension();
    }
    // Written beside the file first, so a failure can say why and the old
    // file stays whole.
    const auto write = [&](const std::string& path) {
        return SaveObjectReplacing(KeloHandle(eHandle), path, reason);
    };
    if (!file.empty())
        return write(file);
    if (fromDefaults_)
        return keloObjectSetObject(objects::context().workspace, DefaultsName(ObjectName).c_str(),
                                   nullptr, -1, KeloHandle(eHandle)) != 0;
    if (KeloObject().FileName().empty()) {
        if (auto* s = services())
            s->messageBox("Cannot save " + ObjectName + ": it has no file name");
        return false;
    }
    return write(KeloObject().FileName());
}

bool Analysis::SaveTelling(const std::string& file) {
    std::string reason;
    if (Save(file, &reason))
        return true;
    // A save without a file name or object was refused with its own message.
    const std::string where = file.empty() ? KeloObject().FileName() : file;
    if (eHandle != 0 && (!where.empty() || fromDefaults_))
        if (auto* s = services())
            s->messageBox(NotSavedText("The " + ObjectName + " analysis", where, reason));
    return false;
}

void Analysis::PlotResults(const std::string& file) {
    if (!AutomaticPlots() || dialog_)
        return;
    auto dialog = DialogForm(ObjectName);
    if (!dialog)
        return;
    try {
        dialog->Init(*this);
        dialog->PlotResults(file);
    } catch (...) {
        // Every error is ignored here: the plots are a courtesy of the run.
    }
    dialog->unload();
}

// An analysis a script saved (a plain type object, not its dialog's defaults
// copy) has no place for the dialog: it opens at 0, 0 and keeps no place.
float Analysis::DialogPosition(int32_t index) {
    if (!HasProperty(eHandle, "DialogPosition"))
        return 0;
    return float(vb::CDbl(GetPropDouble(eHandle, "DialogPosition", "", index, 0.0)));
}

void Analysis::setDialogPosition(int32_t index, float value) {
    if (HasProperty(eHandle, "DialogPosition"))
        SetPropDouble(eHandle, "DialogPosition", "", index, value);
}

// A type without a dialog window opens nothing: the copy made for it goes.
bool Analysis::takeDialog() {
    dialog_ = DialogForm(ObjectName);
    if (!dialog_) {
        Delete();
        eHandle = 0;
        return false;
    }
    dialog_->Init(*this);
    return true;
}

bool Analysis::ShowDialog(int32_t mode) {
    const std::string title = filename.empty() ? ObjectName : ObjectName + " [" + filename + "]";
    if (mode == 1)
        Modal = true;
    if (!dialog_)
        return false;
    dialog_->show();
    dialog_->setCaption(title);
    dialog_->setKey(key_);
    dialog_->move(DialogPosition(0), DialogPosition(2));
    return true;
}

void Analysis::SaveDialogState(int32_t unloadMode) {
    if (!dialog_)
        return;
    // After CloseForm the analysis object is gone; only the defaults take the state.
    if (eHandle != 0 && KeloObject().Handle() != 0) {
        setDialogPosition(0, dialog_->left());
        setDialogPosition(2, dialog_->top());
    }
    if (defaultsHandle_ != 0) {
        SetPropDouble(defaultsHandle_, "DialogPosition", "", 0, dialog_->left());
        SetPropDouble(defaultsHandle_, "DialogPosition", "", 2, dialog_->top());
        SetPropBool(defaultsHandle_, "DialogVisible", "", -1, vb::Variant(unloadMode > 1));
    }
}

void Analysis::CloseDialog() {
    if (!dialog_)
        return;
    dialog_->CloseForm();
    eHandle = 0;
    dialog_->unload();
    dialog_.reset();
}

void Analysis::UpdateSelectedChannels() {
    dialog().UpdateSelectedChannels();
}

void Analysis::KeepModalOnTop() {
    if (Modal && dialog_)
        dialog_->bringToFront();
}

bool Analysis::CreateFromDefaults(const std::string& type) {
    fromDefaults_ = true;
    const std::string name = DefaultsName(type);
    const KeloHandle ws = objects::context().workspace;
    // Asked for its size first: reading an entry that holds nothing yet is an
    // error the kernel would print.
    KeloHandle h = GetPropSize(ws, name, "", -1) > 0 ? GetPropObject(ws, name, "", -1, 0) : 0;
    if (h == 0) {
        objects::keloObject made;
        if (!made.Create("Analysis::" + name)) {
            if (auto* s = services())
                s->messageBox("Cannot create " + name + " object");
            return false;
        }
        keloObjectSetObject(ws, name.c_str(), nullptr, -1, made.Handle());
        made.Delete();
        h = GetPropObject(ws, name, "", -1, 0);
        noteDefaultsEntry(ws, name);
    }
    defaultsHandle_ = h;
    KeloObject().adoptOwned(keloObjectClone(objects::context().root, h));
    eHandle = int32_t(KeloObject().Handle());
    ObjectName = KeloObject().ObjectType();
    HistDimension();
    ObjectName = type;
    return takeDialog();
}

bool Analysis::LoadWithDialog(const std::string& file) {
    fromDefaults_ = false;
    if (!KeloObject().Load(file)) {
        if (auto* s = services())
            s->messageBox("Cannot load " + file);
        return false;
    }
    eHandle = int32_t(KeloObject().Handle());
    ObjectName = KeloObject().ObjectType();
    HistDimension();
    KeloObject().setFileName(file);
    filename = file;
    return takeDialog();
}

bool Analysis::CloneWithDialog(KeloHandle handle) {
    fromDefaults_ = false;
    KeloObject().adoptOwned(keloObjectClone(objects::context().root, handle));
    eHandle = int32_t(KeloObject().Handle());
    if (eHandle == 0)
        return false;
    ObjectName = KeloObject().ObjectType();
    HistDimension();
    return takeDialog();
}

void ReleaseObject(std::shared_ptr<objects::keloObject>& wrapper) {
    if (!wrapper)
        return;
    if (wrapper->Handle() != 0)
        wrapper->Delete();
    wrapper.reset();
}

} // namespace analysis
