/*
 * Builds the dialogs a script describes and carries their events back into the script's subs.
 * UserFormsCollection creates a form with its host window, the script then sets size, caption and
 * controls, and Show passes the stored size and caption on. A new control's place in the
 * collection, counted from 1, is also its Tag and its slot in handlers_, which is how senderIndex
 * and callHandler find the sub for an event. The host factory and the script IDE have to be set
 * before a form is added, because UserFormLoad looks up the form's own subs at that moment.
 */
#include "scripting/user_forms.h"

#include <cmath>
#include <limits>

#include "automation/type_library.h"
#include "basic/engine.h"
#include "basic/script_ide.h"
#include "scripting/scripting_services.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace scripting {

namespace {

// A function-local static is built on first use, so setting the factory does not depend on the
// order in which globals are initialized.
UserFormHostFactory& hostFactory() {
    static UserFormHostFactory factory;
    return factory;
}

// One record serves all forms. The IDE is not owned here and is read again at each call, so the
// pointer has to be replaced or cleared before the IDE is destroyed.
struct FormEngine {
    basic::ScriptIde* ide = nullptr;
    std::function<std::string()> currentMacroFile;
};

FormEngine& formEngine() {
    static FormEngine engine;
    return engine;
}

// The declarations the form looks its subs up by.
const char* const initializeDeclaration = "Sub Initialize(uform as UserForm)";
const char* const showPopupDeclaration = "Sub ShowPopup()";
const char* const formUnloadDeclaration = "Sub Form_Unload(Cancel As Integer)";

// A popup list holds at most 101 items.
constexpr std::size_t maxPopupItems = 101;

} // namespace

void setUserFormHostFactory(UserFormHostFactory factory) {
    hostFactory() = std::move(factory);
}

void setFormScriptIde(basic::ScriptIde* ide, std::function<std::string()> currentMacroFile) {
    formEngine().ide = ide;
    formEngine().currentMacroFile = std::move(currentMacroFile);
}

// The range is tested after rounding, so the cast cannot wrap. At 11.5 twips per unit, 3 units are
// 34.5 and become 34, 2849 units become 32764, and 2850 units are 32775, which raises an overflow.
int16_t DialogUnitsToTwips(double units, double twipsPerUnit) {
    // The default rounding mode rounds halves to the even neighbour.
    const double twips = std::nearbyint(units * twipsPerUnit);
    if (twips < std::numeric_limits<int16_t>::min() || twips > std::numeric_limits<int16_t>::max())
        vb::raise(vb::errOverflow);
    return int16_t(twips);
}

// ---- UFControl --------------------------------------------------------------

vb::Variant UFControl::liveValue(const std::string& member, const vb::Variant& fallback) {
    if (!Live)
        return fallback;
    auto value = Live->get(member);
    return value ? *value : fallback;
}

// Without a live side the value is dropped silently, unlike setEnabled, which raises.
void UFControl::setLive(const std::string& member, const vb::Variant& value) {
    if (Live)
        Live->set(member, value);
}

// There is no stored copy to fall back on, so a control without a live side raises instead of
// answering False.
bool UFControl::Enabled() {
    auto value = Live ? Live->get("Enabled") : std::nullopt;
    if (!value)
        vb::raise(vb::errObjectRequired);
    return vb::CBool(*value);
}

void UFControl::setEnabled(bool enabled) {
    if (!Live || !Live->set("Enabled", vb::Variant(enabled)))
        vb::raise(vb::errObjectRequired);
}

namespace {
bool isListKind(int16_t type) {
    return type == ctlcombobox || type == ctllistbox || type == ctldroplistbox;
}
} // namespace

// The kind is tested before the live side: on a control that is no list the call does nothing,
// even if nothing is loaded, while a list without its window raises.
void UFControl::Clear() {
    if (!isListKind(ControlType))
        return;
    if (!Live || !Live->clearList())
        vb::raise(vb::errObjectRequired);
}

void UFControl::AddItem(const std::string& text) {
    if (!isListKind(ControlType))
        return;
    if (!Live || !Live->addItem(text))
        vb::raise(vb::errObjectRequired);
}

// ---- UFControlsCollection -----------------------------------------------------

void UFControlsCollection::Add(const std::string& name) {
    auto control = std::make_shared<UFControl>();
    control->ControlName = name;
    members_.add(control, name);
    current_ = control;
}

std::shared_ptr<UFControl> UFControlsCollection::Item(const vb::Variant& indexKey) const {
    return members_.at(members_.positionOf(indexKey));
}

void UFControlsCollection::Remove(const vb::Variant& indexKey) {
    members_.remove(members_.positionOf(indexKey));
}

void UFControlsCollection::Clear() {
    // Removing from the end keeps the positions still to be visited unchanged: three controls go
    // as 3, 2, 1.
    for (int32_t i = Count(); i >= 1; --i)
        Remove(vb::Variant(i));
}

// ---- UserForm -------------------------------------------------------------------

UserForm::UserForm() = default;

// removing_ is set before the unload so that QueryUnloadForm, if the host asks it, does not
// restore a minimized window that is going away.
UserForm::~UserForm() {
    if (host_ && host_->loaded()) {
        removing_ = true;
        host_->unload();
    }
}

void UserForm::InitHost(int formType) {
    if (!hostFactory())
        throw vb::Error(vb::errInvalidProcedureCall, "Tazmero.UserForms",
                        "User forms need the program's windows.");
    // The host comes first; UserFormLoad then resets the marks, counters and handlers that belong
    // to a form without controls.
    host_ = hostFactory()(*this, formType);
    UserFormLoad();
    twipsPerUnitX_ = 11.5f;
    twipsPerUnitY_ = 16.0f;
    cancelPressed_ = false;
    removing_ = false;
}

// Only stores the size and caption; Show hands them to the host. A 200 by 100 dialog becomes 210
// by 130 units, which is 2415 by 2080 twips. The additions are positive, so only the upper limit
// can be passed here.
void UserForm::UserDialog(int16_t width, int16_t height, const std::string& caption) {
    // 16-bit sums, as the script's own arithmetic.
    const int32_t w = int32_t(width) + 10, h = int32_t(height) + 30;
    if (w > std::numeric_limits<int16_t>::max() || h > std::numeric_limits<int16_t>::max())
        vb::raise(vb::errOverflow);
    storedWidth_ = DialogUnitsToTwips(w, twipsPerUnitX_);
    storedHeight_ = DialogUnitsToTwips(h, twipsPerUnitY_);
    caption_ = caption;
}

std::shared_ptr<UFControlsCollection> UserForm::Controls() {
    if (!controls_)
        controls_ = std::make_shared<UFControlsCollection>();
    return controls_;
}

// Registers the name, loads the live control, and then copies the settings to both sides. A
// failure up to the load takes the entry out again and reaches the script; a failure in placing
// the control or binding its events is ignored, and the control stays.
void UserForm::AddUserControl(ControlType type, int16_t x, int16_t y, int16_t width, int16_t height,
                              const std::string& caption, const std::string& name) {
    auto controls = Controls();
    controls->Add(name);
    if (!host_ || !host_->loaded()) {
        controls->Remove(vb::Variant(name));
        vb::raise(vb::errObjectRequired);
    }
    const int n = ++typeCounters_[type];
    // A control belongs to the frame added last: after two frames, a button gets frame 2. Frames
    // themselves, and controls added before any frame, get 0 and sit directly on the form.
    const int frames = typeCounters_[ctlFrame];
    const int frame = type != ctlFrame ? frames : 0;
    std::shared_ptr<LiveControl> live;
    try {
        live = host_->loadControl(type, n, frame);
    } catch (...) {
        // Giving the number back lets the next control of this type use it, so the numbers have no
        // gap after a failed load.
        --typeCounters_[type];
        controls->Remove(vb::Variant(name));
        throw;
    }
    auto control = controls->CurControl();
    control->ControlType = int16_t(type);
    control->Left = x;
    control->Top = y;
    control->Width = width;
    control->Height = height;
    control->ControlName = name;
    // From here on nothing reaches the script.
    const int32_t count = controls->Count();
    // senderIndex reads this number back from the Tag, so it has to stay equal to the slot used in
    // handlers_ below.
    live->set("Tag", vb::Variant(std::to_string(count)));
    live->set("Visible", vb::Variant(true));
    live->set("Caption", vb::Variant(caption));
    try {
        // Example for x = 20 at 11.5 twips per unit: the place on the form is 230, and in a frame
        // whose corner is at 115 the control goes to 115.
        int left = DialogUnitsToTwips(x, twipsPerUnitX_);
        int top = DialogUnitsToTwips(y, twipsPerUnitY_);
        const int w = DialogUnitsToTwips(width, twipsPerUnitX_);
        const int h = DialogUnitsToTwips(height, twipsPerUnitY_);
        if (frame > 0) {
            // Places are always given on the form; a control in a frame sits
            // relative to the frame's corner.
            const auto [frameLeft, frameTop] = host_->frameCorner(frame);
            left -= frameLeft;
            top -= frameTop;
        }
        host_->setGeometry(*live, left, top, w, h);
    } catch (...) {
    }
    control->Live = live;
    {
        try {
            // One slot more than the count lets the control's number index the list directly; slot
            // 0 stays empty.
            if (handlers_.size() <= std::size_t(count))
                handlers_.resize(std::size_t(count) + 1);
            // For a control named OK the prefix is "OK_"; callHandler later asks the bound object
            // for the event part alone, such as "Click". Without an IDE the slot stays empty and
            // events of this control run nothing.
            if (auto* ide = formEngine().ide)
                handlers_[count] = ide->BindEvents(
                    name + "_", vb::Variant(vb::ObjectRef(std::make_shared<Events_Button>())));
        } catch (...) {
        }
    }
}

// Takes the control added last, so it has to be called right after the cancel button is added and
// before the next control.
void UserForm::MarkCancelButton() {
    cancelIndex_ = int16_t(Controls()->Count());
}

void UserForm::MarkDefaultButton() {
    defaultIndex_ = int16_t(Controls()->Count());
}

// Gives null for a number out of range as well as for an entry that has no live side, so callers
// have one case to test.
std::shared_ptr<LiveControl> UserForm::LiveControlAt(int index) {
    auto controls = Controls();
    if (index < 1 || index > controls->Count())
        return nullptr;
    try {
        return controls->Item(vb::Variant(int32_t(index)))->Live;
    } catch (const vb::Error&) {
        return nullptr;
    }
}

void UserForm::Show(const vb::Variant& style) {
    if (!host_ || !host_->loaded())
        return;
    // A style left out counts as 0, the only style that starts the timer for the Initialize sub.
    const int s = style.isMissing() || style.isEmpty() ? 0 : vb::CInt(style);
    host_->setSizeAndPlace(storedWidth_, storedHeight_);
    host_->setCaption(caption_);
    if (s == 0)
        host_->startInitializeTimer(100);
    host_->show(s);
}

int32_t UserForm::Width() const {
    return host_ && host_->loaded() ? host_->width() : 0;
}

int32_t UserForm::Height() const {
    return host_ && host_->loaded() ? host_->height() : 0;
}

// Changes only the stored size, which reaches the window at the next Show. With the 15 twips per
// pixel used without a host, 300 pixels become 4500 twips, and anything above 2184 pixels
// overflows.
void UserForm::setWidth(int32_t pixels) {
    const double perPixel = host_ ? host_->twipsPerPixelX() : 15.0;
    storedWidth_ = DialogUnitsToTwips(pixels, perPixel);
}

void UserForm::setHeight(int32_t pixels) {
    const double perPixel = host_ ? host_->twipsPerPixelY() : 15.0;
    storedHeight_ = DialogUnitsToTwips(pixels, perPixel);
}

void UserForm::setCaption(const std::string& caption) {
    caption_ = caption;
    if (host_ && host_->loaded())
        host_->setCaption(caption);
}

// The close is queued under the form's key rather than done here, so a sub that closes its own
// form can still run to its end.
void UserForm::CloseForm() {
    requireServices().queueWindowClose(key_);
}

void UserForm::Hide() {
    if (host_ && host_->loaded())
        host_->hide();
}

bool UserForm::Visible() const {
    return host_ && host_->loaded() && host_->visible();
}

void UserForm::ClearPopupMenu() {
    popup_.clear();
}

void UserForm::AddPopup(const std::string& key, const std::string& description,
                        const vb::Variant& checked) {
    // Tested before adding: the 101st item is still accepted and the 102nd raises.
    if (popup_.size() >= maxPopupItems)
        vb::raise(vb::errSubscriptOutOfRange);
    // Only a real Boolean True sets the tick; a number such as 1 or the text "True" leaves the
    // item unticked.
    const bool tick = checked.type() == vb::VarType::Boolean && checked.get<bool>();
    popup_.push_back({key, {description, tick}});
}

// The list is kept after the choice, so the same menu appears again until ClearPopupMenu empties
// it.
std::string UserForm::PopupSelection() {
    std::vector<MenuChoice> items;
    for (const auto& [key, entry] : popup_)
        items.push_back({key, entry.first, entry.second});
    return requireServices().showPopup(items);
}

// ---- the host's events -------------------------------------------------------

void UserForm::UserFormLoad() {
    // The empty mark is -1 and not 0, because senderIndex answers 0 for an unknown sender and such
    // a click would otherwise count as the cancel button.
    cancelIndex_ = -1;
    defaultIndex_ = -1;
    inOnChange_ = false;
    typeCounters_.fill(0);
    moduleBound_ = false;
    handlers_.clear();
    basic::ScriptIde* ide = formEngine().ide;
    if (ide) {
        initializeProc_ = ide->FindProc(initializeDeclaration);
        showPopupProc_ = ide->FindProc(showPopupDeclaration);
        formUnloadProc_ = ide->FindProc(formUnloadDeclaration);
        try {
            moduleName_ = ide->WindowName(0);
            return;
        } catch (...) {
            // A script run from its file is in no window: its path names it.
        }
    }
    moduleName_ = formEngine().currentMacroFile ? formEngine().currentMacroFile() : std::string();
}

// Binds at the first event that needs the module. A failed attempt is not remembered, so the next
// event tries again.
bool UserForm::BindScriptModule() {
    if (moduleBound_)
        return true;
    basic::ScriptIde* ide = formEngine().ide;
    moduleBound_ = ide && ide->InstanceModule(moduleName_);
    return moduleBound_;
}

namespace {
// A counter rather than a flag, since a running sub can set off another event: the inner sub ends
// at 1, and CodeRunning stays true until the outer one ends.
int subsRunning = 0;
} // namespace

bool UserForm::CodeRunning() {
    return subsRunning > 0;
}

// Returns true only if the sub ran to its end. The arguments are the caller's own vector, from
// which FireOnChange and QueryUnloadForm read the script's answer afterwards.
bool UserForm::callProc(const std::shared_ptr<basic::ScriptProcedure>& proc,
                        std::vector<vb::Variant>& arguments) {
    basic::ScriptIde* ide = formEngine().ide;
    if (!ide || !proc)
        return false;
    // The destructor lowers the count on every way out, including a script error.
    struct Running {
        Running() { ++subsRunning; }
        ~Running() { --subsRunning; }
    } running;
    try {
        ide->engine().CallProc(proc, arguments);
        return true;
    } catch (...) {
        return false;
    }
}

bool UserForm::callHandler(int index, const std::string& event,
                           std::vector<vb::Variant>& arguments) {
    if (index < 1 || std::size_t(index) >= handlers_.size() || handlers_[index].isEmpty())
        return false;
    try {
        vb::Variant name(event);
        vb::Variant found = automation::typeLibrary().invoke(handlers_[index], "Item",
                                                             automation::InvokeKind::PropertyGet,
                                                             std::span<vb::Variant>(&name, 1));
        // If the item found is no script procedure the cast gives null, which callProc turns into
        // false.
        auto proc = std::dynamic_pointer_cast<basic::ScriptProcedure>(found.object());
        return callProc(proc, arguments);
    } catch (...) {
        return false;
    }
}

// Any sender without a readable Tag gives 0, which callHandler rejects.
int UserForm::senderIndex() {
    if (!EventSender)
        return 0;
    auto tag = EventSender->get("Tag");
    if (!tag)
        return 0;
    try {
        return vb::CInt(*tag);
    } catch (...) {
        return 0;
    }
}

void UserForm::RunInitialize() {
    if (!host_)
        return;
    // Stopping the timer first makes the sub run once per start, however long it takes.
    host_->stopInitializeTimer();
    BindScriptModule();
    // The form takes no input until Initialize has ended, so no event meets a half-prepared
    // dialog.
    host_->setEnabled(false);
    std::vector<vb::Variant> arguments;
    try {
        auto self = shared_from_this();
        arguments.push_back(vb::Variant(vb::ObjectRef(self)));
    } catch (...) {
        arguments.push_back(vb::Variant(vb::ObjectRef()));
    }
    // The host lives on if the sub closes the form: it goes on a later tick.
    auto keep = weak_from_this();
    callProc(initializeProc_, arguments);
    // The expiry test has to stay first, since host_ belongs to the form and must not be read once
    // the form is gone.
    if (!keep.expired() && host_ && host_->loaded())
        host_->setEnabled(true);
}

// The cancel button unloads the form without running its own Click sub. cancelPressed_ is set
// before the unload so that QueryUnloadForm asks Form_Unload whatever the unload mode is.
void UserForm::FireClick() {
    const int i = senderIndex();
    if (i == cancelIndex_) {
        cancelPressed_ = true;
        if (host_)
            host_->unload();
        return;
    }
    if (!BindScriptModule())
        return;
    std::vector<vb::Variant> none;
    callHandler(i, "Click", none);
}

// The guard drops change events raised by the writes to Active below. With Active at True, the
// control shows False while the sub runs; the sub receives True, and if it leaves that alone the
// control returns to True, while an answer of 0 leaves it at False.
void UserForm::FireOnChange() {
    if (inOnChange_)
        return;
    inOnChange_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{inOnChange_};
    std::shared_ptr<LiveControl> led = EventSender;
    const int i = senderIndex();
    if (!led)
        return;
    auto active = led->get("Active");
    const bool s = active && vb::CBool(*active);
    if (!BindScriptModule())
        return;
    led->set("Active", vb::Variant(!s));
    std::vector<vb::Variant> arguments{vb::Variant(s)};
    callHandler(i, "OnChange", arguments);
    bool after = s;
    try {
        after = vb::CBool(arguments[0]);
    } catch (...) {
    }
    led->set("Active", vb::Variant(after));
}

void UserForm::FireTimer() {
    // The timer is held from the start: subs dispatched meanwhile do not
    // change which one is restored.
    std::shared_ptr<LiveControl> timer = EventSender;
    if (!timer)
        return;
    auto enabled = timer->get("Enabled");
    const bool e = enabled && vb::CBool(*enabled);
    const int i = senderIndex();
    if (ScriptingServices* s = services())
        s->debugStatus("UserTimer   " + std::to_string(i));
    if (BindScriptModule()) {
        // Switched off while the sub runs, so a slow sub is not entered again by its own timer.
        timer->set("Enabled", vb::Variant(false));
        auto keep = weak_from_this();
        std::vector<vb::Variant> none;
        callHandler(i, "Timer", none);
        // A form that is gone or being removed gets no timer restarted; the expiry test protects
        // the read of removing_.
        if (keep.expired() || removing_)
            return;
    }
    timer->set("Enabled", vb::Variant(e));
}

void UserForm::FormMouseDown(int button) {
    if (button != 2)
        return;
    std::vector<vb::Variant> none;
    callProc(showPopupProc_, none);
}

// A nonzero cancel keeps the window. Form_Unload may refuse first; an answer of 1 is passed back
// and nothing else happens. A sub that is absent, fails or answers something unreadable counts as
// consent.
void UserForm::QueryUnloadForm(int16_t& cancel, int unloadMode) {
    if (unloadMode == 0 || cancelPressed_) {
        // Cleared at once, so a refused cancel does not colour the next unload.
        cancelPressed_ = false;
        std::vector<vb::Variant> arguments{vb::Variant(int16_t(cancel))};
        if (callProc(formUnloadProc_, arguments)) {
            int16_t answer = 0;
            try {
                answer = vb::CInt(arguments[0]);
            } catch (...) {
            }
            if (answer != 0) {
                cancel = answer;
                return;
            }
        }
    }
    if (!removing_ && host_)
        host_->restoreIfMinimized();
    if (unloadMode == 0) {
        // The main window's timer removes the form from UserForms.
        auto* s = services();
        if (s)
            s->queueWindowClose(key_);
        // With services the unload is held back, because the queued close will do it; without them
        // it goes ahead now.
        cancel = s ? 1 : 0;
        return;
    }
    cancel = 0;
}

// The handlers and subs are dropped before the module is freed, so the form no longer holds any of
// them at that point.
void UserForm::ReleaseHandlers() {
    handlers_.clear();
    initializeProc_.reset();
    showPopupProc_.reset();
    formUnloadProc_.reset();
    if (moduleBound_) {
        if (auto* ide = formEngine().ide)
            ide->FreeModule(moduleName_);
        moduleBound_ = false;
    }
}

// Dropping the host after the unload leaves nothing for the destructor to unload a second time.
void UserForm::UnloadHost() {
    if (!host_ || !host_->loaded())
        return;
    removing_ = true;
    host_->unload();
    host_.reset();
}

// ---- UserFormsCollection -------------------------------------------------------

std::shared_ptr<UserForm> UserFormsCollection::Add(int32_t formType) {
    if (formType < ufMDIChild || formType > ufDesign)
        return nullptr;
    auto form = std::make_shared<UserForm>();
    // The number is taken only after the host was created, so a failed InitHost uses none. Numbers
    // are not given back on removal: after UserForm1 and UserForm2, removing the second makes the
    // next one UserForm3.
    form->InitHost(formType);
    ++nextFormNumber_;
    const std::string key = "UserForm" + std::to_string(nextFormNumber_);
    members_.add(form, key);
    form->setKey(key);
    form->setCaption(key);
    return form;
}

std::shared_ptr<UserForm> UserFormsCollection::Item(const vb::Variant& indexKey) const {
    return members_.at(members_.positionOf(indexKey));
}

void UserFormsCollection::Remove(const vb::Variant& indexKey) {
    const std::size_t position = members_.positionOf(indexKey);
    // This reference keeps the form alive through UnloadHost, although the list has already let it
    // go.
    auto form = members_.at(position);
    members_.remove(position);
    form->UnloadHost();
}

void UserFormsCollection::Clear() {
    for (int32_t i = Count(); i >= 1; --i)
        Remove(vb::Variant(i));
}

} // namespace scripting
