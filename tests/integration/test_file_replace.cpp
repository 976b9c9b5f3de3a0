// Outputs replace their file only when complete: a failed or abandoned write keeps the old file and
// leaves no temporary behind; the finished file has ordinary permissions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host_files.h"

namespace fs = std::filesystem;

namespace
{
std::string ReadAll(const fs::path& p)
{
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t CountEntries(const fs::path& dir)
{
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
    ++n;
  return n;
}

struct FileReplaceTest : ::testing::Test
{
  fs::path dir = fs::temp_directory_path() / ("pantor_file_replace_" + std::to_string(::getpid()));
  void SetUp() override
  {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
};
}  // namespace

TEST_F(FileReplaceTest, CommitReplacesAndAbandonKeepsTheOldFile)
{
  const fs::path target = dir / "frame.png";
  std::string error;
  ASSERT_TRUE(hostrt::ReplaceFileContent(target.string(), "old", &error)) << error;
  struct stat st = {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

  {
    hostrt::FileReplacement file(target.string());
    ASSERT_TRUE(file.Ready(&error)) << error;
    EXPECT_EQ(fs::path(file.TempPath()).parent_path(), dir);
    EXPECT_EQ(fs::path(file.TempPath()).extension(), ".png");
    std::ofstream(file.TempPath()) << "half";
    // Destroyed without a commit: as if the write failed half way.
  }
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_EQ(CountEntries(dir), 1u);

  ASSERT_TRUE(hostrt::ReplaceFileContent(target.string(), "new", &error)) << error;
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_EQ(CountEntries(dir), 1u);
}

TEST_F(FileReplaceTest, TwoWritersGetTheirOwnTemporaries)
{
  const fs::path target = dir / "scene.json";
  hostrt::FileReplacement a(target.string()), b(target.string());
  ASSERT_NE(a.TempPath(), b.TempPath());
  std::ofstream(a.TempPath()) << "first";
  std::ofstream(b.TempPath()) << "second";
  std::string error;
  ASSERT_TRUE(a.Commit(&error)) << error;
  ASSERT_TRUE(b.Commit(&error)) << error;
  EXPECT_EQ(ReadAll(target), "second");
  EXPECT_EQ(CountEntries(dir), 1u);
}

TEST_F(FileReplaceTest, AMissingFolderIsReportedWithTheSystemsReason)
{
  std::string error;
  EXPECT_FALSE(hostrt::ReplaceFileContent((dir / "no" / "such.json").string(), "x", &error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}
