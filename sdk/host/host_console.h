// Host-side view of the console: what plug-ins printed.
#pragma once

#include <string>
#include <vector>

namespace hostrt
{
// Every line printed since the last clear, in order, its controls escaped (hostrt::TerminalText).
std::vector<std::string> ConsoleLines();
void ClearConsole();
// A problem the host itself meets (an image file it cannot read, a string table it cannot load): kept apart
// from the plug-ins' console, and written at once as one line to standard error (pantorhost shows the
// console only after a step, the warning is shown as it happens).
void HostWarning(const std::string& line);
// Every warning since the last clear, in order.
std::vector<std::string> HostWarnings();
void ClearHostWarnings();
// Whether warnings go to standard error (on by default).
void SetHostWarningEcho(bool echo);
// Whether printed lines also go to standard output (on by default).
void SetConsoleEcho(bool echo);
}  // namespace hostrt
