// Shaders: nodes that a parameter can link to (colour, gradient, bitmap).
#pragma once

#include "c4d_baselist.h"

// Host shader types.
enum : Int32
{
  Xcolor = 5832,
  Xbitmap = 5833,
  Xgradient = 1011100,
};

class BaseShader : public BaseList2D
{
public:
  // A new shader of a host shader type, or null for an unknown type.
  static BaseShader* Alloc(Int32 type);
  static void Free(BaseShader*& sh);

  BaseShader* GetNext() const { return static_cast<BaseShader*>(GeListNode::GetNext()); }

protected:
  explicit BaseShader(Int32 type);
  C4DAtom* CloneNode(COPYFLAGS flags) const override;

  friend struct NodeAccess;
};
