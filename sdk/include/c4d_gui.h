// Dialogs, sub-dialogs and user areas of the host's interface: layout, messages, drawing and mouse input.
#pragma once

#include "c4d_basecontainer.h"

class BaseBitmap;
class GeDialog;
class CDialog;    // the host's handle of a dialog
class C4DGadget;  // the host's handle of a gadget in a dialog

namespace hostrt
{
struct UserAreaState;
}

// Interface messages and the entries of their containers.
enum : Int32
{
  BFM_ACTION = 1648,        // a gadget changed its value; container id of the message
  BFM_ACTION_ID = 1649,     // Int32: the gadget that sent it
  BFM_ACTION_VALUE = 1650,  // the gadget's new value

  BFM_INPUT = 1651,              // an input event; container id of the event
  BFM_INPUT_DEVICE = 1652,       // Int32: the device, BFM_INPUT_MOUSE
  BFM_INPUT_CHANNEL = 1653,      // Int32: the button, BFM_INPUT_MOUSELEFT or BFM_INPUT_MOUSERIGHT
  BFM_INPUT_VALUE = 1654,        // Int32: 1 while the button is held, 0 when it is released
  BFM_INPUT_X = 1655,            // Int32: mouse position in screen pixels
  BFM_INPUT_Y = 1656,            // Int32
  BFM_INPUT_DOUBLECLICK = 1657,  // Bool: the press is the second of a double click

  BFM_INPUT_MOUSE = 1658,     // device
  BFM_INPUT_MOUSELEFT = 1,    // channels
  BFM_INPUT_MOUSERIGHT = 2,
};

// Layout flags of a gadget: how it fills the place the dialog gives it.
enum : Int32
{
  BFV_SCALEFIT = 7,   // takes all the height and grows with the dialog
  BFH_SCALEFIT = 56,  // takes all the width and grows with the dialog
};

enum class USERAREAFLAGS : Int32
{
  NONE = 0,
  COREMESSAGE = 4,  // the area also receives core messages
};

// Interface colours of the host's palette (DrawSetPen); the colours are the host's.
enum : Int32
{
  COLOR_BG = 1000,  // background of interface elements
  COLOR_FG = 1004,  // marks drawn over a background, in a contrasting colour
};

// Modes of GeUserArea::DrawBitmap.
enum : Int32
{
  BMP_NORMALSCALED = 256,  // the source rectangle scaled into the destination rectangle
};

enum class LINESTYLE : Int32
{
  NORMAL = 0,
};

// A drawing and mouse surface inside a dialog. All coordinates are the area's pixels, (0, 0) at its top
// left corner, unless they are said to be screen pixels.
class GeUserArea
{
public:
  GeUserArea();
  virtual ~GeUserArea();
  GeUserArea(const GeUserArea&) = delete;
  GeUserArea& operator=(const GeUserArea&) = delete;

  // The smallest size the area wants; false keeps the size its gadget was made with.
  virtual Bool GetMinSize(Int32& w, Int32& h) { return false; }
  // Draws the region (x1, y1) to (x2, y2), both corners included.
  virtual void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) {}
  // An input event (BFM_INPUT container); false when the area does not handle it.
  virtual Bool InputEvent(const BaseContainer& msg) { return false; }

  // The dialog the area is attached to, or null.
  GeDialog* GetDialog() const;
  Int32 GetWidth() const;
  Int32 GetHeight() const;

  // Draws the whole area again through DrawMsg; threaded asks for it later on the interface thread.
  void Redraw(Bool threaded = false);

  // Drawing, valid inside DrawMsg. After OffScreenOn the drawing goes to a hidden buffer that shows in one
  // piece when DrawMsg returns; only the region given is shown.
  Bool OffScreenOn();
  Bool OffScreenOn(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  // Pen of the following drawing calls: an interface colour (COLOR_BG, ...).
  void DrawSetPen(Int32 colorId);
  // Fills (x1, y1) to (x2, y2), both corners included.
  void DrawRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  // Draws the source rectangle (x, y, w, h) of bmp into the destination rectangle (wx, wy, ww, wh); a null
  // bitmap draws nothing.
  void DrawBitmap(BaseBitmap* bmp, Int32 wx, Int32 wy, Int32 ww, Int32 wh, Int32 x, Int32 y, Int32 w, Int32 h,
                  Int32 mode);
  // A line from (x1, y1) to (x2, y2), both end pixels included.
  void DrawLine(Int32 x1, Int32 y1, Int32 x2, Int32 y2, Float lineWidth = 1.0, LINESTYLE style = LINESTYLE::NORMAL);

  // The state of a device channel now (BFM_INPUT_VALUE, BFM_INPUT_X, BFM_INPUT_Y in screen pixels); false
  // when it cannot be read.
  Bool GetInputState(Int32 askdevice, Int32 askchannel, BaseContainer& res);
  // Turns screen pixels into the area's pixels.
  Bool Global2Local(Int32* x, Int32* y) const;

private:
  hostrt::UserAreaState* _state;  // the host's record of the area

  friend struct HostAccess;
};

// A window of gadgets. A dialog shown inside another one is a sub-dialog.
class GeDialog
{
public:
  GeDialog();
  virtual ~GeDialog();
  GeDialog(const GeDialog&) = delete;
  GeDialog& operator=(const GeDialog&) = delete;

  // Adds the dialog's gadgets; called by the host when the dialog is opened.
  virtual Bool CreateLayout() { return true; }
  // Fills the gadgets with their values, after CreateLayout.
  virtual Bool InitValues() { return true; }
  // A gadget's action (BFM_ACTION) for the gadget id.
  virtual Bool Command(Int32 id, const BaseContainer& msg) { return true; }
  // Every message to the dialog; the host's handling turns BFM_ACTION into Command.
  virtual Int32 Message(const BaseContainer& msg, BaseContainer& result);

  // A user-area gadget of at least initw by inith pixels; null when it cannot be added.
  C4DGadget* AddUserArea(Int32 id, Int32 layoutflags, Int32 initw = 0, Int32 inith = 0);
  // Makes ua the area of the user-area gadget id.
  Bool AttachUserArea(GeUserArea& ua, Int32 id, USERAREAFLAGS userareaflags = USERAREAFLAGS::NONE);
  // The dialog's own gadget id in its parent.
  Int32 GetId() const;
  // Hands a message to the dialog's parent (a custom GUI's parent is the attribute view).
  Bool SendParentMessage(const BaseContainer& msg);

  // The host's handle of this dialog.
  CDialog* Get() const { return _dlg; }

private:
  CDialog* _dlg;
};

class SubDialog : public GeDialog
{
};
