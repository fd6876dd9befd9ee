#include "database/opening/RemoteStructureOpening.h"

QZ_DEFINE_SERVICE_SLOT(IRemoteStructureOpener, VNoRemoteStructureOpener, RemoteStructureOpenerSlot);
