/*
 * Gives an import or export run its ODBC data source and the engine that works over it. Connect
 * does this in two steps: Login finds or opens the connection, then a new engine is built over it
 * and given the current table name. The two table methods come after that, since they report error
 * 6 while there is no engine.
 */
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

sLONG ODBC_IE_Settings::Login(const VString& inSource)
{
	// Cleared first, so that a cancelled or failed login leaves no connection from an earlier run.
	fConnection = nullptr;
	if (ODBCCommands* session = ODBCCommands::Get(GetContext(), false); session && session->GetConnection() && session->GetConnection()->IsConnected()) {
		VString name;
		session->GetConnection()->GetDataSourceName(name);
		if (inSource.IsEmpty() || inSource == name) {
			fConnection = session->GetConnection();
			return 0;
		}
	}
	VString source = inSource;
	VString user;
	VString password;
	// The dialog opens when no source is named; a source named by the caller is tried with an
	// empty user and password.
	if (source.IsEmpty() && ShowODBCLoginDialog(source, user, password, false) != 0)
		return 100;
	auto connection = std::make_unique<VODBCConnection>();
	// The new connection stays local until it has connected, so a failure here destroys it and
	// leaves fOwn as it was.
	if (source.IsEmpty() || connection->Connect(source, user, password) != 0)
		return 1;
	fOwn = std::move(connection);
	fConnection = fOwn.get();
	return 0;
}

bool ODBC_IE_Settings::Connect(const VString& inSource)
{
	// The old engine goes before Login, which may replace fOwn and so destroy the connection that
	// engine runs on.
	fODBCEngine.reset();
	const sLONG login = Login(inSource);
	// A cancelled login dialog ends the run without an error.
	if (login == 100)
		return false;
	if (login != 0)
		return ReportIEError(GetContext(), 0, VE_OK, VString("the data source cannot be reached: ") + inSource);
	fODBCEngine = std::make_unique<CODBC_IE>(GetContext(), this, fConnection);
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
	// The import items are emptied before the engine is checked, so a call that fails also leaves
	// none from the previous table.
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
