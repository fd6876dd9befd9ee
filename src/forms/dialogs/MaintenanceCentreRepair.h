#pragma once

// The maintenance centre's repair page: the analysis of a data file by its records' tags, the
// data tables it finds listed with their record counts beside the structure's tables.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/base/VValueBag.h"

#include <vector>

class VQzDialog;
struct DataToolsTableTally;

class MSC_Repair {
public:
	// The lists emptied.
	void OnDialogCreated(VQzDialog* inDialog);
	// The analysis result: its "datatable" elements whose record count is above 0 listed (the
	// "missing_datatable" element of the same number as XML beside each), then the structure's
	// tables; a result without "datatable" elements leaves every list empty and the structure's
	// list as it was.
	void FillRepairLists(VQzDialog* inDialog, const ulmo::VValueBag& inResult, const std::vector<ulmo::sLONG>& inTableIDs, const std::vector<ulmo::VString>& inTableNames);
	void SetResultBag(ulmo::VValueBag* inBag) { fResult = ulmo::VRefPtr<ulmo::VValueBag>(inBag); }
	ulmo::VValueBag* GetResultBag() const { return fResult.Get(); }
	// The "datatable" elements listed, in row order.
	const std::vector<ulmo::VRefPtr<ulmo::VValueBag>>& GetMatchingTables() const { return fMatchingTables; }

private:
	ulmo::VRefPtr<ulmo::VValueBag> fResult;
	std::vector<ulmo::VRefPtr<ulmo::VValueBag>> fMatchingTables;
};

// The analysis by tags as a result bag: a "datatable" element a table found ("datatable_num",
// "table_num", "records_count", "table_name").
ulmo::VRefPtr<ulmo::VValueBag> MakeRepairResultBag(const std::vector<DataToolsTableTally>& inTallies);
