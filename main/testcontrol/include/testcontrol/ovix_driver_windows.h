// The Ovix drivers' windows, when the program has windows (kept apart from
// the driver so that window code need not see the model's headers).
#pragma once

namespace testcontrol {

class OvixNodeDriver;

class OvixDriverWindows {
  public:
    virtual ~OvixDriverWindows() = default;
    virtual void Show(OvixNodeDriver& driver) = 0;
    virtual void Unload(OvixNodeDriver& driver) = 0;
};
void setOvixDriverWindows(OvixDriverWindows* windows);

} // namespace testcontrol
