#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace nobaru::reader {

// A fresh folder per test, gone afterwards; `File(name)` is a path inside it.
class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string File(const char* name) const { return (dir_ / name).string(); }

  const std::filesystem::path dir_ = std::filesystem::temp_directory_path() /
                                     ("nobaru-reader-" + std::to_string(::getpid()));
};

}  // namespace nobaru::reader
