// A folder of the test program's own for its scratch files, made on first
// use and removed with everything in it when the program ends, whether its
// tests passed or failed.
#ifndef TESTS_UNIT_COMMON_SCRATCH_H
#define TESTS_UNIT_COMMON_SCRATCH_H

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

inline const std::string &scratchFolder() {
  struct folder {
    std::string path;
    folder() {
      std::random_device random;
      std::error_code ec;
      for (int attempt = 0; path.empty() && attempt < 100; ++attempt) {
        const std::string candidate = ::testing::TempDir() + "survey-unit-" +
                                      std::to_string(random());
        if (std::filesystem::create_directory(candidate, ec))
          path = candidate;
      }
      if (path.empty())
        std::abort(); // nowhere to write: no test could run
    }
    ~folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const folder made;
  return made.path;
}

/// The path of a scratch file named \p name.
inline std::string scratchFile(const std::string &name) {
  return scratchFolder() + "/" + name;
}

#endif
