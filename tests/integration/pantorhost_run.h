// Runs the built pantorhost and gathers its exit status, standard output and standard error.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// "NODE.ID": a parameter as pantorhost's --set and --press name it.
inline std::string Param(const char* node, int id)
{
  return std::string(node) + "." + std::to_string(id);
}

struct HostRun
{
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs pantorhost with args (already quoted for the shell where needed); standard error goes through errFile.
// runner: a program that runs pantorhost, with its own arguments, or variables of its environment (empty:
// none); program: the pantorhost to run (empty: the build's).
inline HostRun RunPantorhost(const std::string& args, const std::string& errFile, const std::string& runner = "",
                             const std::string& program = "")
{
  const std::string cmd = runner + (runner.empty() ? "" : " ") + (program.empty() ? PANTORHOST : "'" + program + "'") +
                          " " + args + " 2>'" + errFile + "'";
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
