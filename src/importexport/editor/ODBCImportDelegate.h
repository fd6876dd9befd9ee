#pragma once

// The import editor over a table of an ODBC data source: page 7 instead of a file, the tables
// of the source in "a_TableName" (its first element the prompt), the connection's text
// encoding ("rb_encodageUtf8", "rb_encodageSystem") and its name ("v_DataSourceName"); the
// rows are the chosen table's columns, mapped to fields as a file's are.

#include "importexport/editor/ImportExportDelegate.h"

#include <string>

class CODBC_IE;
class VODBCConnection;

// The data source page of both ODBC editors.
// The encoding radios and the source's name, both enabled only with a connection.
void ShowODBCDataSource(VQzDialog& ioDialog, VODBCConnection* inConnection);
// "a_TableName": the prompt, then the source's tables; the table named selected, the prompt
// (with an alert) when the source has no such table any more. Whether it was found.
bool FillODBCTableList(VQzDialog& ioDialog, CODBC_IE* inEngine, const ulmo::VString& inTableName);
// The table of an element of "a_TableName" (above 1: element 1 is the prompt) becomes the
// settings' and the engine's; false, nothing changed, for the prompt or no element.
bool TakeODBCTableChoice(VQzDialog& ioDialog, ulmo::sLONG inElement, IE_Settings& ioSettings, CODBC_IE& ioEngine);
// The radio of that name clicked: the connection's encoding set and shown.
void ChooseODBCEncoding(VQzDialog& ioDialog, VODBCConnection* inConnection, const std::string& inRadio);

// The connection's encoding codes the radios set.
constexpr ulmo::sLONG kODBCEncodingUTF8 = 7;
constexpr ulmo::sLONG kODBCEncodingSystem = -2;

class ODBC_ImportDelegate : public IE_ImportDelegate {
public:
	// The engine and its connection belong to the run.
	ODBC_ImportDelegate(bool inUseVirtualStructure, IE_Settings* inSettings, bool inRowsFromSettings, CODBC_IE* inEngine, VODBCConnection* inConnection);

	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;
	// The engine then reads each column in the kind of the field it goes to, or the kind the
	// row was given.
	void AssignFieldToRow(ulmo::sWORD inTable, ulmo::sWORD inField, size_t inRow) override;
	// Page 7 and the data source.
	void BuildPageList() override;
	void UpdateDialogFromSettings() override;
	// "a_TableName": the prompt, then the source's tables; the settings' "table_name" selected,
	// the prompt (with an alert) when the source has no such table any more.
	void FillODBCTableList();
	// The encoding radios and the source's name, both enabled only with a connection.
	void ShowDataSource();
	// The table of that element (above 1) read: its columns become the rows.
	void ChooseTable(ulmo::sLONG inElement);

protected:
	IE* GetSourceEngine() const override;

private:
	CODBC_IE* fEngine;
	VODBCConnection* fConnection;
};
