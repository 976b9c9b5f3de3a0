// Shaders: nodes that a parameter can link to (colour, gradient, bitmap).
#pragma once

#include "c4d_baselist.h"
#include "c4d_channeldata.h"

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
  // Ends the shader's render state and frees it.
  static void Free(BaseShader*& sh);

  BaseShader* GetNext() const { return static_cast<BaseShader*>(GeListNode::GetNext()); }

  // Prepares the shader for Sample (a bitmap shader reads its image); again replaces the earlier state.
  INITRENDERRESULT InitRender(const InitRenderStruct& irs);
  // The shader's colour at the texture position cd->p; safe on many threads between InitRender and FreeRender.
  Vector Sample(ChannelData* cd);
  // Ends the render state that InitRender made.
  void FreeRender();

protected:
  explicit BaseShader(Int32 type);
  ~BaseShader() override;
  C4DAtom* CloneNode(COPYFLAGS flags) const override;

  friend struct NodeAccess;
};
