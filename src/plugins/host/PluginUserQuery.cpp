#include "plugins/host/PluginUserQuery.h"

QZ_DEFINE_SERVICE_SLOT(IPluginUserQuery, VNoPluginUserQuery, PluginUserQuerySlot);
