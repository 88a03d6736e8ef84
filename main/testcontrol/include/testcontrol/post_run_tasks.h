// Post-run tasks: steps attached to a setup that run after a test run has
// stopped (bring the run's files into the channel list, then plot, tabulate
// or script chosen channels of them). PostRunTasksCollection is the one list
// of the loaded setup, Application.PRTasks to scripts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "automation/keyed_list.h"
#include "testcontrol/neighbours.h"
#include "vbrt/variant.h"

namespace automation {
class TypeLibrary;
}

namespace testcontrol {

// The six task modes a user can choose, in the order "Select Post Run Task"
// offers them; any other word makes a "None" task.
inline constexpr const char* kPostRunModes[] = {"Transfer", "OverPlot", "MultiPlot",
                                                "XYPlot",   "Table",    "Script"};

class PostRunTask : public vb::Object, public PostRunTaskSettings {
  public:
    std::string className() const override { return "PostRunTask"; }
    std::string Key, DisplayName;
    // Stores the path; a path that is not empty names the task by its file
    // ("brake.PLT").
    void SetFilePath(const std::string& path) override;
    // Every PRChans name followed by one blank.
    std::string ChanListString() const;
};

class PostRunTasksCollection : public vb::Object, public PostRunTasks {
  public:
    std::string className() const override { return "PostRunTasksCollection"; }

    int16_t NumChecked() const;
    // No operation fills the current-task slot: Nothing until one does.
    std::shared_ptr<PostRunTask> CurTask() const { return current_; }
    std::shared_ptr<PostRunTask> AddTask(const std::string& mode);
    std::shared_ptr<PostRunTask> Task(const vb::Variant& indexKey) const;
    void RemoveTask(const vb::Variant& indexKey);
    std::vector<std::shared_ptr<PostRunTask>> members() const { return tasks_.items(); }

    PostRunTaskSettings& Add(const std::string& type) override { return *AddTask(type); }
    int32_t Count() override { return int32_t(tasks_.count()); }
    PostRunTaskSettings& Item(int32_t index) override { return *Task(vb::Variant(index)); }
    void Remove(int32_t index) override { RemoveTask(vb::Variant(index)); }
    void Move(int32_t index, int32_t direction) override;
    void Clear() override;
    // Runs the checked tasks through the runner the program installed.
    void PerformPostRunTasks() override;

    std::function<void()> Runner;

  private:
    automation::KeyedList<std::shared_ptr<PostRunTask>> tasks_;
    int32_t serial_ = 0; // never lowered: a key is not given twice
    std::shared_ptr<PostRunTask> current_;
};

void registerPostRunTaskClasses(automation::TypeLibrary& library);

} // namespace testcontrol
