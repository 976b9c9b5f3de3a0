// The stereo map: a shader linked in the tag that scales the eye separation per viewing direction.
//
// One module-wide shader pointer is held for one set-use-clear span at a time (the tag's viewport drawing,
// the render set-up's copy). StereoMapSpan serialises those spans; the render threads never read the
// module-wide pointer, they sample the render's own copy.
#pragma once

#include <mutex>

#include "c4d.h"

// The stereo factor of the map for direction d (camera axes): 1 when the tag's map is off or there is no
// shader. Without a shader given, the module-wide one is used.
Float SampleStereoMap(const BaseContainer& tag, const Vector& d, BaseShader* shader);

// Makes the module-wide pointer the shader linked in the tag, prepared for sampling; null when nothing is
// linked or its preparation fails. Call inside a StereoMapSpan.
void InitStereoMapShader(const BaseContainer& tag, BaseDocument* doc);
// Ends the module-wide shader's sampling state and clears the pointer. Call inside a StereoMapSpan.
void FreeStereoMapShader();
// The module-wide shader of the current span, or null.
BaseShader* StereoMapShader();

// The shader's colour at the texture position p, (1, 1, 1) without a shader.
Vector SampleShader(BaseShader* shader, const Vector& p);

// One span of use of the module-wide pointer; spans on other threads wait.
class StereoMapSpan
{
public:
  StereoMapSpan();
  ~StereoMapSpan();
  StereoMapSpan(const StereoMapSpan&) = delete;
  StereoMapSpan& operator=(const StereoMapSpan&) = delete;

private:
  std::unique_lock<std::mutex> _lock;
};
