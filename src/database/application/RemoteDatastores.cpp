/*
 * Defines the slot that answers with VNoRemoteDatastoreOpener by default.
 */
#include "database/application/RemoteDatastores.h"

QZ_DEFINE_SERVICE_SLOT(IRemoteDatastoreOpener, VNoRemoteDatastoreOpener, RemoteDatastoreOpenerSlot);
