// Host-side view of the console: what plug-ins printed.
#pragma once

#include <string>
#include <vector>

namespace hostrt
{
// Every line printed since the last clear, in order.
std::vector<std::string> ConsoleLines();
void ClearConsole();
// A problem the host itself meets (an image file it cannot read, a string table it cannot load): kept apart
// from the plug-ins' console, and written as one line to standard error while the echo is on.
void HostWarning(const std::string& line);
// Every warning since the last clear, in order.
std::vector<std::string> HostWarnings();
void ClearHostWarnings();
// Whether printed lines also go to standard output, and warnings to standard error (on by default).
void SetConsoleEcho(bool echo);
}  // namespace hostrt
