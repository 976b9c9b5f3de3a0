// The checked standard output stream and the escaping streams to the terminal, and the print of values.
#include "standard_output.h"

#include <cstdarg>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ext/stdio_sync_filebuf.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "document_source.h"
#include "host_files.h"
#include "host_terminal_text.h"
#include "print.h"

namespace pantorhost
{
namespace
{
// The first failure's reason is kept here: stdio drops its buffer and the reason with it.
int g_outputError = 0;
// Where that stream writes: standard output, or standard error while an output file is standard output.
int g_printTo = STDOUT_FILENO;

// One of the program's two streams to the terminal. Everything printed leaves through Write, which escapes
// every control byte but the line end (hostrt::TerminalLines), so that no name, text or library message can
// steer the terminal, whichever code printed it. A UTF-8 sequence that a buffer's end cuts in two waits for
// its rest, so that its second byte is not taken for a C1 control.
struct TerminalStream
{
  int (*fd)();
  int* error;  // where the first failed write's errno goes, or null
  std::string held;
  void (*before)();  // what goes out first on each write, or null

  // Writes what is held and data, escaped; false with errno when the descriptor refused it.
  bool Write(std::string_view data, bool whole)
  {
    if (before)
      before();
    std::string text = held + std::string(data);
    held.clear();
    if (!whole)
      held = text.substr(text.size() - CutSequence(text));
    text.resize(text.size() - held.size());
    const std::string shown = hostrt::TerminalLines(text);
    if (const int err = hostrt::WriteAll(fd(), shown.data(), shown.size()))
    {
      if (error && *error == 0)
        *error = err;
      errno = err;
      return false;
    }
    return true;
  }

  // The bytes at the end of text that start a UTF-8 sequence without its last byte.
  static size_t CutSequence(const std::string& text)
  {
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back)
    {
      const auto c = static_cast<unsigned char>(text[text.size() - back]);
      if ((c & 0xC0) != 0x80)
      {
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
      }
    }
    return 0;
  }
};

TerminalStream g_out{[] { return g_printTo; }, &g_outputError, {}, nullptr};
// While what the subcommand prints goes to standard error too (KeepStandardOutputFor), it is written before
// anything else there, so that a warning or the reason follows it on a line of its own instead of landing inside
// one of its lines. Never for a real standard output: flushing it here could end the program by SIGPIPE before
// its reason is shown.
TerminalStream g_err{[] { return int(STDERR_FILENO); }, nullptr, {}, [] {
                       if (g_printTo == STDERR_FILENO)
                         std::fflush(stdout);
                     }};

ssize_t WriteStream(void* cookie, const char* data, size_t size)
{
  return static_cast<TerminalStream*>(cookie)->Write(std::string_view(data, size), false) ? ssize_t(size) : 0;
}

// A stdio stream that writes through one of the terminal streams, buffered as given.
FILE* OpenStream(TerminalStream* stream, int buffering)
{
  cookie_io_functions_t functions{};
  functions.write = &WriteStream;
  FILE* file = ::fopencookie(stream, "w", functions);
  if (file)
    std::setvbuf(file, nullptr, buffering, buffering == _IONBF ? 0 : BUFSIZ);
  return file;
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
  FILE* out = OpenStream(&g_out, ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF);
  FILE* err = OpenStream(&g_err, _IONBF);
  if (!out || !err)
    return;
  stdout = out;
  stderr = err;
  // The command-line parser's help and messages go through the same streams.
  // (Never destroyed: the streams are flushed once more as the program ends.)
  static auto* const outBuffer = new __gnu_cxx::stdio_sync_filebuf<char>(out);
  static auto* const errBuffer = new __gnu_cxx::stdio_sync_filebuf<char>(err);
  std::cout.rdbuf(outBuffer);
  std::cerr.rdbuf(errBuffer);
  std::clog.rdbuf(errBuffer);
}

void ReturnToLineStart()
{
  // The program's own carriage return, the one control it sends: what was printed goes first.
  std::fflush(stderr);
  (void)hostrt::WriteAll(STDERR_FILENO, "\r", 1);
}

int FinishStandardOutput()
{
  std::cout.flush();
  errno = 0;
  if (std::fflush(stdout) != 0 && g_outputError == 0)
    g_outputError = errno ? errno : EIO;
  // A sequence cut at the end is written as it is, escaped.
  if (!g_out.held.empty())
    (void)g_out.Write({}, true);
  std::fflush(stderr);
  if (!g_err.held.empty())
    (void)g_err.Write({}, true);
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

namespace print_detail
{
void WriteFormatted(std::FILE* stream, const char* format, ...)
{
  va_list values;
  va_start(values, format);
  std::vfprintf(stream, format, values);
  va_end(values);
}
}  // namespace print_detail
}  // namespace pantorhost
