// Host-side view of dialogs and user areas: the interface palette, the scripted mouse, the surfaces areas draw
// on, and custom GUIs shown as the attribute view shows them.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "c4d_baselist.h"
#include "c4d_customgui.h"
#include "c4d_gui.h"

typedef struct _cairo_surface cairo_surface_t;
class CustomGuiData;

namespace hostrt
{
// A colour of the interface palette, 8 bits per component.
struct Rgb8
{
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb8&) const = default;
};

// The colour behind an interface colour id (COLOR_BG, COLOR_FG); black for an id the palette lacks.
Rgb8 InterfaceColor(Int32 id);

// One state of the mouse, in the area's pixels.
struct MouseSample
{
  Int32 x = 0;
  Int32 y = 0;
  bool down = true;  // the button is held
};

// A scripted mouse gesture on a user area: the press that makes the input event, then what GetInputState
// answers at each poll, in order. After the last one, GetInputState fails.
struct MouseScript
{
  Int32 channel = BFM_INPUT_MOUSELEFT;
  bool doubleClick = false;  // the press is the second one of a double click
  MouseSample press;
  std::vector<MouseSample> polls;
};

// A click: press, held at the same place, released.
MouseScript MouseClick(Int32 x, Int32 y);
// A drag along path (at least one point): the press at the first point, held at every point in turn, released
// at the last.
MouseScript MouseDrag(const std::vector<std::pair<Int32, Int32>>& path);
// The second press of a double click, held once, then released.
MouseScript MouseDoubleClick(Int32 x, Int32 y);

// Hands the press of script to the area as an input event (positions in screen pixels) and answers its
// InputEvent; while it runs, GetInputState answers from the script.
bool SendMouse(GeUserArea& area, const MouseScript& script);

// Number of GeUserArea::Redraw calls the area has had.
int RedrawCount(const GeUserArea& area);
// What the area shows (cairo RGB24, the area's size), or null before it has a size.
cairo_surface_t* UserAreaSurface(const GeUserArea& area);
// Saves what the area shows as a PNG file; false with a reason.
bool SaveUserAreaPng(const GeUserArea& area, const std::string& path, std::string* error);

// Where the attribute view puts a custom GUI on the headless screen: its top left corner in screen pixels.
constexpr Int32 kCustomGuiScreenX = 400;
constexpr Int32 kCustomGuiScreenY = 300;

// One parameter of a node shown with a custom GUI, as the attribute view shows it. Made by ShowCustomGui:
// the GUI plug-in's Alloc with the element's attributes, the dialog's CreateLayout and InitValues, SetData
// with the parameter's value, CustomGuiWidth and CustomGuiHeight for its size; then the dialog is laid out
// and drawn. The GUI's actions (BFM_ACTION sent to its parent) write their value into the parameter through
// the parameter interface with DESCFLAGS_SET::USERINTERACTION, so the node reacts, and post an event. The
// destructor hands the GUI back to its plug-in's Free. Views must be gone before their module is unloaded.
class CustomGuiView
{
public:
  struct Action
  {
    Int32 id = 0;   // BFM_ACTION_ID
    GeData value;   // BFM_ACTION_VALUE
  };

  ~CustomGuiView();
  CustomGuiView(const CustomGuiView&) = delete;
  CustomGuiView& operator=(const CustomGuiView&) = delete;

  // The size the GUI asked for at the last layout.
  Int32 Width() const { return _width; }
  Int32 Height() const { return _height; }
  // The GUI's value (GetData).
  GeData Value() const;
  // Every action the GUI sent to the view, in order.
  const std::vector<Action>& Actions() const { return _actions; }
  // The GUI's first user area, or null.
  GeUserArea* Area() const;

  // A mouse gesture on the GUI's user area; the answer of its InputEvent.
  bool Mouse(const MouseScript& script);
  // Shows the node's current value again (SetData), as the view does after a change, laid out anew.
  void Update();
  // Saves what the GUI shows as a PNG file; false with a reason.
  bool SavePng(const std::string& path, std::string* error) const;

private:
  friend std::unique_ptr<CustomGuiView> ShowCustomGui(BaseList2D*, const DescID&, const BaseContainer&,
                                                      std::string*);
  CustomGuiView() = default;
  Int32 ReceiveFromGui(const BaseContainer& msg);
  void Layout();

  std::shared_ptr<CustomGuiData> _plugin;
  CDialog* _dialog = nullptr;
  iCustomGui* _gui = nullptr;
  GeData _node;  // a weak link to the node shown
  DescID _id;
  Int32 _width = 0;
  Int32 _height = 0;
  std::vector<Action> _actions;
};

// Shows the parameter id of node with the custom GUI that the element's attributes name (DESC_CUSTOMGUI).
// Null with a reason when the element names no registered custom GUI or the GUI cannot be made.
std::unique_ptr<CustomGuiView> ShowCustomGui(BaseList2D* node, const DescID& id, const BaseContainer& element,
                                             std::string* error);
}  // namespace hostrt
