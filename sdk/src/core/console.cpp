// The host console: one line per GePrint, echoed to standard output and kept for inspection. Every line is kept
// with its controls escaped (a plug-in's line may carry a document's or an object's name), so it stays one line
// wherever it is shown.
#include <cstdio>
#include <mutex>

#include "c4d_general.h"
#include "host_console.h"
#include "host_terminal_text.h"

namespace
{
std::mutex g_mutex;
std::vector<std::string> g_lines;
std::vector<std::string> g_warnings;
bool g_echo = true;
bool g_warningEcho = true;
}  // namespace

void GePrint(const String& line)
{
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lines.push_back(hostrt::TerminalText(line.GetStd()));
  if (g_echo)
  {
    std::fputs(g_lines.back().c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}

namespace hostrt
{
std::vector<std::string> ConsoleLines()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_lines;
}

void ClearConsole()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lines.clear();
}

void HostWarning(const std::string& line)
{
  std::lock_guard<std::mutex> lock(g_mutex);
  g_warnings.push_back(hostrt::TerminalText(line));
  if (g_warningEcho)
  {
    std::fputs(g_warnings.back().c_str(), stderr);
    std::fputc('\n', stderr);
  }
}

std::vector<std::string> HostWarnings()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_warnings;
}

void ClearHostWarnings()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  g_warnings.clear();
}

void SetHostWarningEcho(bool echo)
{
  std::lock_guard<std::mutex> lock(g_mutex);
  g_warningEcho = echo;
}

void SetConsoleEcho(bool echo)
{
  std::lock_guard<std::mutex> lock(g_mutex);
  g_echo = echo;
}
}  // namespace hostrt
