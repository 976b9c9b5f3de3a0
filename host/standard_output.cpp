// The checked standard output stream.
#include "standard_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ext/stdio_sync_filebuf.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "document_source.h"
#include "host_files.h"

namespace pantorhost
{
namespace
{
// The first failure's reason is kept here: stdio drops its buffer and the reason with it.
int g_outputError = 0;
// Where that stream writes: standard output, or standard error while an output file is standard output.
int g_printTo = STDOUT_FILENO;

ssize_t WriteStandardOutput(void*, const char* data, size_t size)
{
  if (const int err = hostrt::WriteAll(g_printTo, data, size))
  {
    if (g_outputError == 0)
      g_outputError = err;
    errno = err;
    return 0;
  }
  return ssize_t(size);
}

// True when the file name leads to the file standard output writes to (a link to /dev/stdout, /dev/fd/1,
// the file standard output was redirected into).
bool NamesStandardOutput(const std::string& name)
{
  struct stat file = {}, out = {};
  return !name.empty() && ::stat(name.c_str(), &file) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
         file.st_dev == out.st_dev && file.st_ino == out.st_ino;
}
}  // namespace

void RouteStandardOutput()
{
  // A standard stream that is closed gets a descriptor that refuses writes (and reads nothing), so that no
  // file opened later takes its number and receives what is printed.
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
    {
      const int held = ::open("/dev/null", O_RDONLY | O_NOCTTY);
      if (held >= 0 && held != fd)
      {
        ::dup2(held, fd);
        ::close(held);
      }
    }
  cookie_io_functions_t functions{};
  functions.write = &WriteStandardOutput;
  FILE* stream = ::fopencookie(nullptr, "w", functions);
  if (!stream)
    return;
  std::setvbuf(stream, nullptr, ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
  stdout = stream;
  // The command-line parser's help and messages go through the same stream.
  // (Never destroyed: the stream is flushed once more as the program ends.)
  static auto* const buffer = new __gnu_cxx::stdio_sync_filebuf<char>(stream);
  std::cout.rdbuf(buffer);
}

int FinishStandardOutput()
{
  std::cout.flush();
  errno = 0;
  if (std::fflush(stdout) != 0 && g_outputError == 0)
    g_outputError = errno ? errno : EIO;
  return g_outputError;
}

void KeepStandardOutputFor(const std::string& output)
{
  if (NamesStandardOutput(output))
    g_printTo = STDERR_FILENO;
}

bool StandardOutputWritten(std::string* why)
{
  if (const int err = FinishStandardOutput())
  {
    *why = std::string("cannot write standard output: ") + std::strerror(err);
    return false;
  }
  return true;
}
}  // namespace pantorhost
