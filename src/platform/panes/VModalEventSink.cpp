/*
 * Defines the slot through which modal loops reach their idle round, with VNoModalLoopIdle as its
 * default.
 */
#include "platform/panes/VModalEventSink.h"

namespace ulmo {

QZ_DEFINE_SERVICE_SLOT(IModalLoopIdle, VNoModalLoopIdle, ModalLoopIdleSlot);

} // namespace ulmo
