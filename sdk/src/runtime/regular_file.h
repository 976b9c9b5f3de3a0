// Opening the files that come from outside (scene files, descriptions, string tables, pictures) for reading.
// Only a regular file is opened: a FIFO would block its reader until some writer comes, a device such as
// /dev/zero never ends, a folder holds nothing to read.
#pragma once

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace hostrt
{
struct FileCloser
{
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using ReadFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens path for reading when it is a regular file (a FIFO is opened without waiting for its writer, then
// refused). Null with a one-line reason otherwise: the system's words, or "not a regular file"; error gets the
// system's error number (EISDIR for a folder, 0 for another file that is no regular file).
ReadFile OpenRegularFile(const std::string& path, std::string* why, int* error = nullptr);

// A file open for reading as it was when the state was taken, to tell whether another program changed it since:
// its size and modification time, and every write to it as the system reports it (inotify). Where no such watch
// can be set (no inotify, too many watches), its status-change time and links stand in for the writes.
class FileState
{
public:
  explicit FileState(int fd);
  ~FileState();
  FileState(const FileState&) = delete;
  FileState& operator=(const FileState&) = delete;
  // Whether the file open as fd has another size now, or was written. A write the system reports counts even when
  // a program set the modification time back; what changes the file's status alone (its permissions, times set,
  // its names: renamed, linked, renamed over and unlinked) does not, since its bytes stay. Without a watch a changed
  // status time counts as a write (a program that sets the modification time back cannot set it), unless the
  // links changed. A file that cannot be looked at has changed.
  bool Changed(int fd) const;

private:
  bool _known = false;
  int _watch = -1;                // the watch that reports the file's writes; -1 without one
  unsigned long long _writes = 0;  // the writes counted for the watch when the state was taken
  long long _size = 0;
  struct timespec _modified = {}, _statusChanged = {};
  unsigned long long _links = 0;
};

// How deep lists and objects may nest in a JSON file from outside: far more than a file needs, few enough
// that reading, evaluating and printing what it holds stay within the stack.
constexpr size_t kMaxJsonNesting = 256;

enum class JsonRead
{
  Ok,
  CannotOpen,  // the file could not be opened: why holds the reason alone
  NotJson,     // why holds "not valid JSON: <the parser's words>" or "<place>: nested deeper than 256 levels"
};

// What a reader refuses beyond what the JSON parser does, each with its place:
// - Strict: an object that holds a key twice ("<place>: the key \"k\" appears twice"), which the parser would
//   take as its last value alone, and a text or key that holds a NUL character ("<place>: a text holds a NUL
//   character", "a key holds ..."), which the host's C strings would cut short.
enum class JsonChecks
{
  AsParsed,
  Strict,
};

// Reads a JSON file from outside into out: a regular file, nested at most kMaxJsonNesting levels deep.
template <typename Json>
JsonRead ReadJsonFile(const std::string& path, Json* out, std::string* why, JsonChecks checks = JsonChecks::AsParsed);

extern template JsonRead ReadJsonFile(const std::string&, nlohmann::json*, std::string*, JsonChecks);
extern template JsonRead ReadJsonFile(const std::string&, nlohmann::ordered_json*, std::string*, JsonChecks);
}  // namespace hostrt
