// A scratch folder under the temporary folder for the life of a test,
// removed with all it holds.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace datamode_test {

class TempDir {
  public:
    // The folder is named prefix and six random characters.
    explicit TempDir(const std::string& prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace datamode_test
