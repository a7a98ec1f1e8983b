#pragma once
// A fresh folder per test, removed with everything in it afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tools/SystemFiles.h"

namespace corvanta {

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = test::MakeTempFolder(); }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path folder_;
};

}  // namespace corvanta
