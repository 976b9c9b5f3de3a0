// Custom GUIs in the attribute view: made by their plug-in, handed the parameter's value, laid out, and their
// actions written back into the parameter.
#include "c4d_basedocument.h"
#include "c4d_description.h"
#include "c4d_nodedata.h"
#include "host_access.h"
#include "gui_state.h"
#include "host_plugins.h"

namespace hostrt
{
// Builds the view for one parameter. It finds the custom GUI plug-in registered under the
// element's DESC_CUSTOMGUI id, lets it allocate its dialog, links the dialog back to the view and
// shows the parameter's current value. On each failure it writes a reason into *error, which must
// therefore not be null, and returns null.
std::unique_ptr<CustomGuiView> ShowCustomGui(BaseList2D* node, const DescID& id, const BaseContainer& element,
                                             std::string* error)
{
  const Int32 guiId = element.GetInt32(DESC_CUSTOMGUI);
  const Registration* reg = FindRegistration(PluginKind::CustomGui, guiId);
  if (!node || id.GetDepth() < 1)
  {
    *error = "no parameter to show";
    return nullptr;
  }
  if (!reg || !reg->gui)
  {
    *error = "parameter " + std::to_string(id[0].id) + " names custom GUI " + std::to_string(guiId) +
             ", which is not registered";
    return nullptr;
  }

  std::unique_ptr<CustomGuiView> view(new CustomGuiView);
  view->_plugin = reg->gui;
  view->_id = id;
  view->_node.SetBaseList2D(node);
  // The GUI object is reached through the dialog's gui field, which the iCustomGui constructor
  // fills.
  view->_dialog = reg->gui->Alloc(element);
  view->_gui = view->_dialog ? view->_dialog->gui : nullptr;
  if (!view->_gui)
  {
    *error = "the custom GUI \"" + reg->name + "\" could not be made for parameter " + std::to_string(id[0].id);
    // Returning here destroys the view, and its destructor still hands the allocated dialog back
    // to the plug-in's Free, with a null GUI.
    return nullptr;
  }
  // The GUI is a gadget of the view, under the parameter's id, on the headless screen.
  view->_dialog->id = id[0].id;
  view->_dialog->screenX = kCustomGuiScreenX;
  view->_dialog->screenY = kCustomGuiScreenY;
  // The lambda keeps a raw pointer to the view. The destructor unsets parent, so after that
  // SendParentMessage returns false instead of reaching a dead view.
  view->_dialog->parent = [v = view.get()](const BaseContainer& msg) { return v->ReceiveFromGui(msg); };
  // Gadgets must exist before Update, because Update ends in a layout that places and draws the
  // attached areas.
  view->_gui->CreateLayout();
  view->_gui->InitValues();
  view->Update();
  return view;
}

CustomGuiView::~CustomGuiView()
{
  if (_dialog)
  {
    // Unset before Free, so a message the GUI sends while being freed does not call back into this
    // half-destroyed view.
    _dialog->parent = nullptr;
    _plugin->Free(_dialog, _gui);
  }
}

GeData CustomGuiView::Value() const
{
  return _gui->GetData().GetValue();
}

GeUserArea* CustomGuiView::Area() const
{
  for (const auto& g : _dialog->gadgets)
    if (g->area)
      return g->area;
  return nullptr;
}

// Press and poll coordinates are relative to the view's top left. Areas are only stacked
// vertically and all start at the dialog's left edge, so only y is shifted. Example: an area laid
// out 40 pixels below the dialog's top with height 20 takes a press at y 45 and receives it at y
// 5. If no area lies under the press, this returns false.
bool CustomGuiView::Mouse(const MouseScript& script)
{
  // The press goes to the area under it.
  for (const auto& g : _dialog->gadgets)
  {
    if (!g->area)
      continue;
    const UserAreaState& st = HostAccess::State(*g->area);
    const Int32 top = st.screenY - _dialog->screenY;
    if (script.press.x >= 0 && script.press.x < st.width && script.press.y >= top &&
        script.press.y < top + st.height)
    {
      MouseScript local = script;
      local.press.y -= top;
      for (MouseSample& s : local.polls)
        s.y -= top;
      return SendMouse(*g->area, local);
    }
  }
  return false;
}

// A node that is gone leaves the TriState empty, so the GUI is handed no value. Layout follows
// because the GUI's size may depend on its data.
void CustomGuiView::Update()
{
  TriState<GeData> value;
  if (BaseList2D* node = _node.GetLink())
  {
    GeData v;
    node->GetParameter(_id, v, DESCFLAGS_GET::NONE);
    value.Add(v);
  }
  _gui->SetData(value);
  Layout();
}

void CustomGuiView::Layout()
{
  _width = _gui->CustomGuiWidth();
  _height = _gui->CustomGuiHeight();
  _dialog->width = _width;
  _dialog->height = _height;
  LayoutDialog(*_dialog);
}

bool CustomGuiView::SavePng(const std::string& path, std::string* error) const
{
  GeUserArea* area = Area();
  if (!area)
  {
    *error = path + ": the custom GUI has no user area to draw";
    return false;
  }
  return SaveUserAreaPng(*area, path, error);
}

// Every action is recorded, including ones under other ids and ones without a value, which are
// recorded with an empty GeData. Only an action under the parameter's own id that carries a value,
// while the node still exists, writes back and returns 1.
Int32 CustomGuiView::ReceiveFromGui(const BaseContainer& msg)
{
  if (msg.GetId() != BFM_ACTION)
    return 0;
  const GeData* value = msg.GetDataPointer(BFM_ACTION_VALUE);
  _actions.push_back({msg.GetInt32(BFM_ACTION_ID), value ? *value : GeData()});
  BaseList2D* node = _node.GetLink();
  if (!node || !value || msg.GetInt32(BFM_ACTION_ID) != _id[0].id)
    return 0;
  // As a user's edit: through the parameter interface, so that the node's post-set reaction runs.
  node->SetParameter(_id, *value, DESCFLAGS_SET::USERINTERACTION);
  EventAdd();
  return 1;
}
}  // namespace hostrt
