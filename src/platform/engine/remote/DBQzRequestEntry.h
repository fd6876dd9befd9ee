#pragma once

// The server's side of the engine's requests: each runs in the twin base context of the
// client process that sent it, found by the twin's UUID. A twin belongs to the connection that
// opened it: another connection naming it is refused. The records a twin loaded for write stay
// locked by it until it saves, deletes or releases them, or closes.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CDBQzBaseContext;
class CDBQzDatabase;
class DBQzRequestReader;
class DBQzRequestWriter;

// Who sends a request: the connection it came on and its user, as lockers are described.
struct DBQzRequester {
	ulmo::sLONG8 fConnection = 0;
	ulmo::VString fUserName;
	ulmo::VString fMachineName;
};

class DBQzRequestEntry {
public:
	explicit DBQzRequestEntry(CDBQzDatabase* inBase);
	~DBQzRequestEntry();
	DBQzRequestEntry(const DBQzRequestEntry&) = delete;
	DBQzRequestEntry& operator=(const DBQzRequestEntry&) = delete;

	// Runs one request. The reply status: 0 (then outError is the engine's error, and the
	// reply holds the answer when it is VE_OK), kDBQzReplyRefused for another's twin, an
	// unknown twin or a malformed body, -50 for a code no request has.
	int16_t Execute(int16_t inCode, const DBQzRequester& inRequester, const ulmo::uBYTE* inBody, size_t inLength, std::vector<ulmo::uBYTE>& outReply, ulmo::VError& outError);

	// Runs inWork under the twin's lock, with its base context and what the server keeps
	// beside it (null until inWork sets it; released when the twin closes). Its answer, or
	// kDBQzReplyRefused for an unknown twin or another connection's.
	int16_t RunInTwin(const ulmo::VUUID& inUUID, ulmo::sLONG8 inConnection, const std::function<int16_t(CDBQzBaseContext&, ulmo::VRefPtr<ulmo::IRefCountable>&)>& inWork);

	// The connection's twins closed: their transactions cancelled, their records unlocked.
	void CloseTwinsOfConnection(ulmo::sLONG8 inConnection);
	size_t CountTwins() const;

private:
	struct Twin;
	std::shared_ptr<Twin> FindTwin(const ulmo::VUUID& inUUID, ulmo::sLONG8 inConnection, bool& outRefused) const;
	int16_t OpenTwin(const ulmo::VUUID& inUUID, const DBQzRequester& inRequester, DBQzRequestReader& ioBody);
	int16_t CloseTwin(const ulmo::VUUID& inUUID, ulmo::sLONG8 inConnection);
	int16_t ExecuteInTwin(int16_t inCode, Twin& ioTwin, DBQzRequestReader& ioBody, DBQzRequestWriter& ioReply, ulmo::VError& outError);
	static void Close(Twin& ioTwin);

	ulmo::VRefPtr<CDBQzDatabase> fBase;
	mutable std::mutex fMutex;
	std::map<ulmo::VUUID, std::shared_ptr<Twin>> fTwins;
};
