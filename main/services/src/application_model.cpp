/*
 * Passes program-wide requests on to whoever can serve them: status text to the host, channel-list
 * updates to the shell of the current object context, messages to `ui`. Without a shell or a `ui`
 * the request is dropped.
 */
#include "services/application_model.h"

#include "objects/object_context.h"

namespace shell {

ApplicationModel::ApplicationModel(ShellState& state, ApplicationHost& host)
    : localIPs([](const std::string& text) {
          // Looked up at each call, not at construction, when the context may hold another shell
          // or none.
          if (auto* shell = objects::context().shell)
              shell->MessageBox(text);
      }),
      state_(state), host_(host) {}

void ApplicationModel::DebugStatus(const std::string& text) {
    if (state_.flags.debugMessages)
        host_.showStatus(text);
}

ApplicationModel::~ApplicationModel() = default;

void ApplicationModel::UpdateChannelList(int tab) {
    if (auto* shell = objects::context().shell)
        shell->UpdateChannelList(tab);
}

void ApplicationModel::MessageBox(const std::string& text) {
    if (ui)
        ui->MessageBox(text, Buttons::Ok, titleDefault);
}

} // namespace shell
