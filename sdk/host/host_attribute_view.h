// Host-side attribute view: a node's parameters as the attribute manager would show them, built headless.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "c4d_baselist.h"
#include "c4d_bitmap.h"

namespace hostrt
{
// Frees a bitmap that the host took over from a plug-in.
struct BitmapFree
{
  void operator()(BaseBitmap* bmp) const { BaseBitmap::Free(bmp); }
};
using OwnedBitmap = std::unique_ptr<BaseBitmap, BitmapFree>;

// One element of the view, in tree order.
struct ViewElement
{
  Int32 id = 0;
  Int32 dtype = DTYPE_NONE;  // the element's type in its description (DTYPE_GROUP, DTYPE_REAL, ...)
  Int32 parent = 0;          // the group that holds it (DESC_PARENTGROUP); 0 at the top
  int depth = 0;             // nesting depth in the tree, 0 at the top
  std::string name;          // DESC_NAME
  std::string label;         // DESC_SHORT_NAME, what the view shows beside the value
  GeData value;              // read through the node's parameter interface; nil when the element has none
  BaseContainer cycle;       // DESC_CYCLE: choice value -> label
  bool hidden = false;       // DESC_HIDE
  bool enabled = true;       // the node data's GetDEnabling; true without node data
  bool opened = false;       // groups: DESC_DEFAULT, the group starts opened
  Int32 columns = 0;         // groups: DESC_COLUMNS; 0 when not set
  Int32 customGui = 0;       // DESC_CUSTOMGUI; 0 when not set

  // Bitmap buttons (value type CUSTOMDATATYPE_BITMAPBUTTON): the picture the node handed over for
  // MSG_DESCRIPTION_GETBITMAP (null when it gave none), owned by the view, and the forced size.
  OwnedBitmap picture;
  Int32 forcedWidth = 0;   // BITMAPBUTTON_FORCE_SIZE; 0 when not set
  Int32 forcedHeight = 0;  // BITMAPBUTTON_FORCE_SIZE_Y; 0 when not set
};

struct AttributeView
{
  std::vector<ViewElement> elements;  // groups before their elements, siblings in description order
  bool described = false;             // false: neither the node nor its registration gives a description
};

// Builds the view of a node: its description (the node data's GetDDescription, the registered
// description when that does not load one), then for every element the attributes, the value through
// C4DAtom::GetParameter, the node data's GetDEnabling and, for bitmap buttons, the picture. False with a
// one-line reason when the node's GetDDescription fails.
bool BuildAttributeView(BaseList2D* node, AttributeView* view, std::string* error);

// The element of a view with that ID, or null.
const ViewElement* FindViewElement(const AttributeView& view, Int32 id);

// The picture of a group with columns whose elements are bitmap buttons, as the view lays it out: the
// shown buttons (hidden ones left out) in DESC_COLUMNS columns, row by row, on the view's background;
// every cell the size of the largest button (its forced size, else its picture), a button's picture
// scaled to its forced size and centred in its cell, an empty or missing picture an empty cell; cells
// kGroupPictureGap pixels apart. Null when the group has no columns, no shown buttons, or only empty ones;
// null with a reason in error when the picture cannot be had (a negative shown size, more pixels than the
// memory holds).
constexpr Int32 kGroupPictureGap = 2;
constexpr Float32 kViewBackground[3] = {0.2f, 0.2f, 0.2f};
OwnedBitmap ComposeGroupPicture(const AttributeView& view, Int32 groupId, std::string* error = nullptr);

// The icon a node shows: what it answers to MSG_GETCUSTOMICON (the bitmap stays the node's).
struct NodeIcon
{
  bool filled = false;  // false: the node shows its registration's icon
  const BaseBitmap* bitmap = nullptr;
  Int32 x = 0, y = 0, w = 0, h = 0;
};
NodeIcon AskNodeIcon(BaseList2D* node);
// The icon's region of its bitmap as a new picture (clipped to the bitmap, alpha kept); null when empty.
OwnedBitmap IconPicture(const NodeIcon& icon);

// The name of a description element type as description files write it ("group", "real", ...), or the
// number for a type they cannot hold.
std::string DescriptionTypeName(Int32 dtype);
}  // namespace hostrt
