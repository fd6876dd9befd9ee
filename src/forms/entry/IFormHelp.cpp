#include "forms/entry/IFormHelp.h"

QZ_DEFINE_SERVICE_SLOT(IFormHelp, VNoFormHelp, FormHelpSlot);
