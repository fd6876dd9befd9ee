#include "importexport/editor/ODBCImportDelegate.h"

#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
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

void ODBC_ImportDelegate::ShowDataSource()
{
	const bool connected = fConnection != nullptr;
	fDialog->SetObjectsEnabled("rb_encodageUtf8", false, connected);
	fDialog->SetObjectsEnabled("rb_encodageSystem", false, connected);
	VString name;
	if (connected) {
		// The Unicode calls (UTF-16) count as the UTF-8 choice: both carry every character.
		const bool utf8 = sLONG(fConnection->GetCharSet()) == kODBCEncodingUTF8 || fConnection->IsUTF16();
		fDialog->SetLongVariable("rb_encodageUtf8", utf8 ? 1 : 0);
		fDialog->SetLongVariable("rb_encodageSystem", utf8 ? 0 : 1);
		fConnection->GetDataSourceName(name);
	}
	fDialog->SetTextVariable("v_DataSourceName", name);
}

void ODBC_ImportDelegate::FillODBCTableList()
{
	if (!fConnection)
		return;
	VTablesList tables(fConnection);
	std::vector<VString> names = tables.ReadNames();
	VString prompt;
	if (!LocalizeXliffKeyC("ImpExp_PleaseSelectATable", prompt))
		prompt = VString("ImpExp_PleaseSelectATable");
	names.insert(names.begin(), prompt);
	FillDialogTextArray(fDialog->GetDialogRecord(), "a_TableName", names);
	const auto found = std::find(names.begin() + 1, names.end(), fSettings->fTableName);
	SetDialogArrayCurrentElement(fDialog->GetDialogRecord(), "a_TableName", found != names.end() ? sLONG(found - names.begin() + 1) : 1);
	if (found == names.end() && !fSettings->fTableName.IsEmpty()) {
		VString text;
		if (!LocalizeXliffKeyC("ImpExp_TableNotOnDataSource", text))
			text = VString("ImpExp_TableNotOnDataSource");
		AlertDialogsSlot().Get().ShowAlertText(text, nullptr);
	}
}

void ODBC_ImportDelegate::ChooseTable(sLONG inElement)
{
	VString name;
	GetDialogArrayElementString(fDialog->GetDialogRecord(), "a_TableName", inElement, name);
	if (inElement <= 1 || name.IsEmpty())
		return;
	fSettings->fTableName = name;
	fEngine->SetTableName(name);
	DeleteAllRows();
	fSettings->FreeImportItems();
	if (fEngine->OpenInput() == kIEOK)
		(void)fEngine->Analyze();
	RebuildRows(false);
}

void ODBC_ImportDelegate::OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const VString& inObjectName)
{
	IE_ImportDelegate::OnObjectCommand(inDialog, inObject, inObjectName);
	const std::string name = inObjectName.ToUTF8();
	if (name == "a_TableName") {
		ChooseTable(GetDialogArrayCurrentElement(fDialog->GetDialogRecord(), "a_TableName"));
	} else if (name.rfind("rb_encodage", 0) == 0 && fConnection && fDialog->GetLongVariable(name.c_str()) != 0) {
		const bool utf8 = name.size() >= 4 && name.compare(name.size() - 4, 4, "Utf8") == 0;
		if (!utf8 || !fConnection->IsUTF16())
			fConnection->SetCharSet(CharSet(utf8 ? kODBCEncodingUTF8 : kODBCEncodingSystem));
		ShowDataSource();
	}
	UpdateOKButton();
}
