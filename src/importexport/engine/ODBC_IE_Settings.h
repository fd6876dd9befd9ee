#pragma once

// The settings of a run over a table of an ODBC data source (format 7): besides the settings,
// the connection the run goes through and the engine over it (apart from the file engine of
// the settings, which stays none). The connection is the process's, when it has one to the
// source asked for, or one of the settings' own.

#include "importexport/engine/IE_Settings.h"
#include "platform/base/VString.h"

#include <memory>

class CODBC_IE;
class VODBCConnection;

class ODBC_IE_Settings : public IE_Settings {
public:
	ODBC_IE_Settings(bool inImport, VDBLanguageContext* inContext, const IE_Structure* inStructure);
	~ODBC_IE_Settings() override;

	// The source (Login), then the engine over it, for the settings' table. False when there
	// is none: reported, unless the user cancelled the dialog.
	bool ConnectForExport(const ulmo::VString& inSource) { return Connect(inSource); }
	bool ConnectForImport(const ulmo::VString& inSource) { return Connect(inSource); }
	// The user's choice of a data source in the login dialog (the process's connection
	// first when it has one).
	bool ChooseImportSource(ulmo::VWindow* inParent) override;
	bool PrepareExport() override;

	// The table of the source the run goes to (export) or reads (import: the import columns
	// become the table's, read again). False, reported, when there is no engine or the
	// table cannot be read.
	bool UseODBCTableForExport(const ulmo::VString& inName);
	bool UseODBCTableForImport(const ulmo::VString& inName);
	VODBCConnection* GetConnection() const { return fConnection; }
	CODBC_IE* GetODBCEngine() const { return fODBCEngine.get(); }

	// The connection to the source: the process's when inSource is empty or names its data
	// source, else one of the settings' own to the source named or, when none is named, to
	// the one the user chooses in the login dialog. 0 connected, 100 when the user cancelled
	// the dialog, 1 when the source cannot be reached.
	ulmo::sLONG Login(const ulmo::VString& inSource);

private:
	bool Connect(const ulmo::VString& inSource);

	// The engine's statement goes before the connection it runs on.
	std::unique_ptr<VODBCConnection> fOwn;
	std::unique_ptr<CODBC_IE> fODBCEngine;
	VODBCConnection* fConnection = nullptr;
};
