#pragma once
// The catalogue's structure (CatalogFixture.h) in a new database of a temporary folder, set as
// the host database while the object lives.
#include "database/application/VQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "support/CatalogFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace qztest {

class CatalogHostDatabase {
public:
	explicit CatalogHostDatabase(const char* inFolder)
		: fFolder(inFolder)
	{}
	~CatalogHostDatabase() { Close(); }
	CatalogHostDatabase(const CatalogHostDatabase&) = delete;
	CatalogHostDatabase& operator=(const CatalogHostDatabase&) = delete;

	// Made, built and set as the host; a failure is the test's.
	void Open()
	{
		ulmo::VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* db = nullptr;
		ASSERT_EQ(manager->CreateDatabase(fFolder.Path("s.qzs"), fFolder.Path("s.qzd"), &db), ulmo::VE_OK);
		fEngine.Adopt(db);
		BuildCatalogFixture(db);
		fHost = std::make_unique<VQzDatabase>(fEngine.Get());
		ASSERT_TRUE(fHost->BuildTableProxies());
		VQzDatabase::SetHostDatabase(fHost.get());
	}
	VQzDatabase* GetHost() const { return fHost.get(); }
	void Close()
	{
		if (fHost)
			VQzDatabase::SetHostDatabase(nullptr);
		fHost.reset();
		fEngine = nullptr;
	}

private:
	TempFolder fFolder;
	ulmo::VRefPtr<CDBQzDatabase> fEngine;
	std::unique_ptr<VQzDatabase> fHost;
};

} // namespace qztest
