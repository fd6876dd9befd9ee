#include "forms/entry/FormPluginAreas.h"

#include "forms/objects/VFormObject.h"
#include "forms/records/FormRecords.h"

QZ_DEFINE_SERVICE_SLOT(IFormPluginAreas, VNoFormPluginAreas, FormPluginAreasSlot);

bool IsFormPluginArea(const VFormObject& inObject) { return inObject.IsKind(FormObjectKind::kPluginArea); }
