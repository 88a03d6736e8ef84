#include "export/export_tool.h"

#include "analysis/analysis.h"
#include "analysis/script_classes.h"
#include "objects/channel.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plot_commands.h"
#include "services/application_model.h"
#include "services/callback_messages.h"
#include "export/ascii_output.h"

namespace exporttool {

namespace {

// WriteFile's run over a group, as the script class WriteFile drives it: the
// output type by name, the path, metadata on, copies of the channels with
// the group's X range.
class ProgramWriter : public ExportWriter {
  public:
    explicit ProgramWriter(shell::ApplicationModel& app) : app_(app) {}

    bool writeChannels(objects::ChannelsCollection& group, const OutputFormat& format,
                       const std::string& path, int32_t padWithZeroes) override {
        using namespace objects::modKELOapi;
        analysis::Analysis writer;
        if (!writer.Create("WriteFile")) {
            app_.MessageBox("Cannot create the WriteFile writer.");
            return false;
        }
        struct Release {
            analysis::Analysis& writer;
            ~Release() { writer.Delete(); }
        } release{writer};
        const auto h = KeloHandle(writer.eHandle);
        const auto& names = analysis::WriteFileOutputTypes();
        SetPropString(h, "OutputType", "", -1, names[std::size_t(format.writerType)]);
        writer.setOutput(path);
        SetPropBool(h, "OutputMetaData", "", -1, vb::Variant(true));
        auto channels = writer.Channels();
        for (const auto& c : group.members())
            channels->Add(vb::Variant(vb::ObjectRef(c)));
        plots::CopyXLimits(*channels, group);
        if (std::string(format.key) == "RPCIIITruncated")
            SetPropLong(h, "PadWithZeroes", "", -1, padWithZeroes);
        objects::ProgressScope progress;
        // The writer's messages about this file are collected while it runs
        // and come in one box after it.
        const shell::HeldMessages held =
            shell::RunWithMessagesHeld(app_.state().flags, [&] { return writer.Run(); });
        if (!held.messages.empty())
            app_.MessageBox(held.messages);
        return held.succeeded;
    }

    bool writeAscii(objects::ChannelsCollection& group, const std::string& path,
                    bool withTime) override {
        // The output opens and closes its own progress display.
        return shell::modASCII::SaveChannelsToASCII(group, path, withTime);
    }

  private:
    shell::ApplicationModel& app_;
};

} // namespace

std::unique_ptr<ExportWriter> makeExportWriter(shell::ApplicationModel& app) {
    return std::make_unique<ProgramWriter>(app);
}

} // namespace exporttool
