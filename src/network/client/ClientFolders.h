#pragma once

// The client's own folders beside its application: the temporary client folder, the upgrade
// folder, and the peer id that tells the server a client of this machine and user comes back.

#include "platform/base/VErrorCodes.h"
#include "platform/base/VString.h"

// The client's persistent peer id, sent with the opening request: the text of "Qzpeer.txt" in
// the product's per-user folder, a new UUID written there when it is empty or missing. A
// client whose application folder holds "ClientLocal" gets a new "ClientLocal_" id at each
// call and writes nothing. Empty, with 0, without a per-user folder; the read's error.
ulmo::VError GetLocalPersistentPeerId(ulmo::VString& outText);

// The temporary client folder ("../$TempoQzClient" of the application folder) and the upgrade
// folder deleted with their contents. True.
bool DeleteClientTemporaryFolders();
