/*
 * Defines the menu service's slot, with VNoConversionMenus as its refusing default.
 */
#include "database/conversion/ConversionMenus.h"

QZ_DEFINE_SERVICE_SLOT(IConversionMenus, VNoConversionMenus, ConversionMenusSlot);
