// Gives the test program an empty HKEY_CURRENT_USER of its own for each test. Every encoder stores
// its settings there, so tests would otherwise hand them to each other, even across processes.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string>

#include "src/multimedia/dshowflt/baseclasses/handles.h"

namespace {

class PrivateUserRegistry : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        // A test that crashed may have left the key of an earlier process with this number.
        SHDeleteKeyA(HKEY_CURRENT_USER, path_.c_str());
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path_.c_str(), key_.Put()), ERROR_SUCCESS);
        ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, key_.Get()), ERROR_SUCCESS);
    }

    void OnTestEnd(const testing::TestInfo&) override {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        SHDeleteKeyA(HKEY_CURRENT_USER, path_.c_str());
    }

    const std::string path_ = R"(Software\QVMJ2K test )" + std::to_string(GetCurrentProcessId());
    UniqueKey key_;
};

const bool installed =
    (testing::UnitTest::GetInstance()->listeners().Append(new PrivateUserRegistry), true);

}  // namespace
