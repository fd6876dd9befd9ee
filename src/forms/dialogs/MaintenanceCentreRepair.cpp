/*
 * Turns an analysis of data tables into the repair page's arrays. MakeRepairResultBag packs the
 * tallies into a bag under the same keys that FillRepairLists reads back. The arrays run in
 * parallel: row N describes the same data table in each of them, and fMatchingTables keeps that
 * table's element at index N - 1.
 */
#include "forms/dialogs/MaintenanceCentreRepair.h"

#include "database/maintenance/DataToolsInterface.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"

using namespace ulmo;

namespace {

const VValueBag::StKey kDataTable("datatable");
const VValueBag::StKey kMissingDataTable("missing_datatable");
const VValueBag::StKey kDataTableNumber("datatable_num");
const VValueBag::StKey kTableNumber("table_num");
const VValueBag::StKey kRecordsCount("records_count");
const VValueBag::StKey kTableName("table_name");

// The analysis lists (the structure's two apart).
void MakeAnalysisLists(DialQzRec* inRecord)
{
	// Making the arrays anew is what empties them, so a second analysis does not add to the rows
	// of the first.
	for (const char* name : { "DT_X_TagTableNames", "DT_W_TagXMLRecords" })
		MakeDialogTextArray(inRecord, name);
	for (const char* name : { "DT_X_TagTableIDs", "DT_W_TagExpectedRecords", "DT_W_TagFoundRecords", "DT_X_TagRecoverRecords" })
		MakeDialogLongArray(inRecord, name);
	MakeDialogRealArray(inRecord, "DT_W_TagPercentRecords");
}

} // namespace

void MSC_Repair::OnDialogCreated(VQzDialog* inDialog)
{
	DialQzRec* record = inDialog->GetDialogRecord();
	MakeAnalysisLists(record);
	// The structure's two lists are made apart because MakeAnalysisLists also runs at each fill,
	// where a result without data tables leaves them alone.
	MakeDialogTextArray(record, "DT_W_TagTableNames");
	MakeDialogLongArray(record, "DT_W_TagTableIDs");
	inDialog->MarkVariablesChanged();
}

void MSC_Repair::FillRepairLists(VQzDialog* inDialog, const VValueBag& inResult, const std::vector<sLONG>& inTableIDs, const std::vector<VString>& inTableNames)
{
	DialQzRec* record = inDialog->GetDialogRecord();
	fMatchingTables.clear();
	MakeAnalysisLists(record);
	const VIndex count = inResult.GetElementsCount(kDataTable);
	if (count > 0) {
		StDialogArrayAppender names(record, "DT_X_TagTableNames"), ids(record, "DT_X_TagTableIDs"), expected(record, "DT_W_TagExpectedRecords"),
			found(record, "DT_W_TagFoundRecords"), percent(record, "DT_W_TagPercentRecords"), recover(record, "DT_X_TagRecoverRecords"), xml(record, "DT_W_TagXMLRecords");
		for (VIndex i = 1; i <= count; ++i) {
			VValueBag* table = inResult.GetNthElement(kDataTable, i);
			sLONG number = 0;
			sLONG records = 0;
			sLONG structureTable = 0;
			VString name;
			if (!table)
				continue;
			(void)table->GetLong(kDataTableNumber, number);
			(void)table->GetLong(kRecordsCount, records);
			(void)table->GetLong(kTableNumber, structureTable);
			(void)table->GetString(kTableName, name);
			// A table is skipped before the first append, so the arrays keep the same length.
			if (records <= 0)
				continue;
			fMatchingTables.emplace_back(table);
			names.AppendString(name);
			ids.AppendLong(structureTable);
			// The result carries one count a table, so expected and found show the same figure.
			expected.AppendLong(records);
			found.AppendLong(records);
			percent.AppendReal(10000);
			// Recovery is preset only for a data table tied to a structure table: "table_num" 3
			// gives 1, 0 gives 0.
			recover.AppendLong(structureTable != 0 ? 1 : 0);
			VString text;
			// The first missing element with the same number wins. Without one the text stays
			// empty and is still appended, to keep this column in step.
			for (VIndex j = 1; j <= inResult.GetElementsCount(kMissingDataTable); ++j) {
				const VValueBag* missing = inResult.GetNthElement(kMissingDataTable, j);
				sLONG missingNumber = 0;
				if (missing && missing->GetLong(kDataTableNumber, missingNumber) && missingNumber == number) {
					text = VString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
					missing->DumpXML(text, VString("foundrecords"), false);
					break;
				}
			}
			xml.AppendString(text);
		}
		// The structure's tables, to choose the one a data table's records go to.
		MakeDialogTextArray(record, "DT_W_TagTableNames");
		MakeDialogLongArray(record, "DT_W_TagTableIDs");
		StDialogArrayAppender tableNames(record, "DT_W_TagTableNames"), tableIDs(record, "DT_W_TagTableIDs");
		// The shorter of the two vectors sets the number of rows.
		for (size_t i = 0; i < inTableIDs.size() && i < inTableNames.size(); ++i) {
			tableNames.AppendString(inTableNames[i]);
			tableIDs.AppendLong(inTableIDs[i]);
		}
	}
	inDialog->MarkVariablesChanged();
}

VRefPtr<VValueBag> MakeRepairResultBag(const std::vector<DataToolsTableTally>& inTallies)
{
	VRefPtr<VValueBag> result(new VValueBag, false);
	sLONG number = 0;
	for (const DataToolsTableTally& tally : inTallies) {
		VRefPtr<VValueBag> table(new VValueBag, false);
		// The number is the tally's position counted from 1, not its structure table: tallies for
		// tables 5 and 2 get 1 and 2.
		table->SetLong(kDataTableNumber, ++number);
		table->SetLong(kTableNumber, tally.fTable);
		table->SetLong(kRecordsCount, sLONG(tally.fFoundRecords));
		table->SetString(kTableName, tally.fName);
		result->AddElement(kDataTable, table.Get());
	}
	return result;
}
