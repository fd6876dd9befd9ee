/*
 * Connects the import editor's dialog to an ODBC table. Commands arrive at OnObjectCommand, which
 * changes the engine or the connection and then refreshes what the dialog shows. Choosing a table
 * follows a fixed order: take the name, drop the old rows and items, open, analyze, rebuild the
 * rows, then set the read kinds, since each step uses what the one before it left in the settings
 * or the engine. The free functions do the dialog work from their parameters alone, so they need
 * no delegate.
 */
#include "importexport/editor/ODBCImportDelegate.h"

#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "importexport/editor/FieldArea.h"
#include "importexport/engine/CODBC_IE.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "sql/odbc/VODBCCatalog.h"
#include "sql/odbc/VODBCConnection.h"

#include <algorithm>

using namespace ulmo;

ODBC_ImportDelegate::ODBC_ImportDelegate(bool inUseVirtualStructure, IE_Settings* inSettings, bool inRowsFromSettings, CODBC_IE* inEngine, VODBCConnection* inConnection)
	: IE_ImportDelegate(inUseVirtualStructure, inSettings, inRowsFromSettings)
	, fEngine(inEngine)
	, fConnection(inConnection)
{
	// Built in the body because the plug-in receives this delegate: by now the base and both
	// pointers are set.
	fFieldArea = std::make_unique<IE_ODBCImportPlugIn>(*this, inEngine);
	fFieldArea->SyncRows();
}

IE* ODBC_ImportDelegate::GetSourceEngine() const
{
	return fEngine;
}

void ODBC_ImportDelegate::BuildPageList()
{
	ShowPage(kIEPageODBC, false);
	fDialog->SetObjectsVisible("t_Page", false, false);
	ShowDataSource();
}

void ODBC_ImportDelegate::UpdateDialogFromSettings()
{
	IE_ImportDelegate::UpdateDialogFromSettings();
	FillODBCTableList();
}

void ShowODBCDataSource(VQzDialog& ioDialog, VODBCConnection* inConnection)
{
	const bool connected = inConnection != nullptr;
	ioDialog.SetObjectsEnabled("rb_encodageUtf8", false, connected);
	ioDialog.SetObjectsEnabled("rb_encodageSystem", false, connected);
	VString name;
	if (connected) {
		// The Unicode calls (UTF-16) count as the UTF-8 choice: both carry every character.
		const bool utf8 = sLONG(inConnection->GetCharSet()) == kODBCEncodingUTF8 || inConnection->IsUTF16();
		// The two variables are complements, so one radio is on whatever the connection answers.
		ioDialog.SetLongVariable("rb_encodageUtf8", utf8 ? 1 : 0);
		ioDialog.SetLongVariable("rb_encodageSystem", utf8 ? 0 : 1);
		inConnection->GetDataSourceName(name);
	}
	ShowPathInVariable(ioDialog, "v_DataSourceName", name);
}

bool FillODBCTableList(VQzDialog& ioDialog, CODBC_IE* inEngine, const VString& inTableName)
{
	const std::vector<VString>* tables = inEngine ? inEngine->GetTablesList() : nullptr;
	if (!tables)
		return false;
	// A copy, because the prompt is inserted at its front and the engine keeps its own list for
	// later calls.
	std::vector<VString> names = *tables;
	VString prompt;
	if (!LocalizeXliffKeyC("ImpExp_PleaseSelectATable", prompt))
		prompt = VString("ImpExp_PleaseSelectATable");
	names.insert(names.begin(), prompt);
	FillDialogTextArray(ioDialog.GetDialogRecord(), "a_TableName", names);
	// The search starts after the prompt, so a name equal to the prompt's text cannot match it.
	// Dialog elements count from 1: with prompt, A, B, the table B is at offset 2 and becomes
	// element 3.
	const auto found = std::find(names.begin() + 1, names.end(), inTableName);
	SetDialogArrayCurrentElement(ioDialog.GetDialogRecord(), "a_TableName", found != names.end() ? sLONG(found - names.begin() + 1) : 1);
	// An empty name means that no table was chosen yet, which calls for no alert.
	if (found == names.end() && !inTableName.IsEmpty()) {
		VString text;
		if (!LocalizeXliffKeyC("ImpExp_TableNotOnDataSource", text))
			text = VString("ImpExp_TableNotOnDataSource");
		AlertDialogsSlot().Get().ShowAlertText(text, nullptr);
	}
	return found != names.end();
}

void ChooseODBCEncoding(VQzDialog& ioDialog, VODBCConnection* inConnection, const std::string& inRadio)
{
	if (!inConnection || ioDialog.GetLongVariable(inRadio.c_str()) == 0)
		return;
	const bool utf8 = inRadio.size() >= 4 && inRadio.compare(inRadio.size() - 4, 4, "Utf8") == 0;
	// A UTF-16 connection already shows as the UTF-8 choice, so that click leaves it as it is; the
	// system choice does change it.
	if (!utf8 || !inConnection->IsUTF16())
		inConnection->SetCharSet(CharSet(utf8 ? kODBCEncodingUTF8 : kODBCEncodingSystem));
	ShowODBCDataSource(ioDialog, inConnection);
}

void ODBC_ImportDelegate::ShowDataSource() { ShowODBCDataSource(*fDialog, fConnection); }

// The leading "::" reaches the free function, which the member of the same name hides here.
void ODBC_ImportDelegate::FillODBCTableList() { (void)::FillODBCTableList(*fDialog, fEngine, fSettings->fTableName); }

bool TakeODBCTableChoice(VQzDialog& ioDialog, sLONG inElement, IE_Settings& ioSettings, CODBC_IE& ioEngine)
{
	VString name;
	GetDialogArrayElementString(ioDialog.GetDialogRecord(), "a_TableName", inElement, name);
	if (inElement <= 1 || name.IsEmpty())
		return false;
	// Both copies must agree: the settings' name is selected when the list is refilled, the
	// engine's is the one OpenInput reads.
	ioSettings.fTableName = name;
	ioEngine.SetTableName(name);
	return true;
}

void ODBC_ImportDelegate::ChooseTable(sLONG inElement)
{
	if (!TakeODBCTableChoice(*fDialog, inElement, *fSettings, *fEngine))
		return;
	DeleteAllRows();
	fSettings->FreeImportItems();
	// When the table cannot be opened, Analyze is skipped and the rows are rebuilt from the items
	// just freed.
	if (fEngine->OpenInput() == kIEOK)
		(void)fEngine->Analyze();
	RebuildRows(false);
	fEngine->SetImportColumnsFromItems();
}

void ODBC_ImportDelegate::AssignFieldToRow(sWORD inTable, sWORD inField, size_t inRow)
{
	IE_ImportDelegate::AssignFieldToRow(inTable, inField, inRow);
	if (fEngine)
		fEngine->SetImportColumnsFromItems();
}

void ODBC_ImportDelegate::OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const VString& inObjectName)
{
	IE_ImportDelegate::OnObjectCommand(inDialog, inObject, inObjectName);
	const std::string name = inObjectName.ToUTF8();
	if (name == "a_TableName") {
		ChooseTable(GetDialogArrayCurrentElement(fDialog->GetDialogRecord(), "a_TableName"));
	} else if (name.rfind("rb_encodage", 0) == 0) {
		ChooseODBCEncoding(*fDialog, fConnection, name);
	}
	UpdateOKButton();
}
