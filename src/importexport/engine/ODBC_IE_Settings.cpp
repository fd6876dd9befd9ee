#include "importexport/engine/ODBC_IE_Settings.h"

#include "importexport/engine/CODBC_IE.h"
#include "sql/commands/ODBCCommands.h"
#include "sql/odbc/SQLConnectDelegate.h"
#include "sql/odbc/VODBCConnection.h"

using namespace ulmo;

ODBC_IE_Settings::ODBC_IE_Settings(bool inImport, VDBLanguageContext* inContext, const IE_Structure* inStructure)
	: IE_Settings(0, inImport, inContext, inStructure)
{
	fFormat = kIEFormatODBC;
}

ODBC_IE_Settings::~ODBC_IE_Settings() = default;

bool ODBC_IE_Settings::ChooseImportSource(VWindow* /*inParent*/)
{
	return Connect(VString());
}

bool ODBC_IE_Settings::PrepareExport()
{
	return Connect(VString());
}

bool ODBC_IE_Settings::Connect(const VString& inSource)
{
	VDBLanguageContext* context = GetContext();
	fODBCEngine.reset();
	fConnection = nullptr;
	if (ODBCCommands* session = ODBCCommands::Get(context, false); session && session->GetConnection() && session->GetConnection()->IsConnected()) {
		VString name;
		session->GetConnection()->GetDataSourceName(name);
		if (inSource.IsEmpty() || inSource == name)
			fConnection = session->GetConnection();
	}
	if (!fConnection) {
		VString source = inSource;
		VString user;
		VString password;
		// A cancelled login dialog ends the run without an error.
		if (source.IsEmpty() && ShowODBCLoginDialog(source, user, password, false) != 0)
			return false;
		if (!source.IsEmpty()) {
			fOwn = std::make_unique<VODBCConnection>();
			if (fOwn->Connect(source, user, password) == 0)
				fConnection = fOwn.get();
		}
		if (!fConnection)
			return ReportIEError(context, 0, VE_OK, VString("the data source cannot be reached: ") + source);
	}
	fODBCEngine = std::make_unique<CODBC_IE>(context, this, fConnection);
	fODBCEngine->SetTableName(fTableName);
	return true;
}

bool ODBC_IE_Settings::UseODBCTableForExport(const VString& inName)
{
	if (!fODBCEngine)
		return ReportIEError(GetContext(), 6, VE_OK, inName);
	fFormat = kIEFormatODBC;
	fTableName = inName;
	fODBCEngine->SetTableName(inName);
	return true;
}

bool ODBC_IE_Settings::UseODBCTableForImport(const VString& inName)
{
	FreeImportItems();
	if (!fODBCEngine)
		return ReportIEError(GetContext(), 6, VE_OK, inName);
	fFormat = kIEFormatODBC;
	fTableName = inName;
	fODBCEngine->SetTableName(inName);
	if (fODBCEngine->OpenInput() != kIEOK)
		return ReportIEError(GetContext(), 0, VE_OK, VString("the table of the data source cannot be read: ") + inName);
	(void)fODBCEngine->Analyze();
	return true;
}
