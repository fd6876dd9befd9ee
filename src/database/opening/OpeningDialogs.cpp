/*
 * Defines the slot for the opening's dialogs, with VNoOpeningDialogs beside the interface.
 */
#include "database/opening/OpeningDialogs.h"

QZ_DEFINE_SERVICE_SLOT(IOpeningDialogs, VNoOpeningDialogs, OpeningDialogsSlot);
