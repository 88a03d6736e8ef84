#include "export/export_tool.h"

#include "shell/session.h"

namespace exporttool {

namespace {

// Until the WriteFile writer and the ASCII output are part of the program,
// a write pass says so and counts every file as not written.
class ProgramWriter : public ExportWriter {
  public:
    explicit ProgramWriter(shell::Session& session) : session_(session) {}
    bool writeChannels(objects::ChannelsCollection&, const OutputFormat& format,
                       const std::string& path, int32_t) override {
        return refuse(path, format.key);
    }
    bool writeAscii(objects::ChannelsCollection&, const std::string& path, bool) override {
        return refuse(path, "VerboseASCII");
    }

  private:
    bool refuse(const std::string& path, const std::string& key) {
        session_.MessageBox("The writer of " + key +
                            " files is not part of this build yet: " + path + " was not written.");
        return false;
    }
    shell::Session& session_;
};

} // namespace

std::unique_ptr<ExportWriter> makeExportWriter(shell::Session& session) {
    return std::make_unique<ProgramWriter>(session);
}

} // namespace exporttool
