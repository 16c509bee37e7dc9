// The school tests' main: one PostgreSQL cluster for the whole program.
#include <gtest/gtest.h>

#include <memory>

#include "school/PostgresFixture.h"

namespace mesarion::testing {

namespace {

PostgresCluster* theCluster = nullptr;

class ClusterEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    cluster_ = std::make_unique<PostgresCluster>();
    theCluster = cluster_.get();
  }
  void TearDown() override {
    theCluster = nullptr;
    cluster_.reset();
  }

 private:
  std::unique_ptr<PostgresCluster> cluster_;
};

}  // namespace

PostgresCluster& cluster() {
  if (theCluster == nullptr) throw std::runtime_error("no PostgreSQL cluster");
  return *theCluster;
}

}  // namespace mesarion::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new mesarion::testing::ClusterEnvironment);
  return RUN_ALL_TESTS();
}
