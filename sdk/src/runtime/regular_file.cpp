// Opening files from outside for reading, and reading JSON from them with a limit on nesting.
#include "regular_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace hostrt
{
ReadFile OpenRegularFile(const std::string& path, std::string* why, int* error)
{
  int dummy = 0;
  int& number = error ? *error : dummy;
  // Without O_NONBLOCK the opening of a FIFO itself would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
  {
    number = errno;
    *why = std::strerror(number);
    return nullptr;
  }
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode))
  {
    number = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    *why = number ? std::strerror(number) : "not a regular file";
    ::close(fd);
    return nullptr;
  }
  // Reads of a regular file wait for their data as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1)
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f)
  {
    number = errno;
    *why = std::strerror(number);
    ::close(fd);
    return nullptr;
  }
  number = 0;
  return ReadFile(f);
}

namespace
{
// Builds the JSON document like the library's own parser and stops at the first list or object nested deeper
// than kMaxJsonNesting, keeping where it is (the place in the style of the reader's errors); with strict checks
// also at the first key given twice in one object and the first text or key that holds a NUL character.
template <typename Json>
class NestingLimitedParser : public nlohmann::json_sax<Json>
{
  using Base = nlohmann::json_sax<Json>;

public:
  NestingLimitedParser(Json& root, bool strict) : _dom(root, false), _strict(strict) {}

  bool null() override { return Value() && _dom.null(); }
  bool boolean(bool v) override { return Value() && _dom.boolean(v); }
  bool number_integer(typename Base::number_integer_t v) override { return Value() && _dom.number_integer(v); }
  bool number_unsigned(typename Base::number_unsigned_t v) override { return Value() && _dom.number_unsigned(v); }
  bool number_float(typename Base::number_float_t v, const typename Base::string_t& s) override
  {
    return Value() && _dom.number_float(v, s);
  }
  bool string(typename Base::string_t& v) override
  {
    return WholeText(v, _frames.size(), "a text") && Value() && _dom.string(v);
  }
  bool binary(typename Base::binary_t& v) override { return Value() && _dom.binary(v); }
  bool start_object(std::size_t n) override { return Open(false) && _dom.start_object(n); }
  bool key(typename Base::string_t& k) override
  {
    if (!WholeText(k, _frames.size() - 1, "a key") || !UniqueKey(k))
      return false;
    _frames.back().key = k;
    return _dom.key(k);
  }
  bool end_object() override { return Close() && _dom.end_object(); }
  bool start_array(std::size_t n) override { return Open(true) && _dom.start_array(n); }
  bool end_array() override { return Close() && _dom.end_array(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override
  {
    _error = e.what();
    return false;
  }

  // The parser's own words when the text is not JSON; empty otherwise.
  const std::string& Error() const { return _error; }
  // Where the nesting went too deep; empty when it did not.
  const std::string& TooDeep() const { return _tooDeep; }
  // The place and what the strict checks refused; empty when they refused nothing.
  const std::string& Refused() const { return _refused; }

private:
  struct Frame
  {
    bool array = false;
    size_t index = 0;            // arrays: the elements completed so far
    std::string key;             // objects: the current key
    std::set<std::string> keys;  // objects, strict checks: the keys so far
  };

  bool Refuse(const std::string& place, const std::string& what)
  {
    _refused = (place.empty() ? "" : place + ": ") + what;
    return false;
  }

  // A text or key (what) whole as the host keeps it: without a NUL character. Its place is the Path through
  // the given frames.
  bool WholeText(const std::string& text, size_t frames, const char* what)
  {
    return !_strict || text.find('\0') == std::string::npos ||
           Refuse(Path(frames), std::string(what) + " holds a NUL character");
  }

  // A key not given before in the innermost object.
  bool UniqueKey(const std::string& key)
  {
    return !_strict || _frames.back().keys.insert(key).second ||
           Refuse(Path(_frames.size() - 1), "the key \"" + key + "\" appears twice");
  }

  // A value completed inside the innermost list.
  bool Value()
  {
    if (!_frames.empty() && _frames.back().array)
      ++_frames.back().index;
    return true;
  }

  bool Open(bool array)
  {
    if (_frames.size() >= kMaxJsonNesting)
    {
      _tooDeep = Path();
      return false;
    }
    _frames.push_back(Frame{array, 0, {}, {}});
    return true;
  }

  bool Close()
  {
    _frames.pop_back();
    return Value();
  }

  // The place of the value being read, through the outer frames (all of them by default): the place of the
  // innermost object itself through all but the last.
  std::string Path(size_t frames = std::string::npos) const
  {
    std::string path;
    for (size_t i = 0; i < std::min(frames, _frames.size()); ++i)
    {
      const Frame& f = _frames[i];
      path += f.array ? "[" + std::to_string(f.index) + "]" : (path.empty() ? f.key : "." + f.key);
    }
    return path;
  }

  nlohmann::detail::json_sax_dom_parser<Json> _dom;
  bool _strict = false;
  std::vector<Frame> _frames;
  std::string _error, _tooDeep, _refused;
};
}  // namespace

template <typename Json>
JsonRead ReadJsonFile(const std::string& path, Json* out, std::string* why, JsonChecks checks)
{
  ReadFile file = OpenRegularFile(path, why);
  if (!file)
    return JsonRead::CannotOpen;
  Json root;
  NestingLimitedParser<Json> parser(root, checks == JsonChecks::Strict);
  Json::sax_parse(file.get(), &parser);
  if (!parser.TooDeep().empty())
  {
    *why = parser.TooDeep() + ": nested deeper than " + std::to_string(kMaxJsonNesting) + " levels";
    return JsonRead::NotJson;
  }
  if (!parser.Refused().empty())
  {
    *why = parser.Refused();
    return JsonRead::NotJson;
  }
  if (!parser.Error().empty())
  {
    *why = "not valid JSON: " + parser.Error();
    return JsonRead::NotJson;
  }
  *out = std::move(root);
  return JsonRead::Ok;
}

template JsonRead ReadJsonFile(const std::string&, nlohmann::json*, std::string*, JsonChecks);
template JsonRead ReadJsonFile(const std::string&, nlohmann::ordered_json*, std::string*, JsonChecks);

namespace
{
// The process's one inotify instance, which reports writes to the files being read. Closing an instance that
// watched a file waits for the kernel's grace period (milliseconds), too long for each picture read: each read
// adds its watch here and takes it off again. The events of all watches are read by whichever read looks first
// and counted for their watch; reads of one file share its watch.
class WriteWatches
{
public:
  static WriteWatches& Get()
  {
    static WriteWatches watches;
    return watches;
  }

  // The watch of the file open as fd and the writes counted for it so far; -1 where none can be set.
  int Add(int fd, unsigned long long* writes)
  {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_inotify < 0)
      return -1;
    const std::string own = "/proc/self/fd/" + std::to_string(fd);
    const int wd = ::inotify_add_watch(_inotify, own.c_str(), IN_MODIFY);
    if (wd < 0)
      return -1;
    // Writes reported before the watch was this read's count for the reads before it.
    Drain();
    Watch& watch = _watches[wd];
    ++watch.readers;
    *writes = watch.writes;
    return wd;
  }

  void Remove(int wd)
  {
    std::lock_guard<std::mutex> lock(_mutex);
    const auto found = _watches.find(wd);
    if (found == _watches.end() || --found->second.readers > 0)
      return;
    ::inotify_rm_watch(_inotify, wd);
    _watches.erase(found);
  }

  // Whether a write to the watched file was reported since the given count.
  bool WrittenSince(int wd, unsigned long long writes)
  {
    std::lock_guard<std::mutex> lock(_mutex);
    Drain();
    const auto found = _watches.find(wd);
    return found == _watches.end() || found->second.writes != writes;
  }

private:
  struct Watch
  {
    int readers = 0;
    unsigned long long writes = 0;
  };

  WriteWatches() : _inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

  // Counts the events waiting. A lost event (the queue overflowed) or a queue that cannot be read counts as a
  // write to every file watched.
  void Drain()
  {
    alignas(struct inotify_event) char events[16 * (sizeof(struct inotify_event) + NAME_MAX + 1)];
    for (;;)
    {
      const ssize_t n = ::read(_inotify, events, sizeof events);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
      {
        if (n == 0 || errno != EAGAIN)
          CountWriteToAll();
        return;
      }
      for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= n;)
      {
        const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
        if (event->mask & IN_Q_OVERFLOW)
          CountWriteToAll();
        else if (const auto found = _watches.find(event->wd); found != _watches.end())
          ++found->second.writes;
        at += ssize_t(sizeof(struct inotify_event) + event->len);
      }
    }
  }

  void CountWriteToAll()
  {
    for (auto& [wd, watch] : _watches)
      ++watch.writes;
  }

  std::mutex _mutex;
  const int _inotify;
  std::map<int, Watch> _watches;
};
}  // namespace

FileState::FileState(int fd)
{
  // The watch comes first, so that any write after the state below is reported. It is set on the open file itself
  // (its name in /proc), not on whatever its path leads to by now.
  _watch = WriteWatches::Get().Add(fd, &_writes);
  struct stat st;
  _known = ::fstat(fd, &st) == 0;
  if (_known)
  {
    _size = (long long)st.st_size;
    _modified = st.st_mtim;
    _statusChanged = st.st_ctim;
    _links = (unsigned long long)st.st_nlink;
  }
}

FileState::~FileState()
{
  if (_watch >= 0)
    WriteWatches::Get().Remove(_watch);
}

bool FileState::Changed(int fd) const
{
  struct stat st;
  if (!_known || ::fstat(fd, &st) != 0)
    return true;
  const auto same = [](const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  if ((long long)st.st_size != _size || !same(st.st_mtim, _modified))
    return true;
  // Any event is a write: the watch asks for nothing else.
  if (_watch >= 0)
    return WriteWatches::Get().WrittenSince(_watch, _writes);
  // A change of links (the file renamed over, then unlinked) changes the status time alone.
  return (unsigned long long)st.st_nlink == _links && !same(st.st_ctim, _statusChanged);
}
}  // namespace hostrt
