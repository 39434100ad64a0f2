// Gives the test program an empty HKEY_CURRENT_USER of its own for each test. Every encoder stores
// its settings there, so tests would otherwise hand them to each other, even across processes.
#include <optional>

#include "tests/src/multimedia/dshowflt/host/private_registry.h"

namespace {

class PrivateUserRegistry : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { user_.emplace(HKEY_CURRENT_USER); }
    void OnTestEnd(const testing::TestInfo&) override { user_.reset(); }

    std::optional<PrivateRegistry> user_;
};

const bool installed =
    (testing::UnitTest::GetInstance()->listeners().Append(new PrivateUserRegistry), true);

}  // namespace
