// Custom GUI plug-ins: their library record, the dialog that shows a value, and the value it is given.
#pragma once

#include "c4d_gui.h"
#include "c4d_plugin.h"

struct BaseCustomGuiLib : public C4DLibrary
{
  // Standard entries the host fills in; a GUI module installs the record with InstallLibrary.
  void* (*GetGuiData)(void* gui) = nullptr;
  Bool (*SetGuiData)(void* gui, void* data) = nullptr;
};

void FillBaseCustomGui(BaseCustomGuiLib& lib);

// A value as the attribute view hands it to a control: the value of the first node shown, and whether the
// nodes shown hold different values (mixed).
template <typename T>
class TriState
{
public:
  TriState() = default;
  explicit TriState(const T& value) { Add(value); }

  // Adds the value of one more node.
  void Add(const T& value)
  {
    if (!_any)
      _value = value;
    else if (!(value == _value))
      _mixed = true;
    _any = true;
  }
  const T& GetValue() const { return _value; }
  Bool GetTri() const { return _mixed; }

private:
  T _value{};
  Bool _any = false;
  Bool _mixed = false;
};

// The dialog of a custom GUI: the attribute view shows one for each parameter whose description names the
// GUI, sized by CustomGuiWidth and CustomGuiHeight, and hands it the parameter's value with SetData. The
// GUI reports a change by sending BFM_ACTION (BFM_ACTION_ID its GetId, BFM_ACTION_VALUE the new value) with
// SendParentMessage.
class iCustomGui : public SubDialog
{
public:
  // settings: the attributes of the description element shown.
  explicit iCustomGui(const BaseContainer& settings);
  ~iCustomGui() override;

  virtual Int32 CustomGuiWidth() { return 0; }
  virtual Int32 CustomGuiHeight() { return 0; }
  virtual void CustomGuiRedraw() {}
  virtual Bool SetData(const TriState<GeData>& tristate) { return false; }
  virtual TriState<GeData> GetData() { return TriState<GeData>(); }
};
