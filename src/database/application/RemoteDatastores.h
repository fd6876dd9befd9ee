#pragma once

// The datastores another server serves ("_Qz_Open datastore" of a type other than "Qz"): the
// client/server layer connects to the server the connection object names, logs in and opens a
// remote engine base over a copy of that server's catalog. The network area installs it when
// the library loads; until then no remote datastore opens.

#include "platform/base/VErrorCodes.h"
#include "platform/base/VRefCountable.h"
#include "runtime/ServiceSlot.h"

class CDBQzDatabase;
namespace ulmo {
class VJSONObject;
class VString;
}

class IRemoteDatastoreOpener {
public:
	virtual ~IRemoteDatastoreOpener() = default;
	// inRequest is {"connection": the command's object, "type": its type}. The base and what
	// keeps its connection to the server (released after the base is closed), or an error.
	virtual ulmo::VError OpenRemoteDatastore(const ulmo::VJSONObject& inRequest, const ulmo::VString& inName, ulmo::VRefPtr<CDBQzDatabase>& outBase, ulmo::VRefPtr<ulmo::IRefCountable>& outConnection) = 0;
};

class VNoRemoteDatastoreOpener : public IRemoteDatastoreOpener {
public:
	ulmo::VError OpenRemoteDatastore(const ulmo::VJSONObject&, const ulmo::VString&, ulmo::VRefPtr<CDBQzDatabase>&, ulmo::VRefPtr<ulmo::IRefCountable>&) override { return ulmo::VE_UNIMPLEMENTED; }
};

VServiceSlot<IRemoteDatastoreOpener>& RemoteDatastoreOpenerSlot();
