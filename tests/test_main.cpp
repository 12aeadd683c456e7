// Entry point of every test executable. ctest runs each test in a process of its
// own, several at once; each process works in a fresh folder of its own so that
// files one test writes never meet another's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  char folder[] = "kro-test-XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
    std::perror("cannot make the test's scratch folder");
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  if (chdir("..") == 0) std::filesystem::remove_all(folder, ignored);
  return result;
}
