#include "navigation/ProfileSwitch.h"

#include <filesystem>
#include <stdexcept>

#include "common/Log.h"
#include "store/Settings.h"

namespace mesarion::navigation {

void ProfileSwitch::use(const std::string& name) {
  const std::string problem = data::profileNameProblem(name);
  if (!problem.empty()) throw std::runtime_error(problem);
  const std::filesystem::path folder = data::profileFolder(profile_.root, name);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw std::runtime_error("No se puede crear la carpeta " + folder.string() + ": " + ec.message());
  auto settings = std::make_unique<engine::Settings>(folder / engine::Settings::kFileName);
  engine_.useDataFolder(folder, std::move(settings));
  profile_.name = name;
  engine::log::info("Perfil: " + name);
}

}  // namespace mesarion::navigation
