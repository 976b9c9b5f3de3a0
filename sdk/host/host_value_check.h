// Values checked where they enter the host (the command line, scene files), as the attribute view constrains
// them: the parameter's type, its choices, its minimum and maximum.
#pragma once

#include <string>
#include <vector>

#include "c4d_basecontainer.h"
#include "c4d_gedata.h"

namespace hostrt
{
// True when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF); else
// false with the offset of the first byte that is not, when badByte is given.
bool IsUtf8(const std::string& text, size_t* badByte = nullptr);

// What a node type allows for one parameter.
struct ParameterRule
{
  Int32 id = 0;
  Int32 dtype = DTYPE_NONE;  // the element's type (DTYPE_REAL, DTYPE_LONG, ...)
  std::string name;          // the element's name, for the reasons
  bool hasMin = false, hasMax = false;
  Float min = 0.0, max = 0.0;
  bool whole = false;   // a Float that must be a whole number (an image size)
  BaseContainer cycle;  // the choices (value -> label); empty: any value in range
};

// The rules of one node type's parameters: a plug-in type's registered description resource, or the host's
// own list for its render settings and cameras. A type with neither has no rules and takes any value.
class ParameterRules
{
public:
  explicit ParameterRules(Int32 nodeType);

  // False: neither a description nor the host's own list; every value passes.
  bool Described() const { return _described; }
  const ParameterRule* Find(Int32 id) const;

  // Checks value for parameter id and turns it into the element's type: a whole number becomes a Float for
  // a real element, a text a Filename for a filename element; a Bool element takes 0 and 1. A minimum and
  // maximum hold for a number and for each component of a vector; texts and file names must be UTF-8.
  // unknownAllowed lets an ID that the rules do not name pass unchanged (a scene file keeps what a node
  // stores beyond its description). False with a one-line reason that names the parameter and the values it takes.
  bool Check(Int32 id, GeData* value, bool unknownAllowed, std::string* why) const;

private:
  bool _described = false;
  std::vector<ParameterRule> _rules;
};
}  // namespace hostrt
