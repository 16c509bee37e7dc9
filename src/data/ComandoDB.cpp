#include "data/ComandoDB.h"

#include "data/DatabaseError.h"
#include "data/Profiles.h"
#include "engine/Engine.h"

namespace mesarion::data {

ComandoDB::~ComandoDB() {
  if (instance == this) instance = nullptr;
}

void ComandoDB::prepare() {
  // Nothing uses the old connection once this one is `instance`; its statement
  // has been released already, so closing it loses nothing.
  if (instance != nullptr && instance != this) instance->CerrarDB();
  instance = this;
  AbrirDB();
}

void ComandoDB::onRemoved() {
  if (instance == this) instance = nullptr;
}

void ComandoDB::AbrirDB() {
  // A profile's database follows the question bank of the data folder's main one.
  const Profile* profile = engine().services().get<Profile>();
  const std::filesystem::path main = profile != nullptr ? profile->root / DBFileName : std::filesystem::path();
  openFailure_ = 0;
  try {
    db_.open(engine().platform(), DBFileName, main);
  } catch (const DatabaseError& e) {
    openFailure_ = e.code();
    // Another program held the file past the wait: the screen says so, once.
    if (!e.isBusy()) throw;
    engine().storageStatus().readFailed(db_.file(), e.what());
  }
}

void ComandoDB::CerrarDB() { db_.close(); }

GameDatabase& ComandoDB::current() {
  if (instance == nullptr) {
    throw DatabaseError("No database is open", "the scene has no ComandoDB");
  }
  if (!instance->db_.isOpen()) {
    throw DatabaseError("No database is open",
                        "opening " +
                            (instance->db_.file().empty() ? std::string("it") : instance->db_.file().string()) +
                            " failed when the scene started",
                        instance->openFailure_);
  }
  return instance->db_;
}

MESARION_SCRIPT(ComandoDB);

}  // namespace mesarion::data
