// Opening web pages and files with the user's default application: the opener program is started with
// an argument vector (posix_spawnp), never through a shell, so an address or a path is one argument
// whatever characters it holds.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "c4d_general.h"
#include "host_console.h"
#include "host_shell.h"

extern char** environ;

namespace
{
std::mutex g_mutex;
std::string g_opener;  // set by SetOpener; empty: the environment's or xdg-open
std::vector<std::vector<std::string>> g_opened;

// Runs the opener with args and waits for it; true when it ran and exited with 0. Otherwise the host says
// so on its own warning line, since the caller (a plug-in's button or command) need not look at the answer.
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
  pid_t pid = 0;
  if (const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ); error != 0)
  {
    hostrt::HostWarning(failed + std::strerror(error));
    return false;
  }
  int status = 0;
  pid_t waited = 0;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR)
  {
  }
  if (waited != pid)
  {
    hostrt::HostWarning(failed + std::strerror(errno));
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
