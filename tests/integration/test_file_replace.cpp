// Outputs replace their file only when complete: a failed or abandoned write keeps the old file and
// leaves no temporary behind; a new file has ordinary permissions, a replaced one keeps its own and its
// owner. Links are written through, devices and pipes written into, and any name the folder takes leaves
// room for the temporary. The files of a set replace their targets together or not at all.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "host_files.h"
#include "host_render.h"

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

// A link stays a link: the file it names is replaced, or made when it is not there yet.
TEST_F(FileReplaceTest, LinksAreWrittenThrough)
{
  fs::create_directories(dir / "real");
  std::ofstream(dir / "real" / "scene.json") << "old";
  fs::create_symlink("real/scene.json", dir / "link.json");
  fs::create_symlink("link.json", dir / "chain.json");
  fs::create_symlink("real/new.json", dir / "dangling.json");
  struct Row
  {
    const char* link;
    const char* file;  // under real/
  };
  for (const Row& row : {Row{"link.json", "scene.json"}, Row{"chain.json", "scene.json"}, Row{"dangling.json", "new.json"}})
  {
    SCOPED_TRACE(row.link);
    std::string error;
    ASSERT_TRUE(hostrt::ReplaceFileContent((dir / row.link).string(), row.link, &error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / row.link));
    EXPECT_EQ(ReadAll(dir / "real" / row.file), row.link);
  }
  EXPECT_EQ(CountEntries(dir), 4u);
  EXPECT_EQ(CountEntries(dir / "real"), 2u);
}

// A device or a pipe is written into and stays what it is; a full device says so in the system's words.
TEST_F(FileReplaceTest, DevicesAndPipesAreWrittenIntoNotReplaced)
{
  const fs::path pipe = dir / "pipe.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto reader = std::async(std::launch::async, [&] { return ReadAll(pipe); });
  std::string error;
  ASSERT_TRUE(hostrt::ReplaceFileContent(pipe.string(), "through the pipe", &error)) << error;
  EXPECT_EQ(reader.get(), "through the pipe");
  EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
  EXPECT_EQ(CountEntries(dir), 1u);

  EXPECT_TRUE(hostrt::ReplaceFileContent("/dev/null", "nothing", &error)) << error;
  EXPECT_FALSE(hostrt::ReplaceFileContent("/dev/full", "too much", &error));
  EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
  for (const char* device : {"/dev/null", "/dev/full"})
    EXPECT_EQ(fs::symlink_status(device).type(), fs::file_type::character) << device;
}

// The longest names a folder takes, in bytes, with letters of one and of two bytes.
TEST_F(FileReplaceTest, LongNamesLeaveRoomForTheTemporary)
{
  std::string accents;
  for (int i = 0; i < 125; ++i)
    accents += "\u00e9";
  for (const std::string& name : {std::string(250, 'a'), std::string(251, 'b') + ".png", accents + ".json",
                                   "." + std::string(254, 'c')})
  {
    SCOPED_TRACE(name.size());
    std::string error;
    ASSERT_TRUE(hostrt::ReplaceFileContent((dir / name).string(), "long", &error)) << error;
    EXPECT_EQ(ReadAll(dir / name), "long");
    fs::remove(dir / name);
    EXPECT_EQ(CountEntries(dir), 0u);
  }
}

// What a signal handler calls removes the temporaries being written; the interrupted file never arrives.
TEST_F(FileReplaceTest, SignalCleanUpRemovesTheTemporaries)
{
  const fs::path target = dir / "frame.png";
  std::ofstream(target) << "old";
  hostrt::FileReplacement file(target.string());
  std::string error;
  ASSERT_TRUE(file.Write("half", 4));
  hostrt::RemoveTemporaries();
  EXPECT_EQ(CountEntries(dir), 1u);
  EXPECT_FALSE(file.Commit(&error));
  EXPECT_EQ(ReadAll(target), "old");
}

// A replaced file keeps its permissions and, as root, its owner and group; a writer that cannot keep them
// leaves no one more rights than before.
TEST_F(FileReplaceTest, AReplacedFileKeepsItsPermissionsAndOwner)
{
  const fs::path target = dir / "private.json";
  std::ofstream(target) << "old";
  ::chmod(target.c_str(), 0600);
  std::string error;
  ASSERT_TRUE(hostrt::ReplaceFileContent(target.string(), "new", &error)) << error;
  struct stat st = {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (::geteuid() != 0)
    GTEST_SKIP() << "owners other than the test's own need root";

  const uid_t other = 65534;
  ASSERT_EQ(::chown(target.c_str(), other, other), 0);
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(hostrt::ReplaceFileContent(target.string(), "newer", &error)) << error;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, other);
  EXPECT_EQ(st.st_gid, other);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // Another user that may write the folder but not give the file root's ownership: it owns the new file,
  // with no more than it could do with the old one (read it), and root's group no longer applies.
  ::chmod(dir.c_str(), 0777);
  ASSERT_EQ(::chown(target.c_str(), 0, 0), 0);
  ::chmod(target.c_str(), 0664);
  const pid_t child = ::fork();
  if (child == 0)
  {
    std::string why;
    const bool ok = ::setgid(other) == 0 && ::setuid(other) == 0 && hostrt::ReplaceFileContent(target.string(), "theirs", &why);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, other);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(CountEntries(dir), 1u);
}

// The files of a set are renamed only together: one that cannot be prepared, or a set given up, leaves
// every target as it was and no temporary.
TEST_F(FileReplaceTest, ASetReplacesAllItsFilesOrNone)
{
  std::ofstream(dir / "a.json") << "old a";
  fs::create_directories(dir / "b.json");
  std::string error;
  {
    hostrt::ReplacementSet files;
    ASSERT_TRUE(hostrt::ReplaceFileContent((dir / "a.json").string(), "new a", &error)) << error;
    EXPECT_EQ(ReadAll(dir / "a.json"), "old a");
    EXPECT_FALSE(hostrt::ReplaceFileContent((dir / "b.json").string(), "new b", &error));
    EXPECT_EQ(files.Prepared(), 1u);
  }
  EXPECT_EQ(ReadAll(dir / "a.json"), "old a");
  EXPECT_EQ(CountEntries(dir), 2u);

  fs::remove(dir / "b.json");
  hostrt::ReplacementSet files;
  for (const char* name : {"a.json", "b.json"})
    ASSERT_TRUE(hostrt::ReplaceFileContent((dir / name).string(), name, &error)) << error;
  EXPECT_EQ(CountEntries(dir), 3u);
  ASSERT_TRUE(files.Commit(&error)) << error;
  EXPECT_EQ(ReadAll(dir / "a.json"), "a.json");
  EXPECT_EQ(ReadAll(dir / "b.json"), "b.json");
  EXPECT_EQ(CountEntries(dir), 2u);
}

// A socket is named as one; a pipe that no one reads, interrupted as a render is, says the render was.
TEST_F(FileReplaceTest, ReasonsNameSocketsAndInterruptions)
{
  const fs::path socketPath = dir / "socket.json";
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  std::string error;
  EXPECT_FALSE(hostrt::ReplaceFileContent(socketPath.string(), "x", &error));
  EXPECT_EQ(error, "cannot write " + socketPath.string() + ": it is a socket: No such device or address");
  ::close(sock);

  const fs::path pipe = dir / "pipe.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct sigaction interrupt{}, old{};
  interrupt.sa_handler = [](int) { hostrt::InterruptRenders(SIGINT); };
  sigemptyset(&interrupt.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &interrupt, &old), 0);
  hostrt::FloatImage image;
  image.Resize(2, 2);
  const std::function<bool(std::string*)> writers[] = {
    [&](std::string* why) { return hostrt::ReplaceFileContent(pipe.string(), "x", why); },
    [&](std::string* why) { return hostrt::WriteImage(image, pipe.string(), false, why); },
  };
  for (const auto& write : writers)
  {
    // The signal comes again until the writer, waiting for a reader, has seen it.
    std::atomic<bool> done{false};
    const pthread_t writer = ::pthread_self();
    std::thread signaller([&] {
      while (!done)
      {
        ::pthread_kill(writer, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    EXPECT_FALSE(write(&error));
    done = true;
    signaller.join();
    hostrt::InterruptRenders(0);
    EXPECT_EQ(error, "render interrupted by SIGINT");
  }
  ::sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(CountEntries(dir), 2u);
}
