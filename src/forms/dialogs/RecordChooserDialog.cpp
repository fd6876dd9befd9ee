/*
 * Lists the records of a selection in a dialog and hands back the position of the one the user
 * accepts. ChooseRelatedRecord builds the rows with ListRelatedRecordRows, gives them to a
 * VSelectRecordDelegate and reads the choice once the dialog has closed. Row i stands for position
 * i of the selection throughout, so rows must not be dropped, sorted or merged on the way. The
 * dialog's array counts from 1 with 0 for no selection, while the rows and the result count from 0
 * with -1 for none.
 */
#include "forms/dialogs/RecordChooserDialog.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBTableContext.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/base/VValue.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr const char* kRowsArray = "tRecords";
constexpr sLONG kChooserStringList = 852;
constexpr sLONG kLimitWarningItem = 51;

// A field whose value can't be had gives an empty text, so one missing value leaves its row
// shorter and doesn't stop the list.
VString FieldText(CDBQzRecord& inRecord, sWORD inField)
{
	VString text;
	if (VValueSingle* value = inRecord.GetFieldValue(inField).ValueOr(nullptr))
		value->GetString(text);
	return text;
}

VString LimitWarning()
{
	VString text;
	if (VQzLocalizationManager* localization = GetApplicationLocalizationManager())
		(void)localization->GetListString(kChooserStringList, kLimitWarningItem, text);
	return text.IsEmpty() ? VString("Only the first 1000 records are listed.") : text;
}

// Turns the array's element into a row: element 1 is row 0, and element 0, no selection, becomes
// -1.
sLONG SelectedRow(VQzDialog* inDialog) { return GetDialogArrayCurrentElement(inDialog->GetDialogRecord(), kRowsArray) - 1; }

} // namespace

std::vector<VString> ListRelatedRecordRows(const CDBQzSelection& inFound, VDBTableContext* inTarget, sWORD inFirstField, sWORD inSecondField)
{
	std::vector<VString> rows;
	CDBQzTable* table = inTarget ? inTarget->GetEngineTable() : nullptr;
	if (!table)
		return rows;
	const sLONG listed = std::min(inFound.GetCount(), kRelatedChooserLimit);
	rows.reserve(size_t(listed));
	for (sLONG i = 0; i < listed; ++i) {
		VRefPtr<CDBQzRecord> record = table->LoadRecord(inTarget->GetEngineContext(), inFound.GetRecordNumber(i), false).ValueOr(nullptr);
		if (!record) {
			rows.emplace_back(); // rows keep the selection's positions
			continue;
		}
		VString row = FieldText(*record, inFirstField);
		// Fields "Smith" and "Paris" give "Smith  (Paris)"; an empty second text leaves "Smith"
		// without brackets.
		if (inSecondField >= 1) {
			const VString second = FieldText(*record, inSecondField);
			if (!second.IsEmpty()) {
				row.AppendString(VString("  ("));
				row.AppendString(second);
				row.AppendString(VString(")"));
			}
		}
		rows.push_back(row);
	}
	return rows;
}

VSelectRecordDelegate::VSelectRecordDelegate(const VString& inTableName, std::vector<VString> inRows, sLONG inTotal)
	: fTableName(inTableName)
	, fRows(std::move(inRows))
	, fTotal(inTotal)
{}

void VSelectRecordDelegate::OnDialogShown(VQzDialog* inDialog)
{
	inDialog->SetTextVariable("vTitre", fTableName);
	VString count;
	count.AppendLong(fTotal);
	inDialog->SetTextVariable("vNbRecords", count);
	inDialog->SetTextVariable("vWarning", fTotal > kRelatedChooserLimit ? LimitWarning() : VString());
	DialQzRec* record = inDialog->GetDialogRecord();
	MakeDialogTextArray(record, kRowsArray);
	{
		StDialogArrayAppender rows(record, kRowsArray);
		for (const VString& row : fRows)
			rows.AppendString(row);
	}
	SetDialogArrayCurrentElement(record, kRowsArray, fRows.empty() ? 0 : 1);
	inDialog->SetObjectsEnabled("bok", false, !fRows.empty());
}

void VSelectRecordDelegate::OnDataChange(VQzDialog* inDialog, VFormObject*) { inDialog->SetObjectsEnabled("bok", false, SelectedRow(inDialog) >= 0); }

bool VSelectRecordDelegate::CanAccept(VQzDialog* inDialog)
{
	const sLONG row = SelectedRow(inDialog);
	return row >= 0 && size_t(row) < fRows.size();
}

void VSelectRecordDelegate::OnDialogClosed(VQzDialog* inDialog) { fChosen = inDialog->IsAccepted() ? SelectedRow(inDialog) : -1; }

sLONG VSelectRecordChooser::ChooseRelatedRecord(const CDBQzSelection& inFound, VDBTableContext* inTarget, sWORD inEndField, sLONG inOptionA, sLONG)
{
	std::vector<VString> rows = ListRelatedRecordRows(inFound, inTarget, inEndField, sWORD(inOptionA));
	// This also covers a null inTarget or one without an engine table, for which the list is
	// empty; inTarget is dereferenced just below.
	if (rows.empty())
		return -1;
	VString name;
	GetTableName(inTarget->GetTableProxy(), name);
	// The total is the whole selection's count, not the number of rows: OnDialogShown compares it
	// with the limit to decide on the warning.
	VSelectRecordDelegate delegate(name, std::move(rows), inFound.GetCount());
	(void)RunInternalDialog(VString("Select Record"), delegate, nullptr);
	return delegate.GetChosen();
}
