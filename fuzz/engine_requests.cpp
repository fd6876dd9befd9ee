// The server's side of the engine's requests over bodies from anywhere, on a small base of
// its own: the first byte picks the request (10000 + byte), the rest is the body after the
// twin's UUID. Every request answers a status and leaves the base serving the next one; the
// same bytes read as a reply (values, then a selection) never read past their end.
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

struct Served {
	VRefPtr<CDBQzDatabase> fBase;
	std::unique_ptr<DBQzRequestEntry> fEntry;
	VUUID fTwin = VUUID::Generate();
	DBQzRequester fRequester;
};

Served* MakeServed()
{
	const std::string folder = "/tmp/qz-fuzz-engine-requests-" + std::to_string(getpid());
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
	const DBQzFieldDefinition fields[] = { { DBK_LONG, 0, 0, DBF_UNIQUE }, { DBK_STRING, 0, 40, 0 }, { DBK_REAL, 0, 0, 0 }, { DBK_BLOB, 0, 0, 0 } };
	for (const DBQzFieldDefinition& definition : fields)
		VRefPtr<CDBQzField>(table->CreateField(nullptr, VString("F"), definition, 0, &err), false);
	served->fEntry = std::make_unique<DBQzRequestEntry>(raw);
	served->fRequester.fConnection = 1;
	served->fRequester.fUserName = VString("fuzz");
	DBQzRequestWriter open;
	open.PutUUID(served->fTwin);
	open.PutText(VString("fuzz"));
	std::vector<uBYTE> reply;
	if (served->fEntry->Execute(kDBQzRequestOpenTwin, served->fRequester, open.GetData().data(), open.GetData().size(), reply, err) != 0)
		return nullptr;
	return served;
}

int16_t Run(Served& inServed, int16_t inCode, const std::vector<uBYTE>& inBody)
{
	std::vector<uBYTE> reply;
	VError error = VE_OK;
	return inServed.fEntry->Execute(inCode, inServed.fRequester, inBody.data(), inBody.size(), reply, error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
	if (inSize < 1 || inSize > (1 << 16))
		return 0;
	static Served* served = MakeServed();
	if (!served)
		std::abort();
	const int16_t code = int16_t(kDBQzRequestOpenTwin - 1 + inData[0] % 40);
	DBQzRequestWriter body;
	body.PutUUID(served->fTwin);
	body.GetData().insert(body.GetData().end(), inData + 1, inData + inSize);
	// Closing the twin would leave the rest nothing to reach.
	if (code != kDBQzRequestCloseTwin)
		(void)Run(*served, code, body.GetData());
	// The twin still serves, outside any transaction, with its records' locks given back.
	DBQzRequestWriter count;
	count.PutUUID(served->fTwin);
	if (Run(*served, kDBQzRequestCancelTransaction, count.GetData()) != 0)
		std::abort();
	count.PutLong(1);
	if (Run(*served, kDBQzRequestCountRecords, count.GetData()) != 0)
		std::abort();

	DBQzRequestReader reply(inData, inSize);
	while (reply.GetValue()) {
	}
	DBQzRequestReader selection(inData, inSize);
	std::vector<sLONG> numbers;
	if (ReadSelectionNumbers(selection, 0x7FFFFFFF, numbers) && numbers.size() * 4 > inSize)
		std::abort();
	return 0;
}
