/*
 * Defines the service slot and the open-form count, which starts at zero.
 */
#include "runtime/windows/ModelessFormSeams.h"

QZ_DEFINE_SERVICE_SLOT(IModelessForms, VNoModelessForms, ModelessFormsSlot);

std::atomic<int32_t> OpenModelessFormCount{ 0 };
