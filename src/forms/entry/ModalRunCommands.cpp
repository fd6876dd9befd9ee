#include "forms/entry/ModalRunCommands.h"

QZ_DEFINE_SERVICE_SLOT(IModalRunCommands, VNoModalRunCommands, ModalRunCommandsSlot);
