// Bad input through pantorhost: every row gives one line with the reason and the exit code, and leaves the
// files it would have written as they were (no output, no temporary, the old file intact).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "c4d_baseobject.h"
#include "c4d_renderdata.h"
#include "pantor_ids.h"
#include "pantorhost_run.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace
{
namespace fs = std::filesystem;

std::string Id(long long id)
{
  return std::to_string(id);
}

// A scene with one camera that carries the tag and render settings with the render effect; extra values go
// into the tag's, the effect's and the render settings' data.
std::string TaggedScene(const std::string& tagData, const std::string& effectData = "",
                        const std::string& renderData = "")
{
  return R"({"render_settings": [{"name": "R", "data": {)" + renderData + R"(}, "effects": [{"type": )" +
         Id(ID_PANTOR360CAM) + R"(, "data": {)" + effectData + R"(}}]}],
            "objects": [{"type": "camera", "name": "Cam", "tags": [{"type": )" + Id(ID_PANTORTAG) +
         R"(, "data": {)" + tagData + R"(}}]}]})";
}

// "<id>": typed, built up in steps (GCC 12 warns about a false overlap in "..." + std::string).
std::string Value(long long id, const std::string& typed)
{
  std::string entry(1, '"');
  entry += Id(id);
  entry += "\": ";
  entry += typed;
  return entry;
}

// Objects nested depth levels deep through "children", or containers through "container".
std::string DeepChildren(int depth)
{
  std::string s = R"({"objects": [)";
  for (int i = 0; i < depth; ++i)
    s += R"({"type": "null", "children": [)";
  s += R"({"type": "null"})";
  for (int i = 0; i < depth; ++i)
    s += "]}";
  return s + "]}";
}

std::string DeepContainers(int depth)
{
  std::string s = R"({"objects": [{"type": "null", "data": {"1": )";
  for (int i = 0; i < depth; ++i)
    s += R"({"container": {"1": )";
  s += R"({"int": 1})";
  for (int i = 0; i < depth; ++i)
    s += "}}";
  return s + "}}]}";
}

struct BadInput
{
  std::string args;    // "{in}": the row's scene file, "{dir}": the test's folder
  std::string scene;   // what the row's scene file holds; empty: no file
  int status;          // exit code
  std::string reason;  // part of the one line on standard error
  std::string warning = {};  // part of a host warning that comes first (the host meets a file it cannot read)
};

class BadInputTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    dir = fs::temp_directory_path() / ("pantor-bad-" + std::to_string(::getpid()));
    fs::create_directories(dir / "folder.json");
    fs::create_directories(dir / "folder.png");
    ::mkfifo((dir / "pipe.json").c_str(), 0600);
    fs::create_directories(dir / "demos" / "Fulldome.json");
    // Names taken by folders after the first files a command writes.
    fs::create_directories(dir / "late" / "Cubemap.json");
    fs::create_directories(dir / "pictures" / "icon.png");
    Write("keep.png", "an earlier picture");
    Write("keep.json", "an earlier scene");
    // A module cut short, a file that is no module at all, and a whole module without its resources.
    const fs::path module = fs::path(PANTOR_PLUGINS_DIR) / "pantor360camr23" / "pantor360camr23.so";
    std::ifstream in(module, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::create_directories(dir / "cut" / "pantor360camr23");
    Write("cut/pantor360camr23/pantor360camr23.so", bytes.substr(0, bytes.size() / 2));
    fs::create_directories(dir / "text" / "pantor360camr23");
    Write("text/pantor360camr23/pantor360camr23.so", std::string(4096, '#'));
    fs::create_directories(dir / "nores" / "pantor360camr23");
    fs::create_symlink(module, dir / "nores" / "pantor360camr23" / "pantor360camr23.so");
    // The whole module with an example that cannot be loaded.
    fs::create_directories(dir / "badex" / "pantor360camr23" / "Examples");
    fs::create_symlink(module, dir / "badex" / "pantor360camr23" / "pantor360camr23.so");
    fs::create_symlink(module.parent_path() / "res", dir / "badex" / "pantor360camr23" / "res");
    Write("badex/pantor360camr23/Examples/Broken.json", "{");
    // A whole module that cannot be read, a folder in which nothing can be made.
    fs::create_directories(dir / "unreadable" / "pantor360camr23");
    Write("unreadable/pantor360camr23/pantor360camr23.so", bytes);
    fs::permissions(dir / "unreadable" / "pantor360camr23" / "pantor360camr23.so", fs::perms::none);
    // A writable file in it, and a socket.
    fs::create_directories(dir / "locked");
    Write("locked/owned.json", "an earlier scene");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    _socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", (dir / "socket.json").c_str());
    ::bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // A scene with an extended attribute its owner may not read (nor write past the permissions): the
    // attribute cannot be carried to the new file. Only where the folder takes user attributes.
    Write("noted.json", "an earlier scene");
    _noted = ::setxattr((dir / "noted.json").c_str(), "user.note", "kept", 4, 0) == 0;
    fs::permissions(dir / "noted.json", fs::perms::owner_write);
  }
  void TearDown() override
  {
    ::close(_socket);
    fs::remove_all(dir);
  }

  void Write(const std::string& name, const std::string& content) const
  {
    std::ofstream(dir / name, std::ios::binary) << content;
  }

  // Every file below the folder with its content (folders as empty entries).
  std::map<std::string, std::string> Snapshot() const
  {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
    {
      std::string content;
      if (e.is_regular_file() && !e.is_symlink() && e.path().extension() != ".so")
      {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        content = s.str();
      }
      files[fs::relative(e.path(), dir).string()] = content;
    }
    return files;
  }

  // Rows that start with "{unprivileged}" run without the power to read or write past file permissions,
  // which root otherwise has; rows that start with "{fsize}" may write files of 1 KiB at most.
  static std::string Runner(std::string* args)
  {
    if (const std::string mark = "{fsize} "; args->rfind(mark, 0) == 0)
    {
      args->erase(0, mark.size());
      return "prlimit --fsize=1024";
    }
    const std::string mark = "{unprivileged} ";
    if (args->rfind(mark, 0) != 0)
      return "";
    args->erase(0, mark.size());
    return ::geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search" : "";
  }

  std::string Expand(std::string text) const
  {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{in}", (dir / "in.json").string()},
                                     {"{dir}", dir.string()}})
      for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
  }

  fs::path dir;
  int _socket = -1;
  bool _noted = false;
};

TEST_F(BadInputTest, EachIsRefusedWithOneLineAndLeavesTheFilesAsTheyWere)
{
  const std::string png = " --size 16x16 -o {dir}/keep.png";
  const std::string json = " -o {dir}/keep.json";
  const std::string projection = Id(PANTORTAG_PROJECTION);
  const std::string width = "render." + Id(RDATA_XRES);
  std::vector<BadInput> rows = {
    // Scene files: nesting, the file itself, whole numbers, forms, and values against the descriptions.
    {"scene {in}" + json, DeepChildren(5000), 1, "objects[0].children[0].children[0]"},
    {"scene {in}" + json, DeepChildren(5000), 1, ".children[0]: nested deeper than 256 levels"},
    {"render {in}" + png, DeepContainers(5000), 1, ".container.1.container.1: nested deeper than 256 levels"},
    {"scene {dir}/folder.json" + json, "", 1, "cannot read scene file " + Expand("{dir}") + "/folder.json: Is a directory"},
    {"render {dir}/folder.json" + png, "", 1, "Is a directory"},
    {"scene {dir}/pipe.json" + json, "", 1, "cannot read scene file " + Expand("{dir}") + "/pipe.json: not a regular file"},
    {"scene {in}" + json, "{\"objects\": [", 1, "not valid JSON: [json.exception.parse_error.101]"},
    {"scene {in}" + json, R"({"fps": 4294967326})", 1, "fps: 4294967326 does not fit 32 bits"},
    {"scene {in}" + json, R"({"objects": [{"type": 4294972399}]})", 1, "objects[0].type: 4294972399 does not fit 32 bits"},
    {"scene {in}" + json, R"({"objects": [{"type": "null", "data": {"7": {"int": -2147483649}}}]})", 1,
     "objects[0].data.7: -2147483649 does not fit 32 bits"},
    {"scene {in}" + json, R"({"objects": [{"type": "null", "data": {"7": {"int64": 18446744073709551615}}}]})", 1,
     "does not fit 64 bits"},
    {"scene {in}" + json, R"({"render_settings": [{"name": 5}]})", 1, "render_settings[0].name: expected a string"},
    {"render {in}" + png, R"({"time": {"current": 1e300}})", 1, "time.current: expected a frame number"},
    {"scene {in}" + json, R"({"objects": [{"type": "null", "active": "yes"}]})", 1,
     "objects[0].active: expected true or false"},
    {"scene {in}" + json, R"({"objects": [{"type": "null", "data": {"7": {"time": [1, 0]}}}]})", 1,
     "objects[0].data.7: a time's denominator must be positive"},
    {"render {in}" + png, TaggedScene("", "", Value(RDATA_XRES, R"({"float": 2000000000})")), 1,
     "render_settings[0].data." + Id(RDATA_XRES) + ": " + Id(RDATA_XRES) + " \"Width\" takes 1 to 65536; not 2000000000"},
    {"render {in}" + png, TaggedScene("", "", Value(RDATA_XRES, R"({"float": 0.5})")), 1, "not 0.5"},
    {"render {in}" + png, TaggedScene("", "", Value(RDATA_YRES, R"({"float": 100.5})")), 1, "takes a whole number"},
    {"render {in}" + png, TaggedScene("", "", Value(RDATA_XRES, R"({"string": "100"})")), 1, "\"Width\" takes a number"},
    {"render {in}" + png, TaggedScene(Value(PANTORTAG_PROJECTION, R"({"int": 7})")), 1,
     "objects[0].tags[0].data." + projection + ": " + projection + " \"Projection\" takes 0 (360 Panorama), 1 (Fisheye)"},
    {"render {in}" + png, TaggedScene(Value(PANTORTAG_FISHEYE_FOV, R"({"float": 0})")), 1, "; not 0"},
    {"render {in}" + png, TaggedScene(Value(PANTORTAG_STEREO_EYE_SEPARATION, R"({"float": 1e308})")), 1,
     "\"Eye separation\" takes 0 to 100000; not 1e+308"},
    {"render {in}" + png, TaggedScene("", Value(PANTOR360CAM_STEREO_MODE, R"({"int": 9})")), 1,
     "render_settings[0].effects[0].data." + Id(PANTOR360CAM_STEREO_MODE)},
    {"render {in}" + png, TaggedScene(Value(PANTORTAG_ENABLE, R"({"int": 2})")), 1, "takes true or false"},
    // A number below the smallest normal double is still a number, held to the parameter's range.
    {"render {in}" + png, TaggedScene(Value(PANTORTAG_PANORAMA_HFOV, R"({"float": 1e-310})")), 1,
     "\"Horizontal field of view\" takes 0.01745329252 to 6.283185307; not 1e-310"},
    {"scene {in}" + json, R"({"objects": [{"type": "camera", "focus": -5}]})", 1, "objects[0].focus: 500 \"Focal length\""},
    {"render {in}" + png, R"({"objects": [{"type": "null", "name": "N"}], "render_view": {"camera": "N"}})", 1,
     "render_view.camera: \"N\" is not a camera"},
    // Texts echoed escaped, never cut at a NUL; keys given once, IDs in their plain form.
    {"scene {in}" + json, R"({"objects": [{"type": "x\u001b[2J\ny"}]})", 1, "unknown type \"x\\e[2J\\ny\""},
    {"render {in}" + png, R"({"name": "doc\u0000name"})", 1, "name: a text holds a NUL character"},
    {"scene {in}" + json, R"({"objects": [{"type": "null", "type": "camera"}]})", 1,
     "objects[0]: the key \"type\" appears twice"},
    {"render {in}" + png, TaggedScene(Value(PANTORTAG_PROJECTION, R"({"int": 0})") + ", \"0" +
                                      Value(PANTORTAG_PROJECTION, R"({"int": 1})").substr(1)), 1,
     "data.0" + projection + ": a container key must be written as the plain decimal number " + projection},
    // --set: values against the node's description, a usage error.
    {"render --demo fulldome --set " + width + "=2000000000" + png, "", 2,
     "--set " + width + ": " + Id(RDATA_XRES) + " \"Width\" takes 1 to 65536; not 2000000000"},
    {"render --demo fulldome --set " + width + "=0.5" + png, "", 2, "not 0.5"},
    {"render --demo fulldome --set '" + width + "=\"100\"'" + png, "", 2, "\"Width\" takes a number"},
    {"render --demo fulldome --set render.99999=3" + png, "", 2, "--set render.99999: no parameter 99999"},
    {"render --demo fulldome --set tag." + projection + "=7" + png, "", 2, "\"Projection\" takes 0 (360 Panorama)"},
    {"render --demo fulldome --set tag." + projection + "=true" + png, "", 2, "is no switch"},
    {"render --demo fulldome --set tag." + Id(PANTORTAG_FISHEYE_FOV) + "=-1" + png, "", 2, "; not -1"},
    {"render --demo fulldome --set tag." + Id(PANTORTAG_STEREO_EYE_SEPARATION) + "=1e308" + png, "", 2, "not 1e+308"},
    {"render --demo fulldome --set tag." + Id(PANTORTAG_PANORAMA_HFOV) + "=1e-310" + png, "", 2,
     "\"Horizontal field of view\" takes 0.01745329252 to 6.283185307; not 1e-310"},
    {"render --demo fulldome --set tag." + Id(PANTORTAG_PANORAMA_HFOV) + "=1e400" + png, "", 2,
     "the value must be a whole number, a number"},
    {"render --demo fulldome --set effect." + Id(PANTOR360CAM_ANAGLYPH_METHOD) + "=5" + png, "", 2, "; not 5"},
    {"render --demo cubemap --set effect." + Id(PANTOR360CAM_CUBEMAP_LAYOUT) + "=9" + png, "", 2, "; not 9"},
    {"render --demo cubemap --set effect." + Id(PANTOR360CAM_CUBEMAP_SINGLE_FACE) + "=6" + png, "", 2, "; not 6"},
    {"render --demo fulldome --set camera." + Id(CAMERAOBJECT_STEREO_EYESEPARATION) + "=1e308" + png, "", 2,
     "\"Eye separation\" takes 0 to 100000"},
    {"scene {in} --set tag." + Id(PANTORTAG_PREVIEW_FACE) + "=6" + json, TaggedScene(""), 2, "; not 6"},
    {"describe --demo fulldome --set tag." + Id(PANTORTAG_GROUP_MAIN) + "=1 tag", "", 2, "holds no value"},
    // Values that could not be saved and loaded again: beyond the description's limits, not UTF-8; and times.
    {"scene {in} --set tag." + Id(PANTORTAG_CYLINDRICAL_RADIUS) + "=1e308 --evaluate" + json, TaggedScene(""), 2,
     "\"Radius\" takes 0.001 to 1000000000; not 1e+308"},
    {"scene {in} --set tag." + Id(PANTORTAG_STEREO_DIRECTION_PAD) + "=1e200,0,1" + json, TaggedScene(""), 2,
     "\"Direction pad\" takes x, y and z each -1 to 1; not 1e+200,0,1"},
    {"render {in}" + png, TaggedScene(Value(PANTORTAG_STEREO_DIRECTION_PAD, R"({"vector": [0.5, 1e200, 1]})")), 1,
     "data.1053: 1053 \"Direction pad\" takes x, y and z each -1 to 1"},
    {"scene {in} --set 'effect." + Id(PANTOR360CAM_CREDITS_TEXT) + "=\"Cr\xe9" "dits\"'" + json, TaggedScene(""), 2,
     "\"Credits text\" takes a UTF-8 text; not valid UTF-8 at byte 2"},
    {"scene {in} --set effect." + Id(PANTOR360CAM_TIME_OFFSET) + "=1/0" + json, TaggedScene(""), 2,
     "x,y,z, N/D (a time) or"},
    {"scene {in} --set effect." + Id(PANTOR360CAM_TIME_OFFSET) + "=2" + json, TaggedScene(""), 2,
     "\"Time offset\" takes a time (seconds as N/D)"},
    {"scene {in} --set effect." + Id(PANTOR360CAM_CREDITS_SCALE) + "=1/2" + json, TaggedScene(""), 2,
     "\"Credits size\" takes a number"},
    // Modules that cannot be loaded or started.
    {"render --plugins {dir}/cut/pantor360camr23 --demo fulldome" + png, "", 1, "truncated ELF file"},
    {"render --plugins {dir}/text/pantor360camr23 --demo fulldome" + png, "", 1, "not a 64-bit ELF shared object"},
    {"render --plugins {dir}/nores/pantor360camr23 --demo fulldome" + png, "", 1, "string resource failed"},
    {"scene --plugins {dir}/nores/pantor360camr23 {in}" + json, TaggedScene(""), 1, "string resource failed"},
    // The document: a scene file or a demo, one of them.
    {"pad", "", 2, "pad needs a scene file or --demo NAME"},
    {"render" + png, "", 2, "render needs a scene file or --demo NAME"},
    {"viewport" + png, "", 2, "viewport needs a scene file or --demo NAME"},
    {"describe tag", "", 2, "describe needs a scene file or --demo NAME"},
    {"describe --demo fulldome", "", 2, "describe needs a NODE (tag, effect, render or camera)"},
    {"pad {in} --demo fulldome", TaggedScene(""), 2, "pad takes a scene file or --demo NAME, not both"},
    // Output that cannot be written.
    {"demo-scenes {dir}/demos", "", 1, "/demos/Fulldome.json: Is a directory"},
    {"scene {in} -o {dir}/folder.json", TaggedScene(""), 1, "cannot write " + Expand("{dir}") + "/folder.json: Is a directory"},
    {"pad --demo fulldome -o {dir}/keep.png/pad.png", "", 1,
     "cannot make the folder " + Expand("{dir}") + "/keep.png: Not a directory"},
    {"viewport --demo fulldome -o {dir}/folder.png", "", 1, "cannot write " + Expand("{dir}") + "/folder.png: Is a directory"},
    // A picture larger than the machine's memory (the largest size a side takes) is refused before drawing.
    {"viewport --demo fulldome --size 65536x65536 -o {dir}/keep.png", "", 1,
     "the viewport needs 32.1 GB for 65536 x 65536 pixels, more than the "},
    {"describe --demo fulldome tag --json >/dev/full", "", 1, "cannot write standard output: No space left on device"},
    {"scene {in}" + json + " >/dev/full", TaggedScene(""), 1, "cannot write standard output: No space left on device"},
    {"describe --demo fulldome tag --bitmaps {dir}/late >/dev/full", "", 1, "cannot write standard output"},
    {"demo-scenes {dir}/new/scenes >/dev/full", "", 1, "cannot write standard output: No space left on device"},
    {"{fsize} scene {in}" + json, TaggedScene(""), 1, "cannot write " + Expand("{dir}") + "/keep.json: File too large"},
    {"scene {in} -o {dir}/socket.json", TaggedScene(""), 1, "/socket.json: it is a socket: No such device or address"},
    {"{unprivileged} scene {in} -o {dir}/locked/owned.json", TaggedScene(""), 1,
     "cannot write " + Expand("{dir}") + "/locked/owned.json: the folder " + Expand("{dir}") +
       "/locked is not writable: Permission denied"},
    // A command that writes several files writes none when one of them cannot be written.
    {"demo-scenes {dir}/late", "", 1, "/late/Cubemap.json: Is a directory"},
    {"pad --demo fulldome -o {dir}/folder.png", "", 1, "cannot write " + Expand("{dir}") + "/folder.png: Is a directory"},
    {"describe --demo fulldome tag --bitmaps {dir}/pictures", "", 1, "/pictures/icon.png: Is a directory"},
    // An empty name names no output.
    {"scene {in} -o ''", TaggedScene(""), 2, "--output: the name is empty"},
    {"command --new 'Pantor360Cam Manual' -o ''", "", 2, "--output: the name is empty"},
    {"pad --demo fulldome -o ''", "", 2, "--output: the name is empty"},
    {"describe --demo fulldome tag --bitmaps ''", "", 2, "--bitmaps: the name is empty"},
    {"render --demo fulldome -o ''", "", 2, "--output: the name is empty"},
    {"info >/dev/full", "", 1, "cannot write standard output: No space left on device"},
    // A command that answers false, or leaves nothing to save, writes nothing.
    {"command --new 'Pantor360Cam Examples' -o {dir}/keep.json", "", 1, "nothing to save into"},
    {"command --plugins {dir}/badex/pantor360camr23 --new 'Pantor360Cam Examples' --sub 1000 -o {dir}/keep.json", "",
     1, "answered false", "Examples/Broken.json: not valid JSON"},
    {"{unprivileged} render --plugins {dir}/unreadable/pantor360camr23 --demo fulldome" + png, "", 1,
     "/unreadable/pantor360camr23/pantor360camr23.so: Permission denied"},
    {"render --plugins {dir}/nores/pantor360camr23 --plugins {dir}/nores/pantor360camr23/ --demo fulldome" + png, "", 2,
     "--plugins " + Expand("{dir}") + "/nores/pantor360camr23/: the same folder as --plugins"},
    {"describe --demo fulldome tag --bitmaps {dir}/keep.png", "", 1,
     "cannot make the folder " + Expand("{dir}") + "/keep.png: Not a directory"},
    {"{unprivileged} describe --demo fulldome tag --bitmaps {dir}/locked/pictures", "", 1,
     "cannot make the folder " + Expand("{dir}") + "/locked/pictures: Permission denied"},
    {"{unprivileged} render --demo fulldome --size 16x16 -o {dir}/locked/frames/f.png", "", 1,
     "cannot make the folder " + Expand("{dir}") + "/locked/frames: Permission denied"},
    {"render --demo fulldome --size 16x16 -o '{dir}/keep.png/a\nb/f.png'", "", 1,
     "cannot make the folder " + Expand("{dir}") + "/keep.png/a\\nb: Not a directory"},
    // Buttons the attribute view does not show as pressable, answers no question takes.
    {"scene {in} --press tag.99999" + json, TaggedScene(""), 2, "--press tag.99999: no parameter 99999"},
    {"scene {in} --press tag." + projection + json, TaggedScene(""), 2,
     projection + " \"Projection\" is a long element, not a button"},
    {"scene {in} --press tag." + Id(PANTORTAG_STEREO_RENDER_SETTINGS) + json, TaggedScene(""), 2,
     Id(PANTORTAG_STEREO_RENDER_SETTINGS) + " \"Render Settings...\" is disabled"},
    {"describe --demo panorama tag --press tag." + Id(PANTORTAG_FISHEYE_RENDER_SETTINGS), "", 2,
     "is in the hidden group " + Id(PANTORTAG_GROUP_FISHEYE)},
    {"scene {in} --answer yes" + json, TaggedScene(""), 1, "--answer: the edits asked no question, 1 answer was given"},
    {"describe --demo cubemap tag --set tag." + projection + "=0 --press tag." + Id(PANTORTAG_SET_RES_KEEP_HEIGHT) +
       " --answer yes --answer no",
     "", 1, "--answer: the edits asked 1 question, 2 answers were given"},
    {"command --new " + Id(ID_PANTOR_EXAMPLES) + " --sub 5" + json, "", 1,
     "the submenu of \"Pantor360Cam Examples\" holds no entry 5 (its entries: 1000, "},
    // Usage: what is missing or beyond the limits named, long inputs cut.
    {"describe {in}", TaggedScene(""), 2, "describe " + Expand("{in}") + ": the node is missing after the scene file"},
    {"render --demo fulldome --frames 0:1000001" + png, "", 2, "--frames 0:1000001: expected A:B with 0 <= A <= B <= 1000000"},
    {"render --demo fulldome --frames 0:" + std::string(300, '9') + png, "", 2,
     "--frames 0:" + std::string(38, '9') + "... (302 characters): expected A:B"},
    {"render --demo fulldome --threads " + std::string(300, '9') + png, "", 2, std::string(40, '9') + "... (300 digits)"},
  };
  if (_noted)
  {
    rows.push_back({"{unprivileged} scene {in} -o {dir}/noted.json", TaggedScene(""), 1,
                    "cannot write " + Expand("{dir}") +
                      "/noted.json: the extended attribute user.note cannot be kept: Permission denied"});
  }
  for (const BadInput& row : rows)
  {
    SCOPED_TRACE(row.args.substr(0, 200));
    fs::remove(dir / "in.json");
    if (!row.scene.empty())
      Write("in.json", row.scene);
    const auto before = Snapshot();
    std::string args = row.args;
    const std::string runner = Runner(&args);
    const HostRun r =
      RunPantorhost(Expand(args), (dir / ".." / ("pantor-bad-err-" + std::to_string(::getpid()))).string(), runner);
    EXPECT_EQ(r.status, row.status) << r.err;
    std::string err = r.err;
    if (!row.warning.empty())
    {
      const size_t end = err.find('\n');
      EXPECT_NE(err.substr(0, end).find(row.warning), std::string::npos) << r.err;
      err.erase(0, end == std::string::npos ? end : end + 1);
    }
    EXPECT_NE(err.find(row.reason), std::string::npos) << r.err;
    EXPECT_EQ(err.rfind("pantorhost: ", 0), 0u) << r.err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << r.err;  // exactly one line
    EXPECT_TRUE(Snapshot() == before) << "a file was written, changed or left behind";
  }
  fs::remove(dir / ".." / ("pantor-bad-err-" + std::to_string(::getpid())));
}

// The plug-in folder option takes one folder per use, so the scene that follows it stays the scene.
TEST_F(BadInputTest, PluginFolderOptionLeavesTheSceneArgument)
{
  Write("in.json", TaggedScene(""));
  const std::string folder = std::string(PANTOR_PLUGINS_DIR) + "/pantor360camr23";
  const HostRun r = RunPantorhost("scene --plugins " + folder + " " + Expand("{in}"), (dir / "err.txt").string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Cam"), std::string::npos);
}

// An output that is standard output (a link to /dev/stdout, /dev/fd/1) has it alone: what the command
// prints goes to standard error, so the file that comes out is whole.
TEST_F(BadInputTest, AnOutputOnStandardOutputHasItAlone)
{
  Write("in.json", TaggedScene(""));
  fs::create_symlink("/dev/stdout", dir / "out.png");
  const std::string png = "\x89PNG", end = std::string("IEND\xae\x42\x60\x82", 8);
  const HostRun picture =
    RunPantorhost("render --demo fulldome --size 16x16 -o " + Expand("{dir}/out.png"), (dir / "err.txt").string());
  EXPECT_EQ(picture.status, 0) << picture.err;
  EXPECT_EQ(picture.out.rfind(png, 0), 0u);
  EXPECT_EQ(picture.out.substr(picture.out.size() - std::min(picture.out.size(), end.size())), end);

  const HostRun scene = RunPantorhost("scene " + Expand("{in}") + " -o /dev/fd/1", (dir / "err.txt").string());
  EXPECT_EQ(scene.status, 0) << scene.err;
  EXPECT_EQ(scene.out.rfind("{\n  \"format\": \"pantor-scene 1\"", 0), 0u) << scene.out.substr(0, 100);
  EXPECT_NE(scene.err.find("Cam"), std::string::npos);

  // A file that cannot be written there: the reason comes after the printed document, on a line of its own.
  const std::string reason = "\npantorhost: cannot write /dev/fd/1: No space left on device\n";
  const HostRun full = RunPantorhost("scene " + Expand("{in}") + " -o /dev/fd/1 >/dev/full", (dir / "err.txt").string());
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_EQ(full.err.find(reason), full.err.size() - std::min(full.err.size(), reason.size())) << full.err;
}
}  // namespace
