// Dialogs: gadgets, their layout in one column, attached user areas, messages and the parent link.
#include <algorithm>

#include "host_access.h"
#include "gui_state.h"

C4DGadget* CDialog::Find(Int32 gadgetId) const
{
  for (const auto& g : gadgets)
    if (g->id == gadgetId)
      return g.get();
  return nullptr;
}

namespace hostrt
{
void LayoutDialog(CDialog& dialog)
{
  // Minimum sizes: the gadget's own, or larger when its area asks for more.
  struct Slot
  {
    C4DGadget* gadget;
    Int32 w, h;
  };
  std::vector<Slot> slots;
  Int32 fixedHeight = 0, scaling = 0;
  for (const auto& g : dialog.gadgets)
  {
    Slot s{g.get(), g->minWidth, g->minHeight};
    Int32 w = 0, h = 0;
    if (g->area && g->area->GetMinSize(w, h))
    {
      s.w = std::max(s.w, w);
      s.h = std::max(s.h, h);
    }
    if ((g->layoutFlags & BFV_SCALEFIT) == BFV_SCALEFIT)
      ++scaling;
    else
      fixedHeight += s.h;
    slots.push_back(s);
  }
  // One column: scale-fit gadgets share the height the others leave and take the dialog's width.
  Int32 y = 0;
  for (Slot& s : slots)
  {
    Int32 w = s.w, h = s.h;
    if ((s.gadget->layoutFlags & BFH_SCALEFIT) == BFH_SCALEFIT)
      w = std::max(w, dialog.width);
    if ((s.gadget->layoutFlags & BFV_SCALEFIT) == BFV_SCALEFIT)
      h = std::max(h, (dialog.height - fixedHeight) / std::max(scaling, 1));
    if (s.gadget->area)
      PlaceUserArea(HostAccess::State(*s.gadget->area), dialog.screenX, dialog.screenY + y, w, h);
    y += h;
  }
  for (const Slot& s : slots)
    if (s.gadget->area)
      DrawUserArea(HostAccess::State(*s.gadget->area));
}
}  // namespace hostrt

GeDialog::GeDialog() : _dlg(new CDialog)
{
  _dlg->dialog = this;
}

GeDialog::~GeDialog()
{
  // Areas that outlive the dialog are left without one.
  for (const auto& g : _dlg->gadgets)
    if (g->area)
      HostAccess::State(*g->area).dialog = nullptr;
  delete _dlg;
}

Int32 GeDialog::Message(const BaseContainer& msg, BaseContainer&)
{
  // A gadget's action reaches Command with the gadget's id.
  if (msg.GetId() == BFM_ACTION)
    return Command(msg.GetInt32(BFM_ACTION_ID), msg) ? 1 : 0;
  return 0;
}

C4DGadget* GeDialog::AddUserArea(Int32 id, Int32 layoutflags, Int32 initw, Int32 inith)
{
  if (_dlg->Find(id))
    return nullptr;
  auto g = std::make_unique<C4DGadget>();
  g->id = id;
  g->layoutFlags = layoutflags;
  g->minWidth = std::max(initw, 0);
  g->minHeight = std::max(inith, 0);
  _dlg->gadgets.push_back(std::move(g));
  return _dlg->gadgets.back().get();
}

Bool GeDialog::AttachUserArea(GeUserArea& ua, Int32 id, USERAREAFLAGS userareaflags)
{
  C4DGadget* g = _dlg->Find(id);
  if (!g)
    return false;
  hostrt::UserAreaState& st = HostAccess::State(ua);
  // An area lives in one gadget at a time.
  if (st.dialog)
    for (const auto& other : st.dialog->gadgets)
      if (other->area == &ua)
        other->area = nullptr;
  if (g->area && g->area != &ua)
    HostAccess::State(*g->area).dialog = nullptr;
  g->area = &ua;
  g->areaFlags = userareaflags;
  st.dialog = _dlg;
  return true;
}

Int32 GeDialog::GetId() const
{
  return _dlg->id;
}

Bool GeDialog::SendParentMessage(const BaseContainer& msg)
{
  return _dlg->parent ? _dlg->parent(msg) != 0 : false;
}

iCustomGui::iCustomGui(const BaseContainer&)
{
  Get()->gui = this;
}

iCustomGui::~iCustomGui() = default;
