// Tables of ODBC data sources (format 7): the rows of "odbc_table" become records of the
// settings' table, a column for each field in order, and the records of the selection become
// rows of it, inserted through one prepared statement.

#include "importexport/ImportExport.h"
#include "importexport/ImportExportRun.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBQzTableProxy.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/errors/LanguageErrors.h"
#include "sql/commands/ODBCCommands.h"
#include "sql/odbc/VODBCCatalog.h"
#include "values/LanguageConversions.h"

#include <memory>

using namespace ulmo;

namespace {

// The run's table, engine context and columns from the settings; false, reported, when
// they name none.
bool PrepareODBCRun(IERun& ioRun, VDBLanguageContext* inContext, const VValueBag& inSettings, VString& outTable)
{
	ioRun.fContext = inContext;
	ioRun.fFormat = kIEFormatODBC;
	VDBBaseContext* contexts = inContext ? inContext->GetBaseContext() : nullptr;
	ioRun.fEngineContext = contexts ? contexts->GetEngineContext() : nullptr;
	// Starts at 0 so that settings which supply no number fail the range test below.
	sLONG number = 0;
	(void)inSettings.GetLong("table_no", number);
	// The range is tested before the narrowing to sWORD: 65537 would otherwise wrap to 1 and name
	// the wrong table.
	ioRun.fTable = number >= 1 && number <= 32767 && inContext ? GetTableProxyOfDatabase(inContext->GetDatabase(), sWORD(number)) : nullptr;
	ioRun.fEngineTable = ioRun.fTable ? ioRun.fTable->GetEngineTable() : nullptr;
	// Records are made and loaded with both the engine table and the engine context, so a run
	// lacking either one ends here.
	if (!ioRun.fEngineTable || !ioRun.fEngineContext)
		return ReportIEFailure(inContext, kErrorFileFormat, VString("the settings name no table of the database"));
	outTable = inSettings.GetStringOrDefault("odbc_table", VString());
	if (outTable.IsEmpty())
		return ReportIEFailure(inContext, kErrorFileFormat, VString("the settings name no table of the data source (odbc_table)"));
	ioRun.fAllRecords = inSettings.GetBoolOrDefault("all_records", false);
	// Comes last because the fields are looked up in the run's table set above; ReadColumns
	// reports its own failure, so its answer is passed on as it is.
	return ReadColumns(ioRun, inSettings);
}

// The connection of the process's ODBC commands when the source is empty or names its data
// source; else a connection of the run's own (kept in ioOwn).
VODBCConnection* ConnectionForRun(VDBLanguageContext* inContext, const VString& inSource, std::unique_ptr<VODBCConnection>& ioOwn)
{
	// This connection stays the session's: ioOwn is left empty, so the caller's cleanup does not
	// touch it.
	if (ODBCCommands* session = ODBCCommands::Get(inContext, false); session && session->GetConnection() && session->GetConnection()->IsConnected()) {
		VString name;
		session->GetConnection()->GetDataSourceName(name);
		// With the session on "Stock", a source of "Stock" or an empty one uses its connection,
		// while "Sales" goes on to a connection of its own.
		if (inSource.IsEmpty() || inSource == name)
			return session->GetConnection();
	}
	if (inSource.IsEmpty())
		return nullptr;
	// The pointer returned below belongs to ioOwn, so the caller has to keep ioOwn alive for as
	// long as it uses the connection.
	ioOwn = std::make_unique<VODBCConnection>();
	if (ioOwn->Connect(inSource, VString(), VString()) != 0)
		return nullptr;
	return ioOwn.get();
}

// Answers false like ReportIEFailure, so a caller can report and leave in one return statement.
bool ReportODBCFailure(VDBLanguageContext* inContext, const char* inWhat, const VString& inName)
{
	VString text(inWhat);
	text += inName;
	return ReportIEFailure(inContext, kErrorFileFormat, text);
}

// Handed to RunInImportTransaction as a plain function pointer, which is why the rows arrive
// through fODBCTable: it must be set before the call. A false answer fails the whole transaction.
bool ImportRows(IERun& ioRun, sLONG* outCount)
{
	VImportTable& table = *ioRun.fODBCTable;
	*outCount = 0;
	std::vector<sLONG> imported;
	VError err = VE_OK;
	// NextRow moves first and IsAtEnd is asked afterwards, so the end is noticed before a record
	// is made for it.
	while (table.NextRow() == 0 && !table.IsAtEnd()) {
		ErrorOr<VRefPtr<CDBQzRecord>> made = ioRun.fEngineTable->NewRecord(ioRun.fEngineContext);
		err = made.GetError();
		VRefPtr<CDBQzRecord> record = made.ValueOr(nullptr);
		if (!record)
			break;
		// Fields and source columns pair by position, not by name. Source columns count from 1, so
		// fColumns[0] takes column 1 and fColumns[2] takes column 3.
		for (size_t c = 0; c < ioRun.fColumns.size(); ++c) {
			const sLONG field = ioRun.fColumns[c].fField;
			ErrorOr<VValueSingle*> read = record->GetFieldValue(field);
			err = read.GetError();
			// Leaves only the field loop; the error kept in err then skips Save and ends the row
			// loop too.
			if (!read)
				break;
			// The value returned is owned here and freed at each turn. When there is none, nothing
			// is assigned and the field keeps what the new record holds.
			std::unique_ptr<VValueSingle> value(table.GetColumnValue(int16_t(c + 1)));
			if (value)
				read.GetValue()->FromValue(*value);
			record->TouchField(field);
		}
		if (err == VE_OK)
			err = record->Save();
		if (err != VE_OK)
			break;
		// The number is taken after Save has succeeded, so the list holds saved records only.
		imported.push_back(record->GetRecordNumber());
	}
	// On an error the count stays 0 and the current selection is left alone; the rows already
	// saved are the transaction's to undo.
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	*outCount = sLONG(imported.size());
	SelectImportedRecords(ioRun, imported);
	return true;
}

} // namespace

namespace {

// What both directions start with: the settings read into the run and the table named, and the
// data source's connection (the session's, or one of their own in ioOwn); null after reporting.
VODBCConnection* StartODBCTransfer(VDBLanguageContext* inContext, const VString& inSource, VValueBag* ioSettings, bool inShowDialog, IERun& ioRun, VString& outTableName,
	std::unique_ptr<VODBCConnection>& ioOwn)
{
	// Tested first, since the settings are dereferenced in the next step.
	if (inShowDialog || !ioSettings) {
		ReportIEFailure(inContext, kErrorFileFormat, VString("the import/export dialog is not available: give the settings"));
		return nullptr;
	}
	// The settings are checked before any connection is opened, so a wrong table number or field
	// fails without contacting the data source.
	if (!PrepareODBCRun(ioRun, inContext, *ioSettings, outTableName))
		return nullptr;
	VODBCConnection* connection = ConnectionForRun(inContext, inSource, ioOwn);
	if (!connection)
		ReportODBCFailure(inContext, "the data source cannot be reached: ", inSource);
	return connection;
}

} // namespace

bool ImportRecordsFromODBC(VDBLanguageContext* inContext, const VString& inSource, VValueBag* ioSettings, bool inShowDialog, VString& outPath)
{
	outPath.Clear();
	IERun run;
	VString tableName;
	// Declared before the table object that uses the connection: locals are destroyed in reverse
	// order, so the table goes first and the connection after it.
	std::unique_ptr<VODBCConnection> own;
	VODBCConnection* connection = StartODBCTransfer(inContext, inSource, ioSettings, inShowDialog, run, tableName, own);
	if (!connection)
		return false;
	VImportTable table(connection);
	if (table.SetTable(tableName) != 0 || table.Start() != 0)
		return ReportODBCFailure(inContext, "the table of the data source cannot be read: ", tableName);
	// Extra source columns are allowed: five columns for three fields reads the first three. Two
	// columns for three fields is refused before a record is made.
	if (table.CountColumns() < sLONG(run.fColumns.size()))
		return ReportODBCFailure(inContext, "the table of the data source has fewer columns than the fields imported: ", tableName);
	sLONG count = 0;
	run.fODBCTable = &table;
	if (!RunInImportTransaction(run, &ImportRows, &count))
		return false;
	// Filled on success only; after a failure outPath stays as cleared at the start.
	connection->GetConnectionString(outPath);
	return true;
}

bool ExportRecordsToODBC(VDBLanguageContext* inContext, const VString& inSource, VValueBag* ioSettings, bool inShowDialog, VString& outPath)
{
	outPath.Clear();
	IERun run;
	VString tableName;
	std::unique_ptr<VODBCConnection> own;
	VODBCConnection* connection = StartODBCTransfer(inContext, inSource, ioSettings, inShowDialog, run, tableName, own);
	if (!connection)
		return false;
	// The selection arrives already retained, so false makes the pointer take over that reference
	// without adding another, which would leak it.
	VRefPtr<CDBQzSelection> selection(RetainExportSelection(run), false);
	if (!selection)
		return false;
	VColumnsList columns(connection, tableName);
	VExportTable table(connection);
	for (size_t c = 0; c < run.fColumns.size(); ++c)
		table.AddColumn(int16_t(c + 1), uBYTE(run.fColumns[c].fValueKind), IsTextKind(uBYTE(run.fColumns[c].fValueKind)) ? 32000 : 0);
	// With autocommit on, each inserted row is committed by itself, so rows written before a
	// failure stay in the data source. The columns are added above, before the insert is prepared.
	if (connection->SetAutoCommitOn() != 0 || table.SetTable(tableName) != 0 || table.PrepareInsert(columns) != 0)
		return ReportODBCFailure(inContext, "the table of the data source cannot be written: ", tableName);
	CDBQzBaseContext* context = run.fEngineContext;
	// The loop below leaves by break and never by return, so that EndReadPass is reached on each
	// path.
	context->BeginReadPass();
	VError err = VE_OK;
	bool written = true;
	for (sLONG number : selection->GetRecordNumbers()) {
		ErrorOr<VRefPtr<CDBQzRecord>> loaded = context->LoadWalkedRecord(&run, run.fEngineTable, number, false);
		err = loaded.GetError();
		VRefPtr<CDBQzRecord> record = loaded.ValueOr(nullptr);
		if (!record)
			break;
		for (size_t c = 0; c < run.fColumns.size() && written; ++c) {
			ErrorOr<VValueSingle*> read = record->GetFieldValue(run.fColumns[c].fField);
			err = read.GetError();
			// The row is given up before Execute: the test after this loop sees err and does not
			// insert a row with some parameters unset.
			if (!read)
				break;
			StLanguageValue cell;
			written = SetLanguageValueFromVValue(*read.GetValue(), *cell) == 0 && table.SetParameterValue(uint16_t(c + 1), *cell) == 0;
		}
		if (err != VE_OK || !written || table.Execute() != 0) {
			written = false;
			break;
		}
	}
	context->EndReadPass();
	// An engine error is raised as itself; the general message below is kept for failures of
	// conversion or of the data source.
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	if (!written)
		return ReportODBCFailure(inContext, "a record could not be written into the table of the data source: ", tableName);
	connection->GetConnectionString(outPath);
	return true;
}
