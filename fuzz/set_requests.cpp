// The server's side of the set and named-selection requests over bodies from anywhere, in a
// twin of a small base of its own: the first byte picks the request (21 + byte % 19), the rest
// is its body. Every request answers a code and leaves the twin's lists serving the next one.
#include "database/access/NamedRequests.h"
#include "database/access/NamedSetRequests.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/remote/DBQzEngineRequests.h"
#include "platform/engine/remote/DBQzRequestCoding.h"
#include "platform/engine/remote/DBQzRequestEntry.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

using namespace ulmo;

namespace {

// Lives across inputs: the base, the entry made from it, and the twin's id and connection number
// that later requests must both present. fBase comes before fEntry because members are destroyed
// in reverse order, so the entry would go before its base.
struct Served {
	VRefPtr<CDBQzDatabase> fBase;
	std::unique_ptr<DBQzRequestEntry> fEntry;
	VUUID fTwin = VUUID::Generate();
	DBQzRequester fRequester;
};

Served* MakeServed()
{
	// The process id keeps fuzzers running in parallel out of each other's folder, and the removal
	// clears what an earlier process with the same id left.
	const std::string folder = "/tmp/qz-fuzz-set-requests-" + std::to_string(getpid());
	if (std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()) != 0)
		return nullptr;
	auto served = new Served;
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* raw = nullptr;
	if (manager->CreateDatabase(folder + "/s", folder + "/d", &raw) != VE_OK)
		return nullptr;
	served->fBase.Adopt(raw);
	VError err = VE_OK;
	VRefPtr<CDBQzTable> table(raw->CreateTable(nullptr, VString("T"), 0, &err), false);
	VRefPtr<CDBQzField>(table->CreateField(nullptr, VString("F"), { DBK_LONG, 0, 0, 0 }, 0, &err), false);
	served->fEntry = std::make_unique<DBQzRequestEntry>(raw);
	served->fRequester.fConnection = 1;
	DBQzRequestWriter open;
	open.PutUUID(served->fTwin);
	open.PutText(VString("fuzz"));
	std::vector<uBYTE> reply;
	// Opens the twin under fTwin, the id Run passes for each request. A nonzero answer gives a
	// null result, which ends the process at the first input.
	if (served->fEntry->Execute(kDBQzRequestOpenTwin, served->fRequester, open.GetData().data(), open.GetData().size(), reply, err) != 0)
		return nullptr;
	return served;
}

int16_t Run(Served& inServed, int32_t inCode, const uint8_t* inBody, size_t inLength)
{
	return inServed.fEntry->RunInTwin(inServed.fTwin, inServed.fRequester.fConnection, [&](CDBQzBaseContext& inEngine, VRefPtr<IRefCountable>& ioAttachment) -> int16_t {
		// The attachment comes by reference, so lists made for one request are found again by the
		// next, and inputs can act on what earlier ones left.
		if (!ioAttachment)
			ioAttachment = VRefPtr<IRefCountable>(new VServerSetLists, false);
		VConstPtrStream request(inBody, inLength);
		VPtrStream reply;
		(void)request.OpenReading();
		(void)reply.OpenWriting();
		return HandleNamedSetRequest(inCode, request, reply, *static_cast<VServerSetLists*>(ioAttachment.Get()), inEngine);
	});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
	// At least one byte is needed for the request code; a single byte means an empty body.
	if (inSize < 1 || inSize > (1 << 16))
		return 0;
	// Built once, by the first input of an accepted size; a failed build aborts instead of letting
	// inputs pass untested.
	static Served* served = MakeServed();
	if (!served)
		std::abort();
	// A first byte of 40 gives 40 % 19 = 2, the code two above kRequestUseNamedSelection.
	const int32_t code = kRequestUseNamedSelection + inData[0] % 19;
	(void)Run(*served, code, inData + 1, inSize - 1);
	// The lists still answer: a name's count, 0 or 39.
	VPtrStream name;
	(void)name.OpenWriting();
	(void)VString("s").WriteToStream(&name);
	(void)name.CloseWriting();
	int16_t counted = Run(*served, kRequestCountSet, static_cast<const uint8_t*>(name.GetDataPtr()), size_t(name.GetDataSize()));
	if (counted != 0 && counted != 39)
		std::abort();
	return 0;
}
