// Outputs replace their file only when complete: a failed or abandoned write keeps the old file and
// leaves no temporary behind; a new file has ordinary permissions, a replaced one keeps its own, its owner,
// its ACL and its extended attributes, and the temporary is its writer's alone from its first byte. Links
// are written through, devices and pipes written into, and any name the folder takes leaves room for the
// temporary. The files of a set replace their targets together or not at all.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <tuple>

#include "host_files.h"
#include "host_render.h"
#include "pantorhost_run.h"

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

// What a shell command prints; an empty text when it fails.
std::string Shell(const std::string& command)
{
  FILE* p = ::popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof(buf), p))
    out.append(buf, n);
  return ::pclose(p) == 0 ? out : "";
}

// A row's set-up commands with "{dir}" and "{file}" standing for the row's folder and file, quoted.
std::string SetUpCommands(std::string commands, const fs::path& folder, const fs::path& file)
{
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"{dir}", folder.string()}, {"{file}", file.string()}})
    for (size_t at = commands.find(key); at != std::string::npos; at = commands.find(key, at + value.size()))
      commands.replace(at, key.size(), "'" + value + "'");
  return commands;
}

// A file's permissions, ACL and extended attributes of every namespace, as the system's tools print them.
std::string Attributes(const fs::path& p)
{
  struct stat st = {};
  ::stat(p.c_str(), &st);
  return std::to_string(st.st_mode & 07777) + "\n" +
         Shell("getfacl --omit-header --absolute-names '" + p.string() + "'") +
         Shell("getfattr --absolute-names -d -m - '" + p.string() + "' | tail -n +2");
}

// Runs a replacement as the user nobody; whether it succeeded and its reason.
std::pair<bool, std::string> ReplaceAsNobody(const fs::path& target, const std::string& content)
{
  int out[2];
  if (::pipe(out) != 0)
    return {false, "no pipe"};
  const pid_t child = ::fork();
  if (child == 0)
  {
    ::close(out[0]);
    std::string why;
    const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
                    hostrt::ReplaceFileContent(target.string(), content, &why);
    (void)!::write(out[1], why.data(), why.size());
    ::_exit(ok ? 0 : 1);
  }
  ::close(out[1]);
  std::string why;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof(buf))) > 0;)
    why.append(buf, size_t(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, why};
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
  // Whether the test's folder takes ACLs and user extended attributes (root's tools set them).
  bool TakesAclsAndAttributes() const
  {
    const fs::path probe = dir / "probe";
    std::ofstream(probe) << "";
    std::string name = probe.string();
    name = "'" + name + "'";
    const bool takes =
      std::system(("setfacl -m u:nobody:r-- " + name + " && setfattr -n user.probe -v 1 " + name).c_str()) == 0;
    fs::remove(probe);
    return takes;
  }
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

// Names another user changes in a folder it may write lead the writer nowhere else: the content goes into
// the temporary made or the pipe found, through Write or by the name a writer that opens files takes, never
// into the file a link put at their names since.
TEST_F(FileReplaceTest, NamesChangedDuringTheWriteLeadNowhereElse)
{
  const fs::path victim = dir / "victim";
  const fs::path target = dir / "out.png";
  const fs::path moved = dir / "moved";
  struct Row
  {
    const char* what;
    bool pipe;    // the target is a pipe, swapped; else the temporary is
    bool byName;  // written by opening WritePath, as OpenImageIO's writers are
  };
  const Row rows[] = {{"a pipe, Write", true, false},
                      {"a pipe, by name", true, true},
                      {"the temporary, Write", false, false},
                      {"the temporary, by name", false, true}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    std::ofstream(victim) << "precious";
    if (row.pipe)
      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    else
      std::ofstream(target) << "old";
    std::string error;
    {
      hostrt::FileReplacement file(target.string());
      ASSERT_TRUE(file.Ready(&error)) << error;
      const fs::path swapped = row.pipe ? target : fs::path(file.TempPath());
      fs::rename(swapped, moved);
      fs::create_symlink(victim, swapped);
      // The pipe's reader is there before the writer, and reads what the pipe holds once it is closed.
      const int reader = row.pipe ? ::open(moved.c_str(), O_RDONLY | O_NONBLOCK) : -1;
      if (row.byName)
        std::ofstream(file.WritePath(), std::ios::binary) << "new";
      else
        EXPECT_TRUE(file.Write("new", 3));
      (void)file.Commit(&error);
      if (row.pipe)
      {
        char got[16] = {};
        EXPECT_EQ(::read(reader, got, sizeof(got)), 3);
        EXPECT_STREQ(got, "new");
        ::close(reader);
      }
    }
    EXPECT_EQ(ReadAll(victim), "precious");
    fs::remove(target);
    fs::remove(moved);
  }
}

// A file or pipe another user put in a sticky folder that others may write is written only where the system
// lets root write it (fs.protected_regular, fs.protected_fifos): kept owned by the other user, the picture
// went to that user. Each row is held against the system's own answer, an open for writing of a second file
// put there alike; a refused write names the system's reason and keeps the file.
TEST_F(FileReplaceTest, AFileAnotherUserPutInAStickyFolderIsWrittenWhereTheSystemLetsIt)
{
  // The rules are the machine's: set for the rows, then put back.
  struct Settings
  {
    const char* names[2] = {"/proc/sys/fs/protected_regular", "/proc/sys/fs/protected_fifos"};
    std::string before[2];
    bool Set(int regular, int fifos) const
    {
      const int levels[2] = {regular, fifos};
      for (int i = 0; i < 2; ++i)
        if (!(std::ofstream(names[i]) << levels[i]).flush())
          return false;
      return true;
    }
    ~Settings()
    {
      for (int i = 0; i < 2; ++i)
        if (!before[i].empty())
          std::ofstream(names[i]) << before[i];
    }
  } settings;
  for (int i = 0; i < 2; ++i)
    settings.before[i] = ReadAll(settings.names[i]);
  if (::geteuid() != 0 || settings.before[0].empty() || settings.before[1].empty() ||
      !settings.Set(std::stoi(settings.before[0]), std::stoi(settings.before[1])))
    GTEST_SKIP() << "the rules on sticky folders need root and /proc/sys/fs";

  const uid_t nobody = 65534;
  const struct
  {
    const char* what;
    bool pipe;
    mode_t folderMode;
    uid_t folderOwner, fileOwner;
    int level;
    bool written;
  } rows[] = {
      {"a file, anyone writes the folder, rule off", false, 01777, 0, nobody, 0, true},
      {"a file, anyone writes the folder", false, 01777, 0, nobody, 1, false},
      {"a file, the group writes the folder, level 1", false, 01770, 0, nobody, 1, true},
      {"a file, the group writes the folder, level 2", false, 01770, 0, nobody, 2, false},
      {"a file of the folder's owner", false, 01777, nobody, nobody, 2, true},
      {"a file of the writer's own", false, 01777, 0, 0, 2, true},
      {"a pipe, rule off", true, 01777, 0, nobody, 0, true},
      {"a pipe, anyone writes the folder", true, 01777, 0, nobody, 1, false},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.what);
    const fs::path folder = dir / "sticky";
    fs::remove_all(folder);
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), row.folderOwner, 0), 0);
    ASSERT_EQ(::chmod(folder.c_str(), row.folderMode), 0);
    const fs::path target = folder / "out.json", probe = folder / "probe.json";
    for (const fs::path& p : {target, probe})
    {
      if (row.pipe)
        ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0);
      else
        std::ofstream(p) << "old";
      ASSERT_EQ(::chown(p.c_str(), row.fileOwner, row.fileOwner), 0);
      ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
    }
    ASSERT_TRUE(row.pipe ? settings.Set(0, row.level) : settings.Set(row.level, 0));
    // The system's answer: an open that may create, as a shell's redirection does (a pipe without a reader
    // answers ENXIO once it is allowed).
    const int opened = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    const bool allowed = opened >= 0 || errno == ENXIO;
    if (opened >= 0)
      ::close(opened);
    ASSERT_EQ(allowed, row.written) << "the system's rule differs from the row's";

    const int reader = row.pipe ? ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    std::string error;
    const bool ok = hostrt::ReplaceFileContent(target.string(), "new", &error);
    ASSERT_TRUE(settings.Set(0, 0));
    EXPECT_EQ(ok, row.written) << error;
    if (!row.written)
    {
      EXPECT_EQ(error, "cannot write " + target.string() + ": Permission denied");
    }
    if (row.pipe)
    {
      char got[8] = {};
      EXPECT_EQ(::read(reader, got, sizeof(got) - 1), row.written ? 3 : 0) << got;
      ::close(reader);
    }
    else
      EXPECT_EQ(ReadAll(target), row.written ? "new" : "old");
    EXPECT_EQ(CountEntries(folder), 2u);
  }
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

// The temporary is its writer's alone from the moment it exists until it gets the file's permissions,
// whether it replaces a file or makes one: another user watching the folder, who opens each name as soon as
// it appears or its permissions change, never gets it open while a root's file, closed to that user by its
// permissions or its ACL, is replaced again and again.
TEST_F(FileReplaceTest, TheTemporaryIsItsWritersAloneFromTheStart)
{
  if (::geteuid() != 0)
    GTEST_SKIP() << "another user's attempt needs root";
  const fs::path target = dir / "private.json";
  std::ofstream(target) << "old";
  ::chmod(target.c_str(), 0644);
  for (const fs::path& path : {target, dir / "new.json"})
  {
    hostrt::FileReplacement file(path.string());
    ASSERT_TRUE(file.Write("new", 3));
    struct stat st = {};
    ASSERT_EQ(::stat(file.TempPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << path;
  }

  // Rows: how the file and its folder are set up (shell commands, "{dir}" and "{file}" as named), each one
  // shutting the watcher (nobody, of the group nogroup) out of the old file and the new one.
  struct Row
  {
    const char* what;
    const char* setUp;
    bool acl;
  };
  const Row rows[] = {
    {"a private file", "chmod 600 {file}", false},
    {"a default ACL naming the watcher", "setfacl -d -m u:nobody:rw- {dir} && chmod 640 {file}", true},
    {"an ACL shutting out the owning group", "chgrp 65534 {file} && setfacl -m g::---,u:daemon:rw-,o::--- {file}", true},
  };
  ::chmod(dir.c_str(), 0755);
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    if (row.acl && !TakesAclsAndAttributes())
      continue;
    const fs::path folder = dir / std::to_string(&row - rows);
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0755);
    const fs::path file = folder / "private.json";
    std::ofstream(file) << "old";
    const std::string setUp = SetUpCommands(row.setUp, folder, file);
    ASSERT_EQ(std::system(setUp.c_str()), 0) << setUp;

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t watcher = ::fork();
    if (watcher == 0)
    {
      // Exits 1 on a readable descriptor of any file the writer made or changed, 0 when told to stop.
      ::alarm(60);
      const int watch = ::inotify_init1(0);
      const int at = ::open(folder.c_str(), O_PATH | O_DIRECTORY);
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0 || watch < 0 ||
          ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_ATTRIB) < 0)
        ::_exit(2);
      (void)!::write(ready[1], "r", 1);
      alignas(inotify_event) char events[8192];
      for (;;)
      {
        const ssize_t n = ::read(watch, events, sizeof(events));
        if (n <= 0)
          ::_exit(3);
        for (ssize_t i = 0; i < n;)
        {
          const auto* event = reinterpret_cast<const inotify_event*>(events + i);
          if (event->len > 0 && std::string(event->name) == "stop")
            ::_exit(0);
          if (event->len > 0 && ::openat(at, event->name, O_RDONLY) >= 0)
            ::_exit(1);
          i += ssize_t(sizeof(inotify_event) + event->len);
        }
      }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    std::string error;
    for (int i = 0; i < 200; ++i)
      ASSERT_TRUE(hostrt::ReplaceFileContent(file.string(), "secret " + std::to_string(i), &error)) << error;
    std::ofstream(folder / "stop") << "";
    int status = 0;
    ASSERT_EQ(::waitpid(watcher, &status, 0), watcher);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the watcher's status " << status;
  }
}

// A replaced file keeps its ACL exactly and its extended attributes, written by the library and by
// pantorhost: a named user keeps its entry and the owning group stays shut out, an entry taken away from
// what the folder's default ACL gave stays away, a file without an ACL gets none from the folder.
TEST_F(FileReplaceTest, AReplacedFileKeepsItsAclAndExtendedAttributes)
{
  if (!TakesAclsAndAttributes())
    GTEST_SKIP() << "the test's folder takes no ACLs or user extended attributes";
  struct Row
  {
    const char* what;
    const char* setUp;  // shell commands, "{dir}" the row's folder and "{file}" its file (made 0600 first)
  };
  const Row rows[] = {
    {"a named user", "setfacl -m u:nobody:rw-,g::--- {file} && setfattr -n user.note -v hi {file}"},
    {"an entry removed", "setfacl -d -m u:nobody:rw- {dir} && rm {file} && touch {file} && setfacl -x u:nobody {file}"},
    {"no ACL under a default one", "setfacl -d -m u:nobody:rw-,g::r-x {dir} && chmod 640 {file}"},
    {"a narrower mask", "setfacl -m u:nobody:rwx,g::r-x,m::r-- {file} && setfattr -n user.b -v 2 {file}"},
  };
  const std::string scene = std::string(PANTOR_SOURCE_DIR) + "/resources/Examples/Fisheye.json";
  for (const Row& row : rows)
    for (const bool host : {false, true})
    {
      SCOPED_TRACE(std::string(row.what) + (host ? " (pantorhost)" : ""));
      const fs::path folder = dir / (std::string("f") + (host ? "1" : "0") + std::to_string(&row - rows));
      fs::create_directories(folder);
      const fs::path file = folder / "p.json";
      std::ofstream(file) << "old";
      ::chmod(file.c_str(), 0600);
      const std::string setUp = SetUpCommands(row.setUp, folder, file);
      ASSERT_EQ(std::system(setUp.c_str()), 0) << setUp;
      const std::string before = Attributes(file);
      if (host)
      {
        const HostRun r = RunPantorhost("scene '" + scene + "' -o '" + file.string() + "'", (dir / "err.txt").string());
        ASSERT_EQ(r.status, 0) << r.err;
      }
      else
      {
        std::string error;
        ASSERT_TRUE(hostrt::ReplaceFileContent(file.string(), "new", &error)) << error;
      }
      EXPECT_NE(ReadAll(file), "old");
      EXPECT_EQ(Attributes(file), before);
      EXPECT_EQ(CountEntries(folder), 1u);
    }
}

// A new file gets what a plain create gives in its folder: the default ACL masked by the usual 0666, or
// 0666 under the process's mask.
TEST_F(FileReplaceTest, ANewFileGetsWhatAPlainCreateGives)
{
  if (!TakesAclsAndAttributes())
    GTEST_SKIP() << "the test's folder takes no ACLs";
  struct Row
  {
    const char* folderAcl;  // setfacl's arguments for the folder; empty: none
    mode_t mask;
  };
  const Row rows[] = {{"-d -m u:nobody:rwx,g::r-x,o::r--", 022},
                      {"-d -m u::rwx,g::r-x,o::---", 077},
                      {"-d -m u:nobody:r--,g:daemon:rw-,m::rwx", 0},
                      {"", 027}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.folderAcl);
    fs::path folder = dir;
    folder /= std::to_string(&row - rows);
    fs::create_directories(folder);
    if (*row.folderAcl)
    {
      ASSERT_EQ(std::system(("setfacl " + std::string(row.folderAcl) + " '" + folder.string() + "'").c_str()), 0);
    }
    const mode_t old = ::umask(row.mask);
    const int plain = ::open((folder / "plain.json").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    std::string error;
    const bool made = hostrt::ReplaceFileContent((folder / "made.json").string(), "new", &error);
    ::umask(old);
    ASSERT_GE(plain, 0);
    ::close(plain);
    ASSERT_TRUE(made) << error;
    EXPECT_EQ(Attributes(folder / "made.json"), Attributes(folder / "plain.json"));
  }
}

// A writer that may write the file but not own it: the ACL is carried, narrowed as the permissions are (the
// writer's group and everyone else no more than before, the old group now among everyone else); an
// attribute it may not set keeps the old file, with one reason and no temporary.
TEST_F(FileReplaceTest, AWriterThatIsNotTheOwnerCarriesTheAclOrKeepsTheOldFile)
{
  if (::geteuid() != 0)
    GTEST_SKIP() << "owners other than the test's own need root";
  if (!TakesAclsAndAttributes())
    GTEST_SKIP() << "the test's folder takes no ACLs";
  ::chmod(dir.c_str(), 0777);
  const fs::path target = dir / "shared.json";
  std::ofstream(target) << "old";
  ASSERT_EQ(std::system(("setfacl -m u::rw-,u:daemon:rw-,g::r--,o::rw- '" + target.string() + "'").c_str()), 0);
  auto [ok, why] = ReplaceAsNobody(target, "theirs");
  ASSERT_TRUE(ok) << why;
  EXPECT_EQ(ReadAll(target), "theirs");
  // Not rw- for the writer's group: a member of root's group too had only r-- before.
  EXPECT_EQ(Shell("getfacl --omit-header -n '" + target.string() + "'"),
            "user::rw-\nuser:1:rw-\ngroup::r--\nmask::rw-\nother::r--\n\n");
  struct stat st = {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);

  // An attribute of the security namespace needs a privilege the writer lacks.
  ASSERT_EQ(::chown(target.c_str(), 0, 0), 0);
  ASSERT_EQ(std::system(("setfacl -m o::rw- '" + target.string() + "' && setfattr -n security.note -v kept '" +
                         target.string() + "'").c_str()),
            0);
  const std::string before = Attributes(target);
  std::tie(ok, why) = ReplaceAsNobody(target, "lost");
  EXPECT_FALSE(ok);
  EXPECT_EQ(why, "cannot write " + target.string() +
                   ": the extended attribute security.note cannot be kept: Operation not permitted");
  EXPECT_EQ(ReadAll(target), "theirs");
  EXPECT_EQ(Attributes(target), before);
  EXPECT_EQ(CountEntries(dir), 1u);

  // The writer's own read-only file: its user attribute is carried while the temporary is still writable.
  const fs::path own = dir / "own.json";
  std::ofstream(own) << "old";
  ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
  ASSERT_EQ(std::system(("setfattr -n user.note -v kept '" + own.string() + "' && chmod 444 '" + own.string() + "'").c_str()), 0);
  const std::string ownBefore = Attributes(own);
  std::tie(ok, why) = ReplaceAsNobody(own, "new");
  EXPECT_TRUE(ok) << why;
  EXPECT_EQ(ReadAll(own), "new");
  EXPECT_EQ(Attributes(own), ownBefore);
  EXPECT_EQ(CountEntries(dir), 2u);
}
