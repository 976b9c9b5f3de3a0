// Console, plug-in paths and the plug-in's string resource.
#pragma once

#include "c4d_string.h"

// Writes one line to the host console.
void GePrint(const String& line);

// The folder of the calling plug-in module, and its "res" folder.
Filename GeGetPluginPath();
Filename GeGetPluginResourcePath();

// The plug-in's string and description resource, read from its "res" folder.
class GeResource
{
public:
  GeResource() = default;
  GeResource(const GeResource&) = delete;
  GeResource& operator=(const GeResource&) = delete;
  ~GeResource();

  // Loads the resource of the calling module's folder; false when it is missing or malformed.
  Bool Init();
  Bool Init(const Filename& pluginFolder);
  // The string of an ID, or an empty string.
  String LoadString(Int32 id) const;
  Bool IsInitialized() const { return _table != nullptr; }

private:
  void* _table = nullptr;  // host-side string table
};

// The module's one resource object.
extern GeResource g_resource;

// The string of the module's resource with the given ID, empty when there is none.
String GeLoadString(Int32 id);

class BaseDraw;

// Buttons and icon of a message box (GeOutString); combine a button set with an icon.
enum class GEMB : Int32
{
  OK = 0,
  OKCANCEL = 1,
  YESNOCANCEL = 3,
  YESNO = 4,
  ICONSTOP = 0x10,
  ICONQUESTION = 0x20,
  ICONEXCLAMATION = 0x30,
};
constexpr GEMB operator|(GEMB a, GEMB b) { return GEMB(Int32(a) | Int32(b)); }

// The button that closed a message box.
enum class GEMB_R : Int32
{
  UNDEFINED = 0,
  V_OK = 1,
  V_CANCEL = 2,
  V_YES = 6,
  V_NO = 7,
};

// Shows text in a message box and waits for the user's answer.
GEMB_R GeOutString(const String& text, GEMB flags);

// Opens a web address with the user's default browser; false when it could not be handed over.
Bool GeOpenHTML(const String& webaddress);

// Opens a file with the application the system has registered for its type, passing parameters (may be
// empty) as one more argument; false when it could not be handed over.
Bool OpenWithDefaultApplication(const Char* path, const Char* parameters);

// Runs a command of the host or of a plug-in, as if chosen in a menu.
void CallCommand(Int32 id, Int32 subid = 0);

// Host commands that plug-ins call.
enum : Int32
{
  IDM_RENDERSETTINGS = 12161,  // opens the Render Settings
};

enum class DRAWFLAGS : Int32
{
  NONE = 0,
  NO_THREAD = 2,
  FORCEFULLREDRAW = 4,
};
constexpr DRAWFLAGS operator|(DRAWFLAGS a, DRAWFLAGS b) { return DRAWFLAGS(Int32(a) | Int32(b)); }

// Redraws the views (all of them without bd).
Bool DrawViews(DRAWFLAGS flags, BaseDraw* bd = nullptr);
