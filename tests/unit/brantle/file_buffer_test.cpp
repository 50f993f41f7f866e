// The window over a log file: the same bytes and seeks as the whole file in
// memory, whatever the block and window sizes.
#include "memory.h"
#include "scratch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <istream>

namespace {

TEST(fileBuffer, ReadsAndStepsBackAsTheWholeFileWould) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i)
    bytes += std::to_string(i * 7919 % 1000) + (i % 13 == 0 ? "\n" : ";");
  const std::string path =
      scratchFile("window.csv");
  std::ofstream(path, std::ios::binary) << bytes;

  for (std::size_t block : {1u, 7u, 64u, 1u << 20})
    for (std::size_t window : {0u, 3u, 100u}) {
      fileBuffer file(path, block, window);
      memoryBuffer memory(bytes);
      std::istream a(&file), b(&memory);
      std::string wordA, wordB;
      for (int step = 0; a >> wordA; ++step) {
        ASSERT_TRUE(b >> wordB);
        ASSERT_EQ(wordA, wordB) << block << " " << window;
        // Back over the word (within the window or not) and on again.
        if (step % 5 == 0 && !a.eof()) {
          a.seekg(a.tellg() - static_cast<std::streamoff>(wordA.size()));
          b.seekg(b.tellg() - static_cast<std::streamoff>(wordB.size()));
          ASSERT_EQ(a.tellg(), b.tellg());
          ASSERT_TRUE(a >> wordA);
          ASSERT_TRUE(b >> wordB);
          ASSERT_EQ(wordA, wordB);
        }
      }
      EXPECT_FALSE(b >> wordB);
    }
  std::remove(path.c_str());
}

} // namespace
