// Host-side view of the console: what plug-ins printed.
#pragma once

#include <string>
#include <vector>

namespace hostrt
{
// Every line printed since the last clear, in order.
std::vector<std::string> ConsoleLines();
void ClearConsole();
// Whether printed lines also go to standard output (on by default).
void SetConsoleEcho(bool echo);
}  // namespace hostrt
