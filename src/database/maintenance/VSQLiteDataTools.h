#pragma once

// The data tools over the engine's SQLite files: the structure opened read-only with the data
// file attached (SQLite's defensive mode, no trusted schema, cell sizes checked, since the
// files may come from anywhere), the checks as SQLite's page checks and the catalog read
// against the schema, the compaction as VACUUM INTO and the repair as a copy of the rows
// still readable.

#include "database/maintenance/DataToolsInterface.h"

class VSQLiteDBQzComponent : public IDBQzComponent {
public:
	IDBQzRawDataBase* OpenRawDataBase(const std::string& inStructurePath, const std::string& inDataPath, IDBQz_DataToolsIntf* inFeedback, ulmo::VError* outError, EDataToolsOpenMode inMode) override;
};

// Problem numbers the SQLite data tools report (their "ErrorNumber").
enum EDataToolsProblem : ulmo::sLONG {
	kProblemPage = 1, // SQLite's page check found a fault
	kProblemCatalog = 2, // the catalog and the schema disagree
	kProblemIndexMissing = 3, // a declared index without its SQL index
	kProblemIndexUndeclared = 4, // a SQL index the structure does not declare
	kProblemValueKind = 5, // a value of another kind than its field's
	kProblemNullValue = 6, // a null in a field that never holds one
	kProblemDuplicate = 7, // a value twice in a unique field
	kProblemIndexEntries = 8, // an index whose entries are not its table's rows
	kProblemUnreadable = 9, // rows that could not be read
	kProblemNotReady = 10 // a file that cannot be replaced now
};
