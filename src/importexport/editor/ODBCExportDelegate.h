#pragma once

// The export editor into a table of an ODBC data source: page 7 instead of a file, the
// source's tables in "a_TableName"; the rows are the chosen table's columns, in order, each
// fed by the field chosen for it or by nothing.

#include "importexport/editor/ODBCImportDelegate.h"

#include <vector>

class ODBC_ExportDelegate : public IE_ExportDelegate {
public:
	// The engine and its connection belong to the run.
	ODBC_ExportDelegate(bool inUseVirtualStructure, IE_Settings* inSettings, bool inRowsFromSettings, CODBC_IE* inEngine, VODBCConnection* inConnection);

	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;
	void BuildPageList() override;
	void UpdateDialogFromSettings() override;
	// The table of that element (above 1) chosen: its columns become the rows, mapped by
	// default.
	void ChooseTable(ulmo::sLONG inElement);
	// One row per column of the chosen table, fed by nothing; the columns' names kept.
	void FillODBCExportRows();
	// Row i fed by the i-th field of the field list; rows past the list's end keep theirs.
	void MapDefaultODBCColumns();
	// The rows of the saved items, in order while rows remain: row i takes the i-th item (its
	// formats with it) when it names a field the structure has; a variable's item, or one of a
	// field gone, feeds nothing (a data source's column takes fields only).
	void RestoreODBCColumnMapping(IE_FieldList& ioSaved);
	void BuildDefaultRows(bool inMatchByType) override;
	// A field feeds the row in place of what fed it; rows are never added.
	void AssignFieldToRow(ulmo::sWORD inTable, ulmo::sWORD inField, size_t inRow) override;
	// Enabled with a table chosen, a row fed and records to export.
	void UpdateOKButton() override;

private:
	CODBC_IE* fEngine;
	VODBCConnection* fConnection;
};
