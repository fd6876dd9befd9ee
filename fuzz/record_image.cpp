// Record images read from untrusted bytes into a table of every value kind: never a crash
// nor an over-read, and an image that reads writes again the same.
#include "database/access/RecordImage.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBRecord_dbqz.h"
#include "database/access/VDBTableContext.h"
#include "database/application/VQzDatabase.h"
#include "platform/base/VErrorContext.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

using namespace ulmo;

namespace {

class ImageTableContext : public VDBTableContext {
public:
	ImageTableContext(VDBQzTableProxy* inTable, CDBQzBaseContext* inEngine)
		: VDBTableContext(nullptr, inTable)
		, fEngine(inEngine)
	{}
	CDBQzTable* GetEngineTable() const override { return GetTableProxy()->GetEngineTable(); }
	CDBQzBaseContext* GetEngineContext() const override { return fEngine; }

private:
	CDBQzBaseContext* fEngine;
};

struct Setup {
	std::string fFolder;
	VRefPtr<CDBQzDatabase> fEngine;
	std::unique_ptr<VQzDatabase> fHost;
	VRefPtr<CDBQzBaseContext> fBase;
	VRefPtr<ImageTableContext> fTable;

	Setup()
	{
		char folder[] = "/tmp/qz-fuzz-image-XXXXXX";
		if (!mkdtemp(folder))
			std::abort();
		fFolder = folder;
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* db = nullptr;
		if (manager->CreateDatabase(fFolder + "/s", fFolder + "/d", &db) != VE_OK)
			std::abort();
		fEngine.Adopt(db);
		VError err = VE_OK;
		VRefPtr<CDBQzTable> table(db->CreateTable(nullptr, VString("Everything"), 0, &err), false);
		const sLONG kinds[] = { DBK_BOOLEAN, DBK_BYTE, DBK_WORD, DBK_LONG, DBK_LONG8, DBK_REAL, DBK_FLOAT, DBK_DATE, DBK_DURATION, DBK_STRING, DBK_PICTURE, DBK_TEXT, DBK_BLOB, DBK_OBJECT };
		for (sLONG kind : kinds) {
			DBQzFieldDefinition definition;
			definition.fKind = kind;
			definition.fLimitingLength = kind == DBK_STRING ? 20 : 0;
			VRefPtr<CDBQzField> field(table->CreateField(nullptr, VString("f") + VString(std::to_string(kind).c_str()), definition, 0, &err), false);
			if (!field)
				std::abort();
		}
		fHost = std::make_unique<VQzDatabase>(db);
		if (!fHost->BuildTableProxies())
			std::abort();
		VQzDatabase::SetHostDatabase(fHost.get());
		VRefPtr<CDBQzContext> owner(db->NewContext(), false);
		fBase.Adopt(owner->OpenBaseContext());
		fTable.Adopt(new ImageTableContext(fHost->GetTableProxy(1), fBase.Get()));
	}
	~Setup()
	{
		fTable = nullptr;
		fBase = nullptr;
		VQzDatabase::SetHostDatabase(nullptr);
		fHost.reset();
		fEngine = nullptr;
		std::error_code ec;
		std::filesystem::remove_all(fFolder, ec);
	}
};

Setup& GetSetup()
{
	static Setup setup;
	return setup;
}

std::string Image(VDBTableContext* inTable)
{
	VMemoryBuffer<> image;
	if (WriteRecordImage(inTable, image) != 0)
		return std::string();
	return std::string(static_cast<const char*>(image.GetDataPtr()), image.GetDataSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	StErrorContextInstaller errors(false);
	Setup& setup = GetSetup();
	VDBTableContext* table = setup.fTable.Get();
	table->UseNullRecord();
	uBYTE type = 0;
	if (ReadRecordImage(table, data, size, true, &type) != 0)
		return 0;
	// Read again into the record it made (every field given or made null), then once more
	// from its own image: the images agree.
	(void)ReadRecordImage(table, data, size, false, &type);
	std::string first = Image(table);
	if (first.empty())
		std::abort();
	// An image the record wrote reads back into a new record, which writes the same bytes:
	// every value, dates included, is kept as the field holds it.
	if (ReadRecordImage(table, first.data(), first.size(), true, &type) != 0 || Image(table) != first)
		std::abort();
	return 0;
}
