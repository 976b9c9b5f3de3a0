// Priority data: when an expression tag runs during the evaluation of a document.
#pragma once

#include "c4d_gedata.h"

enum : Int32
{
  CUSTOMGUI_PRIORITY_DATA = 1009369,

  // Entries of PriorityData.
  PRIORITYVALUE_MODE = 0,             // Int32, one of the CYCLE_ modes below
  PRIORITYVALUE_PRIORITY = 1,         // Int32, lower runs first within a mode
  PRIORITYVALUE_CAMERADEPENDENT = 2,  // Bool, runs after the camera-independent tags of its mode

  // Evaluation phases, in the order they run.
  CYCLE_INITIAL = 0,
  CYCLE_ANIMATION = 1,
  CYCLE_EXPRESSION = 2,
  CYCLE_DYNAMICS = 3,
  CYCLE_GENERATORS = 4,
};

class PriorityData : public CustomDataType
{
public:
  Bool SetPriorityValue(Int32 lValueID, const GeData& data);
  GeData GetPriorityValue(Int32 lValueID) const;

  Int32 GetTypeId() const override { return CUSTOMGUI_PRIORITY_DATA; }
  std::unique_ptr<CustomDataType> Clone() const override { return std::make_unique<PriorityData>(*this); }
  bool IsEqual(const CustomDataType& other) const override;

private:
  Int32 _mode = CYCLE_EXPRESSION;
  Int32 _priority = 0;
  Bool _cameraDependent = false;
};
