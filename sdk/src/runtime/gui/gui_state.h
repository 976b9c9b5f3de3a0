// The host's records of dialogs, their gadgets and user areas.
#pragma once

#include <cairo.h>

#include <functional>
#include <memory>
#include <vector>

#include "host_gui.h"

// A gadget of a dialog; only user-area gadgets exist in the headless host.
class C4DGadget
{
public:
  Int32 id = 0;
  Int32 layoutFlags = 0;
  Int32 minWidth = 0;
  Int32 minHeight = 0;
  GeUserArea* area = nullptr;  // the attached area, or null
  USERAREAFLAGS areaFlags = USERAREAFLAGS::NONE;
};

// The host's handle of a dialog.
class CDialog
{
public:
  GeDialog* dialog = nullptr;
  iCustomGui* gui = nullptr;  // the same object when the dialog is a custom GUI
  Int32 id = 0;               // the dialog's gadget id in its parent
  std::vector<std::unique_ptr<C4DGadget>> gadgets;
  // Receives SendParentMessage; unset when the dialog has no parent.
  std::function<Int32(const BaseContainer&)> parent;
  // Screen position of the top left corner and the size the dialog was laid out with.
  Int32 screenX = 0;
  Int32 screenY = 0;
  Int32 width = 0;
  Int32 height = 0;

  C4DGadget* Find(Int32 gadgetId) const;
};

namespace hostrt
{
// What the host keeps for a user area.
struct UserAreaState
{
  GeUserArea* area = nullptr;
  CDialog* dialog = nullptr;  // the dialog it is attached to
  // Layout: screen position and size.
  Int32 screenX = 0;
  Int32 screenY = 0;
  Int32 width = 0;
  Int32 height = 0;
  // What the area shows, and while DrawMsg runs: the drawing target and the region shown at the end.
  cairo_surface_t* surface = nullptr;
  cairo_surface_t* offscreen = nullptr;
  cairo_t* cr = nullptr;
  Int32 regionX1 = 0, regionY1 = 0, regionX2 = -1, regionY2 = -1;
  bool drawing = false;
  Rgb8 pen;
  int redraws = 0;
  // The mouse gesture being delivered, and the next of its polls.
  const MouseScript* mouse = nullptr;
  size_t nextPoll = 0;

  ~UserAreaState();
};

// Gives the area its place and size; a new size makes a new (black) surface.
void PlaceUserArea(UserAreaState& area, Int32 screenX, Int32 screenY, Int32 width, Int32 height);
// Lays the gadgets of a dialog out in one column inside its size, then draws every area.
void LayoutDialog(CDialog& dialog);
// Draws the whole area through its DrawMsg.
void DrawUserArea(UserAreaState& area);
}  // namespace hostrt
