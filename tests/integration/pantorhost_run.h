// Test helper: runs the pantorhost program and collects its exit status and output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct HostRun
{
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs pantorhost with args (already quoted where needed); standard error goes through a file in dir.
inline HostRun RunPantorhost(const std::string& args, const std::filesystem::path& dir)
{
  const std::string errFile = (dir / "stderr.txt").string();
  const std::string cmd = std::string(PANTORHOST) + " " + args + " 2>'" + errFile + "'";
  HostRun r;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof(buf), p))
    r.out.append(buf, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errFile);
  std::stringstream s;
  s << in.rdbuf();
  r.err = s.str();
  return r;
}
