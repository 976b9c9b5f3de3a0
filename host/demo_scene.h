// The built-in demo scene: a small world around a camera, and the camera presets rendered in it.
#pragma once

#include <string>
#include <vector>

#include "c4d_basedocument.h"

namespace pantorhost
{
// A demo: a name for the command line, the title of its document and example file, and its render size.
struct DemoPreset
{
  std::string name;   // "fulldome", ...; "world" is the plain world without a tag
  std::string title;  // "Fulldome", ...: the document name and the example file's name
  Int32 width = 0;
  Int32 height = 0;
  Int32 command = 0;  // the camera-preset command run on the camera; 0: none (the plain world)
};

// Every demo, the tagged presets first in a fixed order, "world" last.
const std::vector<DemoPreset>& DemoPresets();
// The demo of that name, or null.
const DemoPreset* FindDemoPreset(const std::string& name);
// Names for a usage line: "fulldome, fisheye, ...".
std::string DemoPresetNames();

// Builds the demo world into a new document that the host opens as its active document: the camera
// "Camera" at (0, 150, 0) looking along +Z (the render view's scene camera), a checkered ground, shapes
// in every direction, a sky and a sun; the render size of the preset. A preset is made the way a user
// makes it: the camera selected, the preset's command run from the registry (so the plug-in must be
// loaded). The document is then evaluated. Null with a one-line reason.
BaseDocument* BuildDemoDocument(const DemoPreset& preset, std::string* error);
}  // namespace pantorhost
