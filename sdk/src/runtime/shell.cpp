// Opening web pages and files with the user's default application: the opener program is started with
// an argument vector (posix_spawnp), never through a shell, so an address or a path is one argument
// whatever characters it holds.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "c4d_general.h"
#include "host_console.h"
#include "host_shell.h"

extern char** environ;

namespace
{
std::mutex g_mutex;
std::string g_opener;  // set by SetOpener; empty: the environment's or xdg-open
std::vector<std::vector<std::string>> g_opened;

constexpr auto kOpenerStartTime = std::chrono::seconds(3);  // how long an opener is given to fail
constexpr auto kOpenerPoll = std::chrono::milliseconds(10);

// The opener's end, once it has ended; waited for until deadline at most. False while it still runs.
bool WaitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, int* status, int* error)
{
  for (;;)
  {
    const pid_t waited = waitpid(pid, status, WNOHANG);
    if (waited == pid)
      return true;
    if (waited < 0 && errno != EINTR)
    {
      *error = errno;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(kOpenerPoll);
  }
}

// Runs the opener with args; true when it exited with 0, or still runs after kOpenerStartTime: an opener
// may stay for as long as the program it started (a browser, a viewer), so it is then left to run on its
// own in a session of its own, and reaped by a thread of its own when it ends. It reads nothing and writes
// to /dev/null, so that it holds none of the host's streams: a caller reading those sees their end when the
// host ends. When it cannot start or fails in time, the host says so on its own warning line, since the
// caller (a plug-in's button or command) need not look at the answer.
bool RunOpener(std::vector<std::string> args)
{
  const std::string program = hostrt::Opener();
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_opened.push_back(args);
  }
  const std::string failed = "cannot open " + args.front() + " with " + program + ": ";
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&files);
  posix_spawnattr_init(&attributes);
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.c_str(), &files, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0)
  {
    hostrt::HostWarning(failed + std::strerror(spawned));
    return false;
  }
  int status = 0, error = 0;
  if (!WaitUntil(pid, std::chrono::steady_clock::now() + kOpenerStartTime, &status, &error))
  {
    std::thread([pid] {
      int ended = 0;
      while (waitpid(pid, &ended, 0) < 0 && errno == EINTR)
      {
      }
    }).detach();
    return true;
  }
  if (error != 0)
  {
    hostrt::HostWarning(failed + std::strerror(error));
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return true;
  hostrt::HostWarning(failed + (WIFEXITED(status) ? "it exited with status " + std::to_string(WEXITSTATUS(status))
                                                  : "it was ended by signal " + std::to_string(WTERMSIG(status))));
  return false;
}
}  // namespace

Bool GeOpenHTML(const String& webaddress)
{
  if (webaddress.GetStd().empty())
    return false;
  return RunOpener({webaddress.GetStd()});
}

Bool OpenWithDefaultApplication(const Char* path, const Char* parameters)
{
  if (!path || !*path)
    return false;
  std::vector<std::string> args{path};
  if (parameters && *parameters)
    args.emplace_back(parameters);
  return RunOpener(args);
}

namespace hostrt
{
void SetOpener(const std::string& program)
{
  std::lock_guard<std::mutex> lock(g_mutex);
  g_opener = program;
}

std::string Opener()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_opener.empty())
    return g_opener;
  const char* env = std::getenv("PANTOR_OPENER");
  return env && *env ? env : "xdg-open";
}

std::vector<std::vector<std::string>> OpenedItems()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_opened;
}

void ClearOpenedItems()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  g_opened.clear();
}
}  // namespace hostrt
