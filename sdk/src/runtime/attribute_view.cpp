// The attribute view, headless: a node's description with hiding, enabling, values and bitmap-button
// pictures as the attribute manager asks the node for them, and the pictures it lays out.
#include <algorithm>
#include <functional>
#include <limits>
#include <map>

#include "c4d_bitmapbutton.h"
#include "c4d_description.h"
#include "c4d_nodedata.h"
#include "host_access.h"
#include "host_attribute_view.h"
#include "host_bitmaps.h"
#include "host_documents.h"
#include "memory_size.h"

namespace
{
// Elements without a value of their own.
bool HasNoValue(Int32 dtype)
{
  // Groups, separators and buttons are never read with GetParameter, so their value in the view
  // stays an empty GeData.
  return dtype == DTYPE_GROUP || dtype == DTYPE_SEPARATOR || dtype == DTYPE_BUTTON;
}

// Asks the node that a bitmap button's value names (the node itself when the value names none) for the
// button's picture; the host owns what it hands over.
hostrt::OwnedBitmap AskPicture(BaseList2D* node, const DescID& id, const GeData& value)
{
  // The request starts aimed at the node and the element's own ID. A button value that names
  // another node sends the request there instead, with the button's own ID.
  C4DAtom* target = node;
  DescriptionGetBitmap request;
  request._descId = id;
  if (const auto* button = value.GetCustomDataType<BitmapButtonStruct>(CUSTOMDATATYPE_BITMAPBUTTON))
    if (button->node)
    {
      target = button->node;
      request._descId = button->id;
    }
  // The node answers only through request._bmp. OwnedBitmap takes over whatever pointer the node
  // left there.
  target->Message(MSG_DESCRIPTION_GETBITMAP, &request);
  return hostrt::OwnedBitmap(request._bmp);
}

// The view's reading of one description element.
hostrt::ViewElement ReadElement(BaseList2D* node, const Description::Element& e, int depth)
{
  const BaseContainer& a = e.attributes;
  hostrt::ViewElement v;
  // Only the first level of the DescID is kept. Parent links and FindViewElement compare against
  // that level alone.
  v.id = e.id[0].id;
  v.dtype = e.dtype;
  v.parent = a.GetInt32(DESC_PARENTGROUP);
  v.depth = depth;
  v.name = a.GetString(DESC_NAME).GetStd();
  v.label = a.GetString(DESC_SHORT_NAME).GetStd();
  v.cycle = a.GetContainer(DESC_CYCLE);
  v.hidden = a.GetBool(DESC_HIDE);
  v.columns = a.GetInt32(DESC_COLUMNS);
  v.customGui = a.GetInt32(DESC_CUSTOMGUI);
  if (e.dtype == DTYPE_GROUP)
    v.opened = a.GetInt32(DESC_DEFAULT) != 0;
  // A failed read resets the value to an empty GeData. Enabling and the picture request below then
  // see no leftover value.
  if (!HasNoValue(e.dtype) && !node->GetParameter(e.id, v.value, DESCFLAGS_GET::NONE))
    v.value = GeData();
  // Enabling is asked only of a node that has NodeData; otherwise v.enabled keeps the
  // ViewElement's default.
  if (NodeData* data = node->GetNodeData())
    v.enabled = data->GetDEnabling(node, e.id, v.value, DESCFLAGS_ENABLE::NONE, &a);
  if (e.dtype == CUSTOMDATATYPE_BITMAPBUTTON)
  {
    // The value read above goes along, so that a button naming another node redirects the request.
    v.picture = AskPicture(node, e.id, v.value);
    v.forcedWidth = a.GetInt32(BITMAPBUTTON_FORCE_SIZE);
    v.forcedHeight = a.GetInt32(BITMAPBUTTON_FORCE_SIZE_Y);
  }
  return v;
}

// Blends a picture (with its internal alpha, when it has one) over the target at (ox, oy).
void BlendInto(BaseBitmap& target, const BaseBitmap& picture, Int32 ox, Int32 oy)
{
  // Without an internal alpha, a stays 255 and every pixel of the picture replaces what lies under
  // it.
  const BaseBitmap* alpha = picture.GetInternalChannel();
  for (Int32 y = 0; y < picture.GetBh(); ++y)
    for (Int32 x = 0; x < picture.GetBw(); ++x)
    {
      Float32 c[3], under[3];
      picture.GetPixelF(x, y, c);
      // Pixels outside the target read as black, and SetPixelF drops writes there, so a picture
      // overhanging the edge is clipped.
      target.GetPixelF(ox + x, oy + y, under);
      UInt16 a = 255;
      if (alpha)
        picture.GetAlphaPixel(alpha, x, y, &a);
      // An alpha of 128 gives t of about 0.502: a red of 1 over a red of 0 blends to about 0.502.
      const Float32 t = Float32(a) / 255.0f;
      for (int k = 0; k < 3; ++k)
        c[k] = t * c[k] + (1.0f - t) * under[k];
      target.SetPixelF(ox + x, oy + y, c);
    }
}

// The picture at the size w x h: itself when it has that size, else a bicubic scaling (alpha along).
const BaseBitmap* AtSize(const BaseBitmap& picture, Int32 w, Int32 h, hostrt::OwnedBitmap* holder)
{
  // The same object comes back when the size matches, and the holder is left untouched.
  if (picture.GetBw() == w && picture.GetBh() == h)
    return &picture;
  holder->reset(BaseBitmap::Alloc());
  // A null from Alloc or a failed Init yields nullptr, which ComposeGroupPicture reports as out of
  // memory.
  if (!*holder || (*holder)->Init(w, h) != IMAGERESULT::OK)
    return nullptr;
  // ScaleBicubic carries alpha only when both bitmaps have an internal channel, so the copy gets
  // one exactly when the picture has one.
  if (picture.GetInternalChannel())
    (*holder)->AddChannel(true, true);
  // The maximum coordinates are inclusive, so the whole source maps onto the whole w x h target.
  picture.ScaleBicubic(holder->get(), 0, 0, picture.GetBw() - 1, picture.GetBh() - 1, 0, 0, w - 1, h - 1);
  return holder->get();
}
}  // namespace

namespace hostrt
{
bool BuildAttributeView(BaseList2D* node, AttributeView* view, std::string* error)
{
  // The view is emptied first, so a failure leaves it with no elements and described false.
  view->elements.clear();
  view->described = false;
  Description* description = Description::Alloc();
  if (!description)
  {
    *error = "out of memory";
    return false;
  }
  if (!GetNodeDescription(node, description))
  {
    Description::Free(description);
    *error = "the node's description could not be built (its GetDDescription failed)";
    return false;
  }
  const std::vector<Description::Element>& elements = HostAccess::Elements(*description);
  // A description that builds but holds no elements still returns true, with described false.
  view->described = !elements.empty();

  // Groups hold the elements that name them as parent; an element whose parent is no group of the
  // description sits at the top.
  std::map<Int32, size_t> groups;
  // Groups are keyed by first-level ID. emplace keeps the first group when two share an ID.
  for (size_t i = 0; i < elements.size(); ++i)
    if (elements[i].dtype == DTYPE_GROUP)
      groups.emplace(elements[i].id[0].id, i);
  std::vector<std::vector<size_t>> children(elements.size());
  std::vector<size_t> top;
  for (size_t i = 0; i < elements.size(); ++i)
  {
    const Int32 parent = elements[i].attributes.GetInt32(DESC_PARENTGROUP);
    const auto group = groups.find(parent);
    // With group 2000 at parent 0 and element 1000 naming 2000, top becomes [2000] and 1000 goes
    // under it. An element naming itself, 0, or a non-group also goes to the top.
    if (parent == 0 || group == groups.end() || group->second == i)
      top.push_back(i);
    else
      children[group->second].push_back(i);
  }
  // Depth first, in description order; elements caught in a loop of parents come last, at the top.
  std::vector<bool> visited(elements.size(), false);
  // The visitor is a std::function so that the lambda can call itself.
  const std::function<void(size_t, int)> visit = [&](size_t i, int depth) {
    // The visited flags keep each element to one entry, even under a loop of parents.
    if (visited[i])
      return;
    visited[i] = true;
    view->elements.push_back(ReadElement(node, elements[i], depth));
    for (size_t c : children[i])
      visit(c, depth + 1);
  };
  for (size_t i : top)
    visit(i, 0);
  // This second pass adds what no top element reached. For example, with group A in B and B in A,
  // both land here at depth 0, with their children below them.
  for (size_t i = 0; i < elements.size(); ++i)
    visit(i, 0);
  // Freed on success as well as on the failure path above.
  Description::Free(description);
  return true;
}

// A linear search that returns the first match. The pointer points into view.elements and lasts
// only until the view is rebuilt.
const ViewElement* FindViewElement(const AttributeView& view, Int32 id)
{
  for (const ViewElement& e : view.elements)
    if (e.id == id)
      return &e;
  return nullptr;
}

OwnedBitmap ComposeGroupPicture(const AttributeView& view, Int32 groupId, std::string* error)
{
  std::string unused;
  // The error argument may be null; reasons then go to a local string that is thrown away.
  std::string& why = error ? *error : unused;
  why.clear();
  const ViewElement* group = FindViewElement(view, groupId);
  // A missing group, a non-group or a group without columns returns null with an empty reason.
  if (!group || group->dtype != DTYPE_GROUP || group->columns <= 0)
    return nullptr;
  // The shown buttons and the size each is shown with.
  struct Cell
  {
    const ViewElement* button;
    Int32 w, h;
  };
  std::vector<Cell> cells;
  Int32 cellW = 0, cellH = 0;
  for (const ViewElement& e : view.elements)
  {
    // Only shown bitmap buttons that name this group directly get a cell; deeper descendants are
    // ignored.
    if (e.parent != groupId || e.dtype != CUSTOMDATATYPE_BITMAPBUTTON || e.hidden)
      continue;
    if (e.forcedWidth < 0 || e.forcedHeight < 0)
    {
      why = "element " + std::to_string(e.id) + " is shown at " + std::to_string(e.forcedWidth) + " x " +
            std::to_string(e.forcedHeight) + " pixels, a size no picture has";
      return nullptr;
    }
    const bool empty = !e.picture || e.picture->IsEmpty();
    // A forced size wins, then the picture's own size, then 0. With forcedWidth 0 and a 32 x 24
    // picture the cell is 32 x 24; with forcedWidth 48 it is 48 x 24.
    Cell c{&e, e.forcedWidth > 0 ? e.forcedWidth : empty ? 0 : e.picture->GetBw(),
           e.forcedHeight > 0 ? e.forcedHeight : empty ? 0 : e.picture->GetBh()};
    cellW = std::max(cellW, c.w);
    cellH = std::max(cellH, c.h);
    cells.push_back(c);
  }
  // When every cell is 0 wide or 0 tall, null comes back with an empty reason.
  if (cells.empty() || cellW <= 0 || cellH <= 0)
    return nullptr;
  // Columns never exceed the cell count. With 4 columns and 3 cells there are 3 columns and 1 row;
  // with 2 columns and 5 cells there are 3 rows.
  const Int32 columns = std::min(group->columns, Int32(cells.size()));
  const Int32 rows = (Int32(cells.size()) + columns - 1) / columns;
  // The picture's size, and the memory its colours and a cell's scaled picture take, before anything is made.
  const Int64 width = Int64(columns) * cellW + Int64(columns - 1) * kGroupPictureGap;
  const Int64 height = Int64(rows) * cellH + Int64(rows - 1) * kGroupPictureGap;
  // The estimate counts four floats per pixel for the picture and for one scaled cell. long double
  // keeps huge sizes from wrapping, and a limit of 0 means no limit.
  const long double need = ((long double)width * height + (long double)cellW * cellH) * 4.0L * sizeof(Float32);
  const unsigned long long limit = ImageMemoryLimit();
  if (width > std::numeric_limits<Int32>::max() || height > std::numeric_limits<Int32>::max() ||
      (limit && need > (long double)limit))
  {
    why = std::to_string(rows) + " x " + std::to_string(columns) + " cells of " + std::to_string(cellW) + " x " +
          std::to_string(cellH) + " pixels make a picture of " + std::to_string(width) + " x " +
          std::to_string(height) + " pixels, which needs " + ByteText(need) + ", more than the " +
          ByteText((long double)limit) + " available";
    return nullptr;
  }
  OwnedBitmap out(BaseBitmap::Alloc());
  if (!out || out->Init(Int32(width), Int32(height)) != IMAGERESULT::OK)
  {
    why = "out of memory for a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return nullptr;
  }
  // The background is painted first, so transparent parts of each picture show kViewBackground.
  for (Int32 y = 0; y < out->GetBh(); ++y)
    for (Int32 x = 0; x < out->GetBw(); ++x)
      out->SetPixelF(x, y, kViewBackground);
  for (size_t i = 0; i < cells.size(); ++i)
  {
    const Cell& c = cells[i];
    // A cell without a picture keeps its slot in the grid and shows only background.
    if (!c.button->picture || c.button->picture->IsEmpty() || c.w <= 0 || c.h <= 0)
      continue;
    OwnedBitmap scaled;
    const BaseBitmap* shown = AtSize(*c.button->picture, c.w, c.h, &scaled);
    if (!shown)
    {
      why = "out of memory for element " + std::to_string(c.button->id) + " at " + std::to_string(c.w) + " x " +
            std::to_string(c.h) + " pixels";
      return nullptr;
    }
    // Positions come from the index among all cells, skipped ones included. A 32-wide picture in a
    // 48-wide cell sits 8 pixels in.
    const Int32 col = Int32(i) % columns, row = Int32(i) / columns;
    BlendInto(*out, *shown, col * (cellW + kGroupPictureGap) + (cellW - c.w) / 2,
              row * (cellH + kGroupPictureGap) + (cellH - c.h) / 2);
  }
  return out;
}

NodeIcon AskNodeIcon(BaseList2D* node)
{
  IconData data;
  GetCustomIconData request;
  request.dat = &data;
  NodeIcon icon;
  // Any failure leaves the default NodeIcon: a null node, an unanswered message, an unfilled
  // request or no bitmap.
  if (node && node->Message(MSG_GETCUSTOMICON, &request) && request.filled && data.bmp)
    icon = NodeIcon{true, data.bmp, data.x, data.y, data.w, data.h};
  return icon;
}

OwnedBitmap IconPicture(const NodeIcon& icon)
{
  if (!icon.bitmap)
    return nullptr;
  // The icon's rectangle is clipped to the bitmap. With x = -4, w = 20 and a bitmap 16 wide, the
  // copy spans columns 0 to 15.
  const Int32 x0 = std::max(icon.x, 0), y0 = std::max(icon.y, 0);
  const Int32 x1 = std::min(icon.x + icon.w, icon.bitmap->GetBw());
  const Int32 y1 = std::min(icon.y + icon.h, icon.bitmap->GetBh());
  if (x1 <= x0 || y1 <= y0)
    return nullptr;
  OwnedBitmap out(BaseBitmap::Alloc());
  if (!out || out->Init(x1 - x0, y1 - y0) != IMAGERESULT::OK)
    return nullptr;
  const BaseBitmap* alpha = icon.bitmap->GetInternalChannel();
  // The copy gets an alpha plane only when the source bitmap has an internal channel.
  BaseBitmap* outAlpha = alpha ? out->AddChannel(true, true) : nullptr;
  for (Int32 y = y0; y < y1; ++y)
    for (Int32 x = x0; x < x1; ++x)
    {
      Float32 c[3];
      icon.bitmap->GetPixelF(x, y, c);
      out->SetPixelF(x - x0, y - y0, c);
      if (outAlpha)
      {
        UInt16 a = 0;
        icon.bitmap->GetAlphaPixel(alpha, x, y, &a);
        out->SetAlphaPixel(outAlpha, x - x0, y - y0, a);
      }
    }
  return out;
}
}  // namespace hostrt
