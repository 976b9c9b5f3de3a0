// Descriptions: the parameters of a node type as the attribute view shows them, and description messages.
#pragma once

#include <vector>

#include "c4d_baselist.h"

class BaseBitmap;

// Attributes of a description element.
enum : Int32
{
  DESC_NAME = 1,           // String
  DESC_SHORT_NAME = 2,     // String, the label
  DESC_MIN = 5,
  DESC_MAX = 6,
  DESC_STEP = 9,
  DESC_PARENTGROUP = 13,   // Int32, the group element that holds this one (0: top)
  DESC_CYCLE = 14,         // BaseContainer: choice value -> label
  DESC_HIDE = 15,          // Bool
  DESC_DEFAULT = 16,       // the default value; on a group: Bool, the group starts opened
  DESC_CUSTOMGUI = 21,     // Int32, the control that edits the value
  DESC_COLUMNS = 22,       // Int32, on a group: the number of columns its elements are laid out in
};

class Description
{
public:
  static Description* Alloc();
  static void Free(Description*& description);

  // Loads the description resource of a registered node type; false when it is missing or malformed.
  Bool LoadDescription(Int32 id);
  // The writable attributes of an element, or null when the description has no such element.
  BaseContainer* GetParameterI(const DescID& id, AtomArray* ar = nullptr);

  // One element as the host keeps it: its address, value type and attributes.
  struct Element
  {
    DescID id;
    Int32 dtype = DTYPE_NONE;
    BaseContainer attributes;
  };

private:
  std::vector<Element> _elements;  // in resource order

  friend struct HostAccess;
};

// Data of MSG_DESCRIPTION_POSTSETPARAMETER: the parameter that was just written.
struct DescriptionPostSetValue
{
  C4DAtom* element = nullptr;
  const DescID* descID = nullptr;
  Bool userInteraction = false;
};

// Data of MSG_DESCRIPTION_COMMAND: the button that was pressed.
struct DescriptionCommand
{
  DescID _descId;
};

// Data of MSG_DESCRIPTION_GETBITMAP: the node fills in a new bitmap that the host takes over.
struct DescriptionGetBitmap
{
  DescID _descId;
  BaseBitmap* _bmp = nullptr;
};

// Data of MSG_GETCUSTOMICON: the node may fill in its icon (the bitmap stays the node's).
struct IconData
{
  BaseBitmap* bmp = nullptr;
  Int32 x = 0, y = 0, w = 0, h = 0;
};

struct GetCustomIconData
{
  IconData* dat = nullptr;
  Bool filled = false;
};
