// Host-side view of what the host hands to the operating system: web pages and files opened with the
// user's default application.
#pragma once

#include <string>
#include <vector>

namespace hostrt
{
// The program that opens addresses and files: "xdg-open" unless the environment variable PANTOR_OPENER
// names another, or SetOpener was called (empty: back to the default). It is started with an argument
// vector, never through a shell: argv = { opener, address or path [, parameters] }.
void SetOpener(const std::string& program);
std::string Opener();

// Everything handed to the opener so far, one entry per call: the arguments after the program name.
std::vector<std::vector<std::string>> OpenedItems();
void ClearOpenedItems();
}  // namespace hostrt
