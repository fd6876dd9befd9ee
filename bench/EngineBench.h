#pragma once

// What the engine benchmarks share: a new database with one table in a temporary folder,
// and a session over it.

#include "platform/base/VString.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <utility>

namespace ulmo::bench {

// A temporary folder holding a structure and a data file; removed with the object.
struct EngineFolder {
	explicit EngineFolder(const char* inName)
	{
		std::string pattern = std::string("/tmp/qz-bench-") + inName + "-XXXXXX";
		if (!mkdtemp(pattern.data()))
			std::abort();
		fFolder = pattern;
		fStructure = fFolder + "/s.qzs";
		fData = fFolder + "/d.qzd";
	}
	~EngineFolder()
	{
		std::error_code ec;
		std::filesystem::remove_all(fFolder, ec);
	}
	EngineFolder(const EngineFolder&) = delete;
	EngineFolder& operator=(const EngineFolder&) = delete;

	// A new database in the folder whose table 1 has the fields, in order (alpha fields of 40
	// characters); left open for the caller to fill and close. Aborts on any failure.
	VRefPtr<CDBQzDatabase> CreateDatabase(const char* inTable, std::initializer_list<std::pair<const char*, sLONG>> inFields) const
	{
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* raw = nullptr;
		if (manager->CreateDatabase(fStructure, fData, &raw) != VE_OK)
			std::abort();
		VRefPtr<CDBQzDatabase> database(raw, false);
		VError err = VE_OK;
		VRefPtr<CDBQzTable> table(database->CreateTable(nullptr, VString(inTable), 0, &err), false);
		for (auto& [name, kind] : inFields) {
			DBQzFieldDefinition definition;
			definition.fKind = kind;
			definition.fLimitingLength = kind == DBK_STRING ? 40 : 0;
			VRefPtr<CDBQzField> field(table->CreateField(nullptr, VString(name), definition, 0, &err), false);
		}
		if (err != VE_OK)
			std::abort();
		return database;
	}

	std::string fFolder;
	std::string fStructure;
	std::string fData;
};

// The database of a folder opened, with one base context and its table 1.
struct EngineSession {
	explicit EngineSession(const EngineFolder& inFolder)
	{
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* raw = nullptr;
		if (manager->OpenDatabase(inFolder.fStructure, inFolder.fData, &raw) != VE_OK)
			std::abort();
		fDatabase.Adopt(raw);
		VRefPtr<CDBQzContext> context(fDatabase->NewContext(), false);
		fBase.Adopt(context->OpenBaseContext());
		fTable = fDatabase->GetTable(1);
	}
	~EngineSession()
	{
		fBase = nullptr;
		fDatabase->Close();
	}
	VRefPtr<CDBQzField> Field(sLONG inNumber) const { return VRefPtr<CDBQzField>(fTable->RetainField(inNumber), false); }

	VRefPtr<CDBQzDatabase> fDatabase;
	VRefPtr<CDBQzBaseContext> fBase;
	CDBQzTable* fTable = nullptr;
};

} // namespace ulmo::bench
