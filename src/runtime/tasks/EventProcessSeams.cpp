/*
 * Defines the event process host's slot, with VNoEventProcessHost as its fallback.
 */
#include "runtime/tasks/EventProcessSeams.h"

QZ_DEFINE_SERVICE_SLOT(IEventProcessHost, VNoEventProcessHost, EventProcessHostSlot);
