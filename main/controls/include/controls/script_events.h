// The controls' events raised to script code: each adapter answers a
// control's event interface by raising the event by name with its
// arguments as Variants, by-reference ones read back after the handler ran.
// A user form connects them to its script's subs.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "controls/combo_control.h"
#include "controls/grid_control.h"
#include "controls/list_control.h"
#include "vbrt/variant.h"

namespace controls {

using RaiseEvent = std::function<void(const std::string& name, std::span<vb::Variant> arguments)>;

class ScriptListEvents : public ListControlEvents {
  public:
    explicit ScriptListEvents(RaiseEvent raise) : raise_(std::move(raise)) {}
    void SetSelectedItems() override;
    void MoveRow(int32_t& direction) override;
    void IncludeRow(int32_t row, bool& ok, const std::vector<std::string>& fields) override;
    void DeleteAction() override;
    void ShowPopup() override;

  private:
    RaiseEvent raise_;
};

class ScriptComboEvents : public ComboControlEvents {
  public:
    explicit ScriptComboEvents(RaiseEvent raise) : raise_(std::move(raise)) {}
    void ShowPopup() override;

  private:
    RaiseEvent raise_;
};

class ScriptGridEvents : public GridEvents {
  public:
    explicit ScriptGridEvents(RaiseEvent raise) : raise_(std::move(raise)) {}
    void CellChoices(int32_t row, int32_t col, std::string& choices) override;
    void CellChanged(std::string& errmsg, int32_t row, int32_t col,
                     const std::string& newvalue) override;
    void FormResize() override;

  private:
    RaiseEvent raise_;
};

} // namespace controls
