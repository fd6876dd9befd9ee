#pragma once

// What opening a server's application asks of the client/server layer (OpenRemoteStructure):
// the connection and login with the start-up parameters, the database's cache folder, the
// resource folders' synchronisation, the client-side resource container of the structure and
// the remote engine base. The network area installs its implementation when the library loads;
// until then no server's application opens.

#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"
#include "runtime/ServiceSlot.h"

#include <cstdint>
#include <memory>
#include <string>

class CPseudoResContainer;
class CPseudoResManager;
class CDBQzDatabase;
class VDatabaseStartupParameters;
class VQzDatabase;
namespace ulmo {
class VValueBag;
}

// What the layer keeps while the application is open (its session with the server, the cache
// and the container): destroyed after the structure closes.
class IRemoteStructureSession {
public:
	virtual ~IRemoteStructureSession() = default;
	// From the application's idle time: the copy of the server's Resources folder brought up to
	// date once the server told of changes to it (one run at a time; the others return).
	virtual void Idle() = 0;
	// Tells the server that this client changed the server's Resources folder (request 90),
	// for its clients to bring their copies up to date; 0, or the request's error.
	virtual int16_t NotifyResourcesFolderChanged(bool inNow) = 0;
	// A file of the server's Resources folder read or written by its name there (a path
	// inside the folder); 0, or the request's error (-1 when it has no code).
	virtual int16_t ReadResourcesFile(const std::string& inName, std::string& outBytes) = 0;
	virtual int16_t WriteResourcesFile(const std::string& inName, const std::string& inBytes) = 0;
	// The database the server's pushed bags are dispatched on (its named signals), from the
	// adoption until the session goes.
	virtual void AttachDatabase(VQzDatabase* inDatabase) = 0;
	// The client's UUID on its server, and the server's clock less this machine's when it
	// answered the opening, in ms.
	virtual ulmo::VUUID GetClientUUID() const = 0;
	virtual ulmo::sLONG8 GetServerTimeDifference() const = 0;
	// Request 91 with the bag ("last_user_uuid" added with inAddUser); its error.
	virtual ulmo::VError SendSessionBag(ulmo::VValueBag& ioBag, bool inAddUser) = 0;
};

struct VRemoteStructureOpened {
	std::unique_ptr<IRemoteStructureSession> fSession;
	CPseudoResContainer* fContainer = nullptr; // the session's, entered in the manager's chain
	CDBQzDatabase* fEngineBase = nullptr; // the session's; the application retains it
	std::string fStructureFile; // named after the database in the cache folder
	const ulmo::VValueBag* fServerAnswer = nullptr; // the session's
};

class IRemoteStructureOpener {
public:
	virtual ~IRemoteStructureOpener() = default;
	// True and what was opened; false with the reason (the failing step and its code).
	virtual bool OpenRemoteStructure(const VDatabaseStartupParameters& inParameters, CPseudoResManager& ioResources, VRemoteStructureOpened& outOpened, std::string& outReason) = 0;
};

class VNoRemoteStructureOpener : public IRemoteStructureOpener {
public:
	bool OpenRemoteStructure(const VDatabaseStartupParameters&, CPseudoResManager&, VRemoteStructureOpened&, std::string& outReason) override
	{
		outReason = "no client/server layer";
		return false;
	}
};

VServiceSlot<IRemoteStructureOpener>& RemoteStructureOpenerSlot();
