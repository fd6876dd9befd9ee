#pragma once

// The verification of a data file and its structure: the structure's checks, then the
// records of every table (or of chosen ones) and the indexes of every table (or of chosen
// tables or fields), or the engine's single complete check alone.

#include "database/maintenance/GenericDataTools.h"

class CPseudoResDBQz;

class VerifyDataTools : public GenericDataTools {
public:
	using GenericDataTools::GenericDataTools;

	const char* GetOperationName() const override { return "Verify"; }
	ulmo::sLONG GetOperationKind() const override { return 1; }

	void SetRecordsOption(bool inOn) { fRecords = inOn; }
	void SetIndexesOption(bool inOn) { fIndexes = inOn; }
	void SetSingleCheckOption(bool inOn) { fSingleCheck = inOn; }
	// The objects word of the verify commands: 4 the records, 8 the indexes, 16 the single
	// check alone; 0 means 12.
	void SetObjects(ulmo::sLONG inObjects);
	// Tables whose records are checked (empty: all), and the (table, field) pairs whose
	// indexes are checked (empty: every index).
	void SetRecordTables(const std::vector<ulmo::sLONG>& inTables) { fRecordTables = inTables; }
	void SetIndexFields(const std::vector<std::pair<ulmo::sLONG, ulmo::sLONG>>& inFields);

protected:
	ulmo::VError DoOperation() override;

private:
	// The project's check: the structure's resources, each one there once.
	void VerifyProject();
	// Every project method's code read whole; one that cannot be read is an error entry.
	void VerifyMethodCode(CPseudoResDBQz* inStore);
	void VerifyRecords();
	void VerifyIndexes();
	void VerifyIndexList(const std::vector<ulmo::sLONG>& inIndexes);
	// The tables the engine counts; false (reported) when it cannot.
	bool CountTables(std::vector<ulmo::sLONG>& outTables);

	bool fRecords = false;
	bool fIndexes = false;
	bool fSingleCheck = false;
	std::vector<ulmo::sLONG> fRecordTables;
	std::vector<ulmo::sLONG> fIndexTables;
	std::vector<ulmo::sLONG> fIndexFields;
};
