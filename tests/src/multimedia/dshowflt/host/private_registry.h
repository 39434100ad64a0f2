// While it lives, a predefined registry root of this process is an empty key of its own.
#pragma once

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string>

#include "src/multimedia/dshowflt/baseclasses/com/handles.h"

class PrivateRegistry {
public:
    explicit PrivateRegistry(HKEY root) : root_(root) {
        // A test that crashed may have left the key of an earlier process with this number.
        SHDeleteKeyA(root_, path_.c_str());
        EXPECT_EQ(RegCreateKeyA(root_, path_.c_str(), key_.Put()), ERROR_SUCCESS);
        EXPECT_EQ(RegOverridePredefKey(root_, key_.Get()), ERROR_SUCCESS);
    }
    ~PrivateRegistry() {
        RegOverridePredefKey(root_, nullptr);
        SHDeleteKeyA(root_, path_.c_str());
    }

private:
    const HKEY root_;
    const std::string path_ = R"(Software\QVMJ2K test )" + std::to_string(GetCurrentProcessId());
    UniqueKey key_;
};
