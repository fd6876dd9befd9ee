/*
 * Lets the export editor feed the columns of an ODBC table from database fields. The row list
 * mirrors the target's columns: FillODBCExportRows rebuilds it from the engine, then sources are
 * attached by position, from the field list after a table choice or from the saved rows when
 * settings are loaded. Rows must therefore exist before any mapping runs.
 */
#include "importexport/editor/ODBCExportDelegate.h"

#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "importexport/editor/FieldArea.h"
#include "importexport/engine/CODBC_IE.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "sql/odbc/VODBCCatalog.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"

#include <algorithm>

using namespace ulmo;

namespace {

// The title of a row fed by nothing.
VString UnfedRowTitle()
{
	VString text;
	(void)GetListStringOrId(1095, 58, text);
	return text;
}

} // namespace

ODBC_ExportDelegate::ODBC_ExportDelegate(bool inUseVirtualStructure, IE_Settings* inSettings, bool inRowsFromSettings, CODBC_IE* inEngine, VODBCConnection* inConnection)
	: IE_ExportDelegate(inUseVirtualStructure, inSettings, inRowsFromSettings)
	, fEngine(inEngine)
	, fConnection(inConnection)
{
	// Built in the body, once the base and both pointers are set, since the area receives this
	// delegate by reference. Keep this type: FillODBCExportRows downcasts the area with an
	// unchecked static_cast.
	fFieldArea = std::make_unique<IE_ODBCExportPlugIn>(*this);
	fFieldArea->SyncRows();
}

void ODBC_ExportDelegate::BuildPageList()
{
	ShowPage(kIEPageODBC, false);
	fDialog->SetObjectsVisible("t_Page", false, false);
	ShowODBCDataSource(*fDialog, fConnection);
}

void ODBC_ExportDelegate::UpdateDialogFromSettings()
{
	IE_ExportDelegate::UpdateDialogFromSettings();
	if (!FillODBCTableList(*fDialog, fEngine, fSettings->fTableName))
		return;
	// The saved rows feed the columns; the columns give their targets.
	IE_FieldList kept;
	// Swapped out first because FillODBCExportRows clears the list, which would destroy the saved
	// rows.
	kept.swap(GetRows());
	FillODBCExportRows();
	RestoreODBCColumnMapping(kept);
	UpdateOKButton();
}

void ODBC_ExportDelegate::RestoreODBCColumnMapping(IE_FieldList& ioSaved)
{
	IE_FieldList& rows = GetRows();
	const IE_Structure* structure = fSettings->GetStructure();
	// Pairing is by position, not by column name: with 5 saved rows and 3 columns, the first 3 are
	// tried and the other 2 are dropped.
	for (size_t i = 0; i < std::min(ioSaved.size(), rows.size()); ++i) {
		const IE_Item& item = ioSaved[i]->GetItem();
		sWORD kind = -1;
		sWORD length = 0;
		if (item.IsField() && structure && structure->GetField(item.GetTableNumber(), item.GetField(), &kind, &length, nullptr)) {
			// The row keeps the column it writes.
			rows[i]->CopyOptionsFrom(*ioSaved[i]);
			MapListItem(rows, i, item);
		}
	}
}

void ODBC_ExportDelegate::FillODBCExportRows()
{
	IE_FieldList& rows = GetRows();
	rows.clear();
	std::vector<IE_ODBCTargetColumn> targets;
	if (fConnection && fEngine && !fSettings->fTableName.IsEmpty()) {
		// The columns of the settings' table.
		if (fEngine->GetTableName() != fSettings->fTableName)
			fEngine->SetTableName(fSettings->fTableName);
		// Column numbers start at 1 and survive skipping: if column 2 has no name, the second row
		// carries column 3. Both lists grow together, so an index means the same column in each.
		for (sLONG c = 1; c <= fEngine->GetColumnCount(); ++c) {
			const VString* name = fEngine->GetColumnName(c);
			const ODBCColumnInfo* info = fEngine->GetColumnInfo(c);
			if (!name || name->IsEmpty() || !info)
				continue;
			targets.push_back({ sWORD(c), info->fName, info->fSQLType, info->fSize });
			rows.push_back(std::make_unique<IE_ODBCBaseField>(sWORD(c), CODBC_IE::KindOfSQLType(info->fSQLType), UnfedRowTitle(), 0, IE_Item()));
		}
	}
	// The old index could lie past the end of the new list.
	fCurrentRow = 0;
	static_cast<IE_ODBCExportPlugIn&>(GetFieldArea()).FillODBCExportRows(targets);
}

void ODBC_ExportDelegate::MapDefaultODBCColumns()
{
	// List elements count from 1, rows from 0. With 4 columns and 2 fields, rows 2 and 3 stay
	// unfed.
	for (size_t i = 0; i < GetRows().size() && fFieldList && sLONG(i) < fFieldList->GetCount(); ++i)
		AssignListItemToRow(sLONG(i + 1), i);
}

void ODBC_ExportDelegate::BuildDefaultRows(bool /*inMatchByType*/)
{
	FillODBCExportRows();
	MapDefaultODBCColumns();
}

void ODBC_ExportDelegate::AssignFieldToRow(sWORD inTable, sWORD inField, size_t inRow)
{
	GetFieldArea().AddMappingRow(inRow, inTable, inField, VString());
}

void ODBC_ExportDelegate::UpdateOKButton()
{
	const IE_FieldList& rows = GetRows();
	const bool fed = std::any_of(rows.begin(), rows.end(), [](const auto& inRow) { return inRow->GetItem().IsMapped(); });
	// The record count comes last, so it is taken only when a table is chosen and a row is fed.
	fDialog->SetObjectsEnabled("b_OK", false, !fSettings->fTableName.IsEmpty() && fed && CountRecordsToExport() != 0);
}

void ODBC_ExportDelegate::ChooseTable(sLONG inElement)
{
	if (TakeODBCTableChoice(*fDialog, inElement, *fSettings, *fEngine))
		BuildDefaultRows(false);
}

void ODBC_ExportDelegate::OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const VString& inObjectName)
{
	IE_ExportDelegate::OnObjectCommand(inDialog, inObject, inObjectName);
	const std::string name = inObjectName.ToUTF8();
	if (name == "a_TableName")
		ChooseTable(GetDialogArrayCurrentElement(fDialog->GetDialogRecord(), "a_TableName"));
	else if (name.rfind("rb_encodage", 0) == 0)
		ChooseODBCEncoding(*fDialog, fConnection, name);
	// Runs last, so that it sees the rows a new table choice has just rebuilt.
	UpdateOKButton();
}
