#include "store/StorageStatus.h"

#include "common/Log.h"

namespace mesarion::engine {

namespace {

// The folder as whoever reads the screen can find it: in full.
std::string folderOf(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(file, ec).parent_path();
  return ec ? file.parent_path().string() : folder.lexically_normal().string();
}

}  // namespace

void StorageStatus::report(const std::filesystem::path& file, std::string_view what, std::string_view detail,
                           bool write) {
  ++failures_;
  if (logged_.insert(std::string(write ? "write " : "read ") + file.string()).second) {
    log::error(std::string(what) + " " + file.string() + ": " + std::string(detail));
  }
}

void StorageStatus::cannotWrite(const std::filesystem::path& file, std::string_view reason) {
  report(file, "Progress will not be saved: cannot write", reason, true);
  if (cannotSave_) return;
  cannotSave_ = true;
  notice_ = std::string(kCannotSave) + "no se puede escribir en la carpeta " + folderOf(file) + ".";
}

void StorageStatus::writeFailed(const std::filesystem::path& file, std::string_view detail) {
  report(file, "Progress was not saved: a write failed in", detail, true);
  if (cannotSave_) return;
  cannotSave_ = true;
  notice_ = std::string(kCannotSave) + "falló una escritura en la carpeta " + folderOf(file) + ".";
}

void StorageStatus::readFailed(const std::filesystem::path& file, std::string_view detail) {
  report(file, "Cannot read", detail, false);
  if (cannotRead_ || cannotSave_) return;
  cannotRead_ = true;
  notice_ = "No se pueden leer los ejercicios: otro programa tiene ocupada la base de datos de la carpeta " +
            folderOf(file) + ".";
}

}  // namespace mesarion::engine
