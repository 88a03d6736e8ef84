/*
 * Keeps the ordered steps that follow a test run and offers them to automation. Tasks are shared
 * pointers, so a task taken from the collection outlives its removal while someone holds it. They
 * are found by a position from 1 or by the key that AddTask gives them. The collection does none
 * of the work itself: PerformPostRunTasks calls Runner, which has to be installed beforehand. The
 * registration functions at the end wrap these same methods, so automation calls pass through the
 * same checks.
 */
#include "testcontrol/post_run_tasks.h"

#include "registration_helpers.h"

namespace testcontrol {

// plot.bas in any folder gives "plot.BAS", and a.b.c gives "a.B". Without a slash, find_last_of
// returns npos, and adding 1 wraps to 0, so the whole path is the name. An empty path is stored
// but leaves DisplayName as it was.
void PostRunTask::SetFilePath(const std::string& path) {
    FilePath = path;
    if (path.empty())
        return;
    // The name up to its first dot, a dot, and the next piece upper-cased.
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    std::size_t dot = name.find('.');
    if (dot == std::string::npos) {
        DisplayName = name;
        return;
    }
    std::string second = name.substr(dot + 1);
    // With no further dot, find returns npos and the whole piece is kept.
    second = second.substr(0, second.find('.'));
    // toupper is undefined for negative values, so a char goes through unsigned char first.
    for (char& c : second)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    DisplayName = name.substr(0, dot) + "." + second;
}

std::string PostRunTask::ChanListString() const {
    std::string text;
    for (const auto& chan : PRChans->items())
        text += chan->ChanName + " ";
    return text;
}

int16_t PostRunTasksCollection::NumChecked() const {
    int16_t n = 0;
    for (const auto& task : tasks_.items())
        n += task->Checked ? 1 : 0;
    return n;
}

// The mode must match an entry of kPostRunModes exactly, case included; an unknown one is no error
// but gives a "None" task.
std::shared_ptr<PostRunTask> PostRunTasksCollection::AddTask(const std::string& mode) {
    std::string known = "None";
    for (const char* m : kPostRunModes)
        if (mode == m)
            known = mode;
    auto task = std::make_shared<PostRunTask>();
    // serial_ only rises, so a removed task's key is not given out again, as a key made from the
    // count could be.
    task->Key = "PRTask" + std::to_string(++serial_);
    task->TaskMode = task->DisplayName = known;
    tasks_.add(task, task->Key);
    return task;
}

std::shared_ptr<PostRunTask> PostRunTasksCollection::Task(const vb::Variant& indexKey) const {
    return tasks_.at(tasks_.positionOf(indexKey));
}

void PostRunTasksCollection::RemoveTask(const vb::Variant& indexKey) {
    tasks_.remove(tasks_.positionOf(indexKey));
}

// Moves a task by one place; other distances, and moves past either end, do nothing. A moved task
// has lost its key and is found by position only.
void PostRunTasksCollection::Move(int32_t index, int32_t direction) {
    const int32_t count = Count(), target = index + direction;
    if (count < 2 || index < 1 || index > count || (direction != -1 && direction != 1) ||
        target < 1 || target > count)
        return;
    // Taken out and put back without its key, as the collection's moves do.
    std::shared_ptr<PostRunTask> task = Task(vb::Variant(index));
    tasks_.remove(std::size_t(index));
    // The count is now one lower. Of A, B, C, moving A by 1 has target 2 and goes in before C,
    // giving B, A, C. Moving B by 1 has target 3, past the two that are left, so it is appended.
    if (target > Count())
        tasks_.add(task);
    else
        tasks_.add(task, std::nullopt, std::size_t(target));
}

void PostRunTasksCollection::Clear() {
    // Runs from the last to the first, so that the positions still to be removed do not shift.
    for (int32_t i = Count(); i >= 1; --i)
        tasks_.remove(std::size_t(i));
}

void PostRunTasksCollection::PerformPostRunTasks() {
    if (Runner)
        Runner();
}

namespace {

using namespace registration;

void registerTask(automation::TypeLibrary& library) {
    using T = PostRunTask;
    ClassBuilder<T> b("PostRunTask", "A step that runs after a test run has stopped.");
    b.property(
         "TaskMode", {}, [](T& o, Arguments&) { return Variant(o.TaskMode); },
         [](T& o, Arguments& a) {
             o.TaskMode = vb::CStr(a.assigned());
             return none;
         })
        .property(
            "FilePath", {}, [](T& o, Arguments&) { return Variant(o.FilePath); },
            [](T& o, Arguments& a) {
                // Goes through SetFilePath, so that DisplayName follows the new path.
                o.SetFilePath(vb::CStr(a.assigned()));
                return none;
            })
        .fileName()
        .property("PRChans", {}, [](T& o, Arguments&) { return object(o.PRChans); })
        .registerIn(library);
}

void registerCollection(automation::TypeLibrary& library) {
    using T = PostRunTasksCollection;
    ClassBuilder<T> b("PostRunTasksCollection", "The post-run tasks of the loaded setup.");
    b.method("NumChecked", {}, [](T& o, Arguments&) { return Variant(o.NumChecked()); })
        .property("CurTask", {}, [](T& o, Arguments&) { return object(o.CurTask()); })
        .method("Add", {{"TaskMode", VarType::String, true}},
                [](T& o, Arguments& a) {
                    // TaskMode is optional; when it is left out, AddTask gets an empty mode.
                    return object(o.AddTask(a.has(0) ? a.asString(0) : std::string()));
                })
        .method("Clear", {},
                [](T& o, Arguments&) {
                    o.Clear();
                    return none;
                })
        .property("Count", {}, [](T& o, Arguments&) { return Variant(o.Count()); })
        .method("Item", {{"IndexKey"}}, [](T& o, Arguments& a) { return object(o.Task(a[0])); })
        .method("Remove", {{"IndexKey"}},
                [](T& o, Arguments& a) {
                    o.RemoveTask(a[0]);
                    return none;
                })
        .method("Move", {{"Index", VarType::Integer}, {"direction", VarType::Integer}},
                [](T& o, Arguments& a) {
                    o.Move(a.asInteger(0), a.asInteger(1));
                    return none;
                })
        .enumerateMembers()
        .defaultMember("Item")
        .registerIn(library);
}

} // namespace

void registerPostRunTaskClasses(automation::TypeLibrary& library) {
    registerTask(library);
    registerCollection(library);
}

} // namespace testcontrol
