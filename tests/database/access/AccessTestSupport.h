#pragma once

// A structure built through the engine, opened as the host database, for the tests of
// the structure-access layer.

#include "database/application/VQzDatabase.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"

#include "support/CatalogFixture.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <memory>
#include <string>

namespace accesstest {

using qztest::RunSQLite3;

class TempFolder : public qztest::TempFolder {
public:
	TempFolder()
		: qztest::TempFolder("qz-access")
	{}
};

using qztest::Def;

// Owns the engine database and the host database over it; the host database is set while
// the object lives.
class HostDatabase {
public:
	~HostDatabase();
	// Makes new files (a structure with tables 1 Customers, 2 Invoices with every kind of
	// field and a subtable, 3 its storage, 4 Archive in the trash, table 5 deleted) when
	// inBuildFixture.
	bool Create(const std::string& inStructure, const std::string& inData, bool inBuildFixture);
	bool Open(const std::string& inStructure, const std::string& inData);
	void Close();

	CDBQzDatabase* Engine() const { return fEngine.Get(); }
	VQzDatabase* Host() const { return fHost.get(); }
	CDBQzTable* Table(ulmo::sWORD inNumber) const { return fEngine->GetTable(inNumber); }
	ulmo::VRefPtr<CDBQzField> Field(ulmo::sWORD inTable, ulmo::sWORD inField) const;

private:
	bool Attach();

	ulmo::VRefPtr<CDBQzDatabase> fEngine;
	std::unique_ptr<VQzDatabase> fHost;
};

void BuildFixture(CDBQzDatabase* inDB);

// Gives the host database's kind 0 structure titles: Invoices as "Bills" with three fields
// titled, Customers under its own name, the others hidden.
void SetFixtureTitles();
// The tables and fields as kind 0 shows them, with their shown reference texts.
std::string DumpShownNames();

// Everything the facade tells about the host database's tables and fields, as text.
std::string DumpStructure();

} // namespace accesstest
