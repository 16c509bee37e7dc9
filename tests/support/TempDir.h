// A fresh folder under the system's temporary directory, removed with the object.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace mesarion::testing {

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X's in this buffer, so the real path is known, and stored, only after
    // the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "mesarion-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    // With an error code, remove_all reports failure without throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the folder while the other object still used it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // Missing parent folders are created, and an existing file is replaced.
  void write(const std::string& relative, const std::string& content) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace mesarion::testing
