// Bitmap buttons: description elements that show a picture the node supplies.
#pragma once

#include "c4d_gedata.h"

class BaseList2D;

enum : Int32
{
  CUSTOMDATATYPE_BITMAPBUTTON = 1001053,  // value type of a bitmap button (BitmapButtonStruct)

  // Attributes of a bitmap-button element.
  BITMAPBUTTON_FORCE_SIZE = 0x73697A65,    // 'size': Int32, the width the button is shown with
  BITMAPBUTTON_FORCE_SIZE_Y = 0x73697A79,  // 'sizy': Int32, the height the button is shown with
};

// The value of a bitmap button: which node and element the picture belongs to. The attribute view asks the
// node for the picture itself with MSG_DESCRIPTION_GETBITMAP.
struct BitmapButtonStruct : public CustomDataType
{
  BitmapButtonStruct() = default;
  BitmapButtonStruct(BaseList2D* op, const DescID& descid, Int32 dirtyCount) : node(op), id(descid), dirty(dirtyCount) {}

  Int32 GetTypeId() const override { return CUSTOMDATATYPE_BITMAPBUTTON; }
  std::unique_ptr<CustomDataType> Clone() const override { return std::make_unique<BitmapButtonStruct>(*this); }
  bool IsEqual(const CustomDataType& other) const override
  {
    const auto* o = dynamic_cast<const BitmapButtonStruct*>(&other);
    return o && o->node == node && o->id == id && o->dirty == dirty;
  }

  BaseList2D* node = nullptr;
  DescID id;
  Int32 dirty = 0;
};
