/*
 * Checks, counts and copies the SQLite files behind a structure and its data for the data tools.
 * Opening takes the file locks, opens the structure as schema main, attaches the data file as
 * schema data, and reads the structure's catalog into memory; the checks then compare those
 * entries with what the data file holds. Problems go to the feedback as property bags, and an
 * answer other than VE_OK ends the check that reported. CompactInto leaves the source as it is and
 * writes a new file, by VACUUM or, for a repair, row by row around unreadable pages, then syncs
 * and checks it.
 */
#include "database/maintenance/VSQLiteDataTools.h"

#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/DBQzBagCoding.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzFileLock.h"
#include "platform/engine/DBQzSQL.h"
#include "platform/engine/DBQzTypes.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <unistd.h>

using namespace ulmo;

namespace {

// Indexed by the problem number in Report, so a new problem number needs its own text at that
// place.
constexpr const char* kProblemKindTexts[] = { "", "Pages", "Catalog", "Indexes", "Indexes", "Records", "Records", "Records", "Indexes", "Records", "Files" };
// Rows of SQLite's check read before the rest is left: a file damaged throughout answers one
// line per page.
constexpr int kMostCheckLines = 1000;
// Rows read between two calls to Progress, which is also how often a loop over rows can be
// stopped.
constexpr sLONG8 kRowsPerProgress = 1000;

// A field as the structure declares it. The data file may lack its column, so code that reads
// values must ask for the column first.
struct FieldEntry {
	sLONG fNumber = 0;
	VString fName;
	sLONG fKind = 0;
	uLONG fOptions = 0;
};

// A table as the structure declares it, its fields in the order of their numbers. Whether the data
// file holds it is told by fDataTables.
struct TableEntry {
	sLONG fNumber = 0;
	VString fName;
	sLONG fSpecialKind = 0;
	std::vector<FieldEntry> fFields;
};

// An index as the structure declares it. The fields are in index order, which GetFieldInfo relies
// on. A keyword index is kept as an SQL table and not as an SQL index, so fKeyword decides where
// to look for it.
struct IndexEntry {
	sLONG fNumber = 0;
	VString fName;
	sLONG fTable = 0;
	bool fKeyword = false;
	std::vector<sLONG> fFields;
};

// The answer of the feedback to one problem: VE_OK to go on.
VError Report(IDBQz_DataToolsIntf* inFeedback, EDataToolsProblem inNumber, sLONG inLevel, const VString& inText, VValueBag* ioDetails = nullptr)
{
	if (!inFeedback)
		return VE_OK;
	// The caller's bag is retained and not copied: the keys set below stay in it, and a loop that
	// reuses one bag must overwrite the details that change from one problem to the next.
	VRefPtr<VValueBag> bag(ioDetails ? RetainRefCountable(ioDetails) : new VValueBag, false);
	bag->SetLong("ProblemType", sLONG(inNumber));
	bag->SetLong("ErrorNumber", sLONG(inNumber));
	bag->SetLong("ErrorLevel", inLevel);
	bag->SetString("ErrorText", inText);
	bag->SetString("ProblemTypeText", VString(kProblemKindTexts[inNumber]));
	return inFeedback->AddProblem(*bag);
}

VError ReportError(IDBQz_DataToolsIntf* inFeedback, EDataToolsProblem inNumber, const std::string& inText)
{
	return Report(inFeedback, inNumber, 2, VString(inText.c_str()));
}

// SQLite's check of one schema (or one table of it), each line that is not "ok" a problem;
// outFaults counts them.
VError ReportCheckLines(DBQzConnection* inConnection, const std::string& inPragma, const std::string& inWhere, IDBQz_DataToolsIntf* inFeedback, int* outFaults)
{
	*outFaults = 0;
	DBQzStatement check;
	VError err = inConnection->Prepare(inPragma, check);
	bool row = false;
	int lines = 0;
	// The line limit is tested before the step, so no further row is read once it is reached. A
	// failing step leaves its error in err for the test after the loop.
	while (err == VE_OK && lines < kMostCheckLines && (err = check.Step(&row)) == VE_OK && row) {
		++lines;
		std::string line = check.GetUTF8(0);
		// SQLite answers a single row "ok" when it finds nothing wrong.
		if (line == "ok")
			continue;
		++*outFaults;
		VError answer = ReportError(inFeedback, kProblemPage, inWhere + ": " + line);
		if (answer != VE_OK)
			return answer;
	}
	if (err != VE_OK) {
		// A page SQLite cannot even walk: the check itself stops there.
		++*outFaults;
		VError answer = ReportError(inFeedback, kProblemPage, inWhere + ": " + sqlite3_errmsg(inConnection->GetHandle()));
		if (answer != VE_OK)
			return answer;
	}
	// VE_OK says that the feedback lets the run go on, not that the schema is whole. A caller that
	// needs to know must look at outFaults, as CompactInto does.
	return VE_OK;
}

// The SQL types a field's column holds besides null.
bool IsValueOfKind(int inSQLType, sLONG inKind)
{
	const std::string type = GetSQLTypeOfFieldKind(inKind);
	// A whole number is accepted where a real is expected; text and blobs must match exactly.
	if (type == "REAL")
		return inSQLType == SQLITE_FLOAT || inSQLType == SQLITE_INTEGER;
	if (type == "TEXT")
		return inSQLType == SQLITE_TEXT;
	if (type == "BLOB")
		return inSQLType == SQLITE_BLOB;
	return inSQLType == SQLITE_INTEGER;
}

const char* SQLTypeName(int inSQLType)
{
	switch (inSQLType) {
		case SQLITE_INTEGER:
			return "integer";
		case SQLITE_FLOAT:
			return "real";
		case SQLITE_TEXT:
			return "text";
		case SQLITE_BLOB:
			return "blob";
		default:
			return "null";
	}
}

// Reports progress to the feedback from SQLite's progress handler: its answer stops the
// statement, and is kept as the call's result.
class StStatementProgress {
public:
	// The estimate is raised to at least 1, so that the maximum given to Progress is never zero
	// and the capped value never negative.
	StStatementProgress(DBQzConnection* inConnection, IDBQz_DataToolsIntf* inFeedback, sLONG8 inEstimate)
		: fConnection(inConnection)
		, fFeedback(inFeedback)
		, fEstimate(std::max<sLONG8>(inEstimate, 1))
	{
		if (fFeedback)
			sqlite3_progress_handler(fConnection->GetHandle(), kOpcodes, &StStatementProgress::Called, this);
	}
	~StStatementProgress()
	{
		// SQLite keeps one handler for a connection, with a pointer to this object, so it is
		// removed before the object goes. Two of these on one connection would replace each other.
		if (fFeedback)
			sqlite3_progress_handler(fConnection->GetHandle(), 0, nullptr, nullptr);
	}
	StStatementProgress(const StStatementProgress&) = delete;
	StStatementProgress& operator=(const StStatementProgress&) = delete;
	VError GetAnswer() const { return fAnswer; }

private:
	static constexpr int kOpcodes = 10000;
	static int Called(void* inSelf)
	{
		auto* self = static_cast<StStatementProgress*>(inSelf);
		self->fDone += kOpcodes;
		// The count stays below the estimate, so the end is not announced early. With an estimate
		// of 400000 the first call reports 10000, or 2 percent; with an estimate of 400 it reports
		// 399.
		self->fAnswer = self->fFeedback->Progress(std::min(self->fDone, self->fEstimate - 1), self->fEstimate);
		// A non-zero result makes SQLite interrupt the statement. SQLite's own error tells only of
		// the interruption, so the reason is kept in fAnswer.
		return self->fAnswer != VE_OK ? 1 : 0;
	}
	DBQzConnection* fConnection;
	IDBQz_DataToolsIntf* fFeedback;
	sLONG8 fEstimate;
	sLONG8 fDone = 0;
	VError fAnswer = VE_OK;
};

VError SyncFile(const std::string& inPath)
{
	int file = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
	if (file < 0)
		return MakePosixError(errno);
	int result = ::fsync(file);
	// Kept before the close, which may change errno.
	int error = errno;
	::close(file);
	return result == 0 ? VE_OK : MakePosixError(error);
}

// Writes the row the statement stands on into the target's table of that name; ioInsert is
// prepared at the first row.
VError InsertRow(DBQzConnection* inTarget, const std::string& inTable, DBQzStatement& inRow, DBQzStatement& ioInsert)
{
	const int columns = sqlite3_column_count(inRow.GetHandle());
	// Prepared once and used again for the following rows. Table name and column count are fixed
	// then, so each table needs a statement of its own; three columns give "VALUES(?, ?, ?)".
	if (!ioInsert.IsPrepared()) {
		std::string insert = "INSERT INTO main." + inTable + " VALUES(";
		for (int c = 0; c < columns; ++c)
			insert += c == 0 ? "?" : ", ?";
		VError err = inTarget->Prepare(insert + ")", ioInsert);
		if (err != VE_OK)
			return err;
	}
	// Parameters count from 1 and columns from 0. Binding the value itself keeps its SQL type,
	// even one that does not fit the field.
	for (int c = 0; c < columns; ++c)
		sqlite3_bind_value(ioInsert.GetHandle(), c + 1, sqlite3_column_value(inRow.GetHandle(), c));
	VError err = ioInsert.Run();
	// Reset after a failure as well, so the statement can be bound again; the error is already in
	// err.
	ioInsert.Reset();
	return err;
}

// The catalog vectors are filled during Open and only read afterwards, so the pointers that
// FindTable and FindIndex give out stay good while the object lives.
class VSQLiteRawDataBase : public IDBQzRawDataBase {
public:
	VSQLiteRawDataBase(const std::string& inStructurePath, const std::string& inDataPath)
		: fStructurePath(inStructurePath)
		, fDataPath(inDataPath)
	{}

	VError Open(EDataToolsOpenMode inMode);

	// integrity_check also compares index entries with their rows, which the quick_check in
	// CheckStruct_DataSegs leaves out, so this is the slower and fuller of the two.
	VError CheckAll(IDBQz_DataToolsIntf* inFeedback, sLONG) override
	{
		int faults = 0;
		VError answer = ReportCheckLines(fConnection.Get(), "PRAGMA main.integrity_check", "structure", inFeedback, &faults);
		int dataFaults = 0;
		if (answer == VE_OK && HasData())
			answer = ReportCheckLines(fConnection.Get(), "PRAGMA data.integrity_check", "data", inFeedback, &dataFaults);
		return answer;
	}

	VError CheckStruct_DataSegs(IDBQz_DataToolsIntf* inFeedback) override
	{
		int faults = 0;
		if (inFeedback)
			inFeedback->SetProgressionTitle(VString("Pages"));
		VError answer = ReportCheckLines(fConnection.Get(), "PRAGMA main.quick_check", "structure", inFeedback, &faults);
		if (answer == VE_OK && HasData())
			answer = ReportCheckLines(fConnection.Get(), "PRAGMA data.quick_check", "data", inFeedback, &faults);
		return answer;
	}

	VError CheckStruct_Elems(IDBQz_DataToolsIntf* inFeedback) override;
	VError CheckStruct_RecordsAndIndexes(IDBQz_DataToolsIntf* inFeedback) override;

	VError CheckData_Global(IDBQz_DataToolsIntf* inFeedback) override
	{
		if (!HasData())
			return VE_OK;
		for (const char* table : { "qz_info", "qz_tables", "qz_fields" }) {
			int faults = 0;
			VError answer = ReportCheckLines(fConnection.Get(), std::string("PRAGMA data.integrity_check(") + table + ")", table, inFeedback, &faults);
			if (answer != VE_OK)
				return answer;
		}
		return VE_OK;
	}

	VError CountTables(std::vector<sLONG>& outTables, bool& outOK, IDBQz_DataToolsIntf*) override
	{
		outTables.clear();
		// Lists the tables that the structure declares and the data file's catalog also holds; one
		// missing from the data is left out without a report.
		for (const TableEntry& table : fTables)
			if (IsDataTable(table))
				outTables.push_back(table.fNumber);
		outOK = fConnection.Get() != nullptr;
		return VE_OK;
	}

	VError GetTableInfo(sLONG inTable, VString& outName, bool& outOK, IDBQz_DataToolsIntf*) override
	{
		const TableEntry* table = FindTable(inTable);
		// An unknown number is not an error: the call succeeds, with outOK false and an empty
		// name.
		outOK = table != nullptr;
		outName = table ? table->fName : VString();
		return VE_OK;
	}

	VError CheckData_OneTable(sLONG inTable, IDBQz_DataToolsIntf* inFeedback) override;

	VError GetTableFields(sLONG inTable, std::vector<sLONG>& outFields, bool& outOK, IDBQz_DataToolsIntf*) override
	{
		outFields.clear();
		const TableEntry* table = FindTable(inTable);
		outOK = table != nullptr;
		if (table)
			for (const FieldEntry& field : table->fFields)
				outFields.push_back(field.fNumber);
		return VE_OK;
	}

	VError CountEntries(std::vector<DataToolsEntryCount>& outCounts, IDBQz_DataToolsIntf* inFeedback) override;

	VError GetTableIndexes(sLONG inTable, std::vector<sLONG>& outIndexes, bool& outOK, IDBQz_DataToolsIntf*) override
	{
		outIndexes.clear();
		for (const IndexEntry& index : fIndexes)
			if (index.fTable == inTable)
				outIndexes.push_back(index.fNumber);
		// outOK tells whether the table exists, so a known table without indexes gives an empty
		// list and true.
		outOK = FindTable(inTable) != nullptr;
		return VE_OK;
	}

	VError GetFieldInfo(sLONG inTable, sLONG inField, VString& outName, sLONG& outNumber, std::vector<sLONG>& outIndexes, bool& outOK, IDBQz_DataToolsIntf*) override
	{
		outIndexes.clear();
		outOK = false;
		outNumber = inField;
		const TableEntry* table = FindTable(inTable);
		if (!table)
			return VE_OK;
		for (const FieldEntry& field : table->fFields) {
			if (field.fNumber == inField) {
				outName = field.fName;
				outOK = true;
			}
		}
		// An index counts for a field only when the field comes first in it: an index on fields 3
		// and 5 is listed for field 3 and not for 5.
		for (const IndexEntry& index : fIndexes)
			if (index.fTable == inTable && !index.fFields.empty() && index.fFields.front() == inField)
				outIndexes.push_back(index.fNumber);
		return VE_OK;
	}

	VError GetIndexInfo(sLONG inIndex, VString& outName, sLONG& outTable, std::vector<sLONG>& outFields, bool& outOK, IDBQz_DataToolsIntf*) override
	{
		const IndexEntry* index = FindIndex(inIndex);
		outOK = index != nullptr;
		outName = index ? index->fName : VString();
		outTable = index ? index->fTable : 0;
		outFields = index ? index->fFields : std::vector<sLONG>();
		return VE_OK;
	}

	VError CheckData_OneIndex(sLONG inIndex, IDBQz_DataToolsIntf* inFeedback) override;
	bool IsReadyForCompaction(IDBQz_DataToolsIntf* inFeedback) override;
	VError CompactInto(const std::string& inTargetPath, IDBQz_DataToolsIntf* inFeedback, bool inRepair) override;
	VError AnalyzeByTags(std::vector<DataToolsTableTally>& outTallies, IDBQz_DataToolsIntf* inFeedback) override;

	VValueBag* RetainDataExtraProperties() override
	{
		if (!HasData())
			return nullptr;
		DBQzStatement row;
		bool found = false;
		// The tests run in this order because each needs the one before it. A failed read, a
		// missing row and a null value all count as having no properties.
		if (fConnection->Prepare("SELECT value FROM data.qz_info WHERE key = 'extra_properties'", row) != VE_OK || row.Step(&found) != VE_OK || !found || row.IsNull(0))
			return nullptr;
		std::vector<uBYTE> bytes;
		row.GetBlob(0, bytes);
		return DecodePropertyBag(bytes);
	}

	const std::string& GetStructurePath() const override { return fStructurePath; }
	const std::string& GetDataPath() const override { return fDataPath; }

	void CloseBase() override
	{
		// The connection goes before the locks, so that nothing here reads the files once others
		// may take them. HasData is false from then on.
		fConnection.Adopt(nullptr);
		fDataLock.Release();
		fStructureLock.Release();
	}

private:
	bool HasData() const { return fConnection && !fDataPath.empty(); }
	// Tables of the kind DBT_OWN_RECORDS are not looked for in the data file. For the others, a
	// row in the data file's own catalog is needed.
	bool IsDataTable(const TableEntry& inTable) const { return inTable.fSpecialKind != DBT_OWN_RECORDS && fDataTables.count(inTable.fNumber) != 0; }
	const TableEntry* FindTable(sLONG inNumber) const
	{
		for (const TableEntry& table : fTables)
			if (table.fNumber == inNumber)
				return &table;
		return nullptr;
	}
	const IndexEntry* FindIndex(sLONG inNumber) const
	{
		for (const IndexEntry& index : fIndexes)
			if (index.fNumber == inNumber)
				return &index;
		return nullptr;
	}
	VError ReadCatalog();
	VError AttachOpenDataFile();
	// The number of rows the statement's first column counts; -1 when it cannot be read.
	sLONG8 Count(const std::string& inSQL, VError* outError = nullptr);
	bool HasSchemaObject(const std::string& inType, const std::string& inName);
	VError CheckValues(const TableEntry& inTable, IDBQz_DataToolsIntf* inFeedback);
	// The rows of a table still readable: each read row goes to inRow (null: only counted),
	// a run of pages that cannot be read is passed over by seeking past it.
	VError ReadRows(sLONG inTable, IDBQz_DataToolsIntf* inFeedback, const std::function<VError(DBQzStatement&)>& inRow, sLONG8* outRead, sLONG8* outPassedOver);
	VError CopyReadableRows(DBQzConnection* inTarget, IDBQz_DataToolsIntf* inFeedback);

	std::string fStructurePath;
	std::string fDataPath;
	VRefPtr<DBQzConnection> fConnection;
	DBQzFileLock fStructureLock;
	DBQzFileLock fDataLock;
	std::vector<TableEntry> fTables;
	std::vector<IndexEntry> fIndexes;
	// Table numbers found in the data file's catalog; the checks ask whether a number is there.
	std::map<sLONG, VUUID> fDataTables;
	// Set when the process already has the files open. No lock is taken then, and
	// IsReadyForCompaction refuses to have the file replaced.
	bool fOfOpenDatabase = false;
};

VError VSQLiteRawDataBase::Open(EDataToolsOpenMode inMode)
{
	// The files the process has open are locked by its own open: they are read beside it,
	// and never replaced.
	fOfOpenDatabase = inMode == EDataToolsOpenMode::kOpenDatabase;
	// The structure's lock is shared in each mode that takes one. The data file's lock is shared
	// for a verify alone, and exclusive in the other modes, where the file may be replaced.
	const bool shared = inMode == EDataToolsOpenMode::kVerify;
	VError err = fOfOpenDatabase ? VE_OK : fStructureLock.Acquire(fStructurePath, true);
	if (err == VE_OK && !fDataPath.empty() && !fOfOpenDatabase)
		err = fDataLock.Acquire(fDataPath, shared);
	DBQzConnection* connection = nullptr;
	if (err == VE_OK && fOfOpenDatabase)
		err = DBQzConnection::OpenAgain(fStructurePath, DBQzOpenMode::kRead, &connection);
	else if (err == VE_OK)
		err = DBQzConnection::Open(fStructurePath, DBQzOpenMode::kRead, VE_DBQZ_NOT_A_STRUCTURE_FILE, &connection);
	fConnection.Adopt(connection);
	if (err == VE_OK) {
		sqlite3* db = fConnection->GetHandle();
		// Set before the data file is attached, so they cover its schema too: triggers and views
		// do not run, the schema cannot call functions that are not marked harmless, and SQL
		// cannot write into SQLite's inner structures.
		sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
		sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
		sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
		sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
		// Makes SQLite check the cells of a page as it loads it, so that damage comes up as a read
		// error and not as wrong rows.
		err = fConnection->Execute("PRAGMA cell_size_check=ON");
	}
	if (err == VE_OK && !fDataPath.empty() && fOfOpenDatabase)
		err = AttachOpenDataFile();
	else if (err == VE_OK && !fDataPath.empty())
		err = fConnection->Attach(fDataPath, "data", DBQzOpenMode::kRead, VE_DBQZ_NOT_A_DATA_FILE);
	// Read after the attachment, since the last query of the catalog goes to the data file.
	if (err == VE_OK)
		err = ReadCatalog();
	// A base that failed to open must not keep its locks, or a second attempt would find the files
	// taken.
	if (err != VE_OK)
		CloseBase();
	return err;
}

VError VSQLiteRawDataBase::AttachOpenDataFile()
{
	// Not read first: closing a descriptor of a file SQLite has open in this process would drop
	// the locks it holds on it.
	std::string uri = "file:";
	for (char c : fDataPath) {
		// These three have a meaning of their own in a URI, so they are written as hexadecimal:
		// "a#b" becomes "a%23b". The buffer holds the percent sign, two digits and the final zero.
		if (c == '%' || c == '?' || c == '#') {
			char escaped[4];
			std::snprintf(escaped, sizeof(escaped), "%%%02X", unsigned(static_cast<unsigned char>(c)));
			uri += escaped;
		} else {
			uri += c;
		}
	}
	DBQzStatement attach;
	VError err = fConnection->Prepare("ATTACH DATABASE ?1 AS data", attach);
	if (err == VE_OK) {
		// Bound as a parameter, so quotes in the path need no care. The mode keeps SQLite from
		// writing to the file or creating it.
		attach.BindUTF8(1, uri + "?mode=ro");
		err = attach.Run();
	}
	return err;
}

VError VSQLiteRawDataBase::ReadCatalog()
{
	DBQzStatement tables;
	VError err = fConnection->Prepare("SELECT number, name, special_kind FROM main.qz_tables ORDER BY number", tables);
	bool row = false;
	// The loop ends either at the last row, with err still VE_OK, or at the first failure, which
	// then skips the queries that follow. The loops below work the same way.
	while (err == VE_OK && (err = tables.Step(&row)) == VE_OK && row) {
		TableEntry table;
		table.fNumber = sLONG(tables.GetLong8(0));
		tables.GetString(1, table.fName);
		table.fSpecialKind = sLONG(tables.GetLong8(2));
		fTables.push_back(table);
	}
	DBQzStatement fields;
	if (err == VE_OK)
		err = fConnection->Prepare("SELECT table_number, number, name, kind, options FROM main.qz_fields ORDER BY table_number, number", fields);
	while (err == VE_OK && (err = fields.Step(&row)) == VE_OK && row) {
		FieldEntry field;
		field.fNumber = sLONG(fields.GetLong8(1));
		fields.GetString(2, field.fName);
		field.fKind = sLONG(fields.GetLong8(3));
		field.fOptions = uLONG(fields.GetLong8(4));
		// A field whose table number is not in the list is dropped.
		for (TableEntry& table : fTables)
			if (table.fNumber == sLONG(fields.GetLong8(0)))
				table.fFields.push_back(field);
	}
	DBQzStatement indexes;
	// A structure file without the "kind" column gets a constant 0 in its place, so the result
	// keeps four columns and the loop below can read it the same way.
	if (err == VE_OK)
		err = fConnection->Prepare(std::string("SELECT number, name, table_number, ") + (fConnection->HasColumn("main", "qz_indexes", "kind") ? "kind" : "0") + " FROM main.qz_indexes ORDER BY number", indexes);
	while (err == VE_OK && (err = indexes.Step(&row)) == VE_OK && row) {
		IndexEntry index;
		index.fNumber = sLONG(indexes.GetLong8(0));
		indexes.GetString(1, index.fName);
		index.fTable = sLONG(indexes.GetLong8(2));
		index.fKeyword = indexes.GetLong8(3) == CDBQzIndex::kKeywordKind;
		fIndexes.push_back(index);
	}
	DBQzStatement indexFields;
	// Ordered by position, because the order of the fields is part of what the index is.
	if (err == VE_OK)
		err = fConnection->Prepare("SELECT index_number, field_number FROM main.qz_index_fields ORDER BY index_number, position", indexFields);
	while (err == VE_OK && (err = indexFields.Step(&row)) == VE_OK && row) {
		for (IndexEntry& index : fIndexes)
			if (index.fNumber == sLONG(indexFields.GetLong8(0)))
				index.fFields.push_back(sLONG(indexFields.GetLong8(1)));
	}
	DBQzStatement dataTables;
	if (err == VE_OK && HasData())
		err = fConnection->Prepare("SELECT number, uuid FROM data.qz_tables ORDER BY number", dataTables);
	while (err == VE_OK && HasData() && (err = dataTables.Step(&row)) == VE_OK && row)
		fDataTables[sLONG(dataTables.GetLong8(0))] = dataTables.GetUUID(1);
	// A plain SQL failure, such as a missing catalog table in the structure, is answered as a file
	// of the wrong sort.
	return err == VE_DBQZ_SQL_FAILURE ? VE_DBQZ_NOT_A_STRUCTURE_FILE : err;
}

sLONG8 VSQLiteRawDataBase::Count(const std::string& inSQL, VError* outError)
{
	DBQzStatement count;
	bool row = false;
	VError err = fConnection->Prepare(inSQL, count);
	if (err == VE_OK)
		err = count.Step(&row);
	if (outError)
		*outError = err;
	// -1 keeps a count that failed apart from an empty table, which gives 0. The reason is there
	// only for a caller that passes outError.
	return err == VE_OK && row ? count.GetLong8(0) : -1;
}

bool VSQLiteRawDataBase::HasSchemaObject(const std::string& inType, const std::string& inName)
{
	DBQzStatement find;
	bool row = false;
	// Looks in the data file's schema alone, and a query that fails counts as an object that is
	// not there.
	if (fConnection->Prepare("SELECT 1 FROM data.sqlite_schema WHERE type = ?1 AND name = ?2", find) != VE_OK)
		return false;
	find.BindUTF8(1, inType);
	find.BindUTF8(2, inName);
	return find.Step(&row) == VE_OK && row;
}

VError VSQLiteRawDataBase::CheckStruct_Elems(IDBQz_DataToolsIntf* inFeedback)
{
	if (!HasData())
		return VE_OK;
	if (inFeedback)
		inFeedback->SetProgressionTitle(VString("Catalog"));
	// A data file of another structure: nothing of it can be checked against this one.
	DBQzStatement uuids;
	bool row = false;
	// The comparison gives 1 for equal identifiers, 0 for different ones and null when either is
	// missing.
	VError err = fConnection->Prepare("SELECT (SELECT value FROM main.qz_info WHERE key = 'uuid') = (SELECT value FROM data.qz_info WHERE key = 'structure_uuid')", uuids);
	if (err == VE_OK)
		err = uuids.Step(&row);
	if (err != VE_OK)
		return err;
	// A missing identifier is treated like a different one.
	if (!row || uuids.IsNull(0) || uuids.GetLong8(0) == 0) {
		VError answer = ReportError(inFeedback, kProblemCatalog, "the data file was made for another structure");
		// Even when the feedback would go on, the check ends with an error, because the catalogs
		// of two structures cannot be compared.
		return answer != VE_OK ? answer : VE_DBQZ_DATA_OF_ANOTHER_STRUCTURE;
	}
	for (const TableEntry& table : fTables) {
		if (table.fSpecialKind == DBT_OWN_RECORDS)
			continue;
		const std::string sqlTable = DBQzSQL::TableName(table.fNumber);
		// One bag serves all the problems of this table: "Table" stays, and "Field" is set anew
		// for each mismatch below.
		VRefPtr<VValueBag> details(new VValueBag, false);
		details->SetString("Table", table.fName);
		VError answer = VE_OK;
		if (fDataTables.count(table.fNumber) == 0)
			answer = Report(inFeedback, kProblemCatalog, 2, VString("table {Table} is not in the data file's catalog"), details.Get());
		else if (!HasSchemaObject("table", sqlTable))
			answer = Report(inFeedback, kProblemCatalog, 2, VString("table {Table} has no SQL table"), details.Get());
		if (answer != VE_OK)
			return answer;
		// Its absence was reported just above, and without an SQL table there are no columns to
		// compare.
		if (fDataTables.count(table.fNumber) == 0 || !HasSchemaObject("table", sqlTable))
			continue;
		// The columns of the SQL table and the fields the data file numbers, both ways.
		std::map<sLONG, bool> columns;
		DBQzStatement info;
		err = fConnection->Prepare("SELECT name FROM pragma_table_info(?1, 'data')", info);
		if (err == VE_OK)
			info.BindUTF8(1, sqlTable);
		while (err == VE_OK && (err = info.Step(&row)) == VE_OK && row) {
			std::string name = info.GetUTF8(0);
			// A column "f12" stands for field 12. It starts as false and turns true when the data
			// file's catalog names the field; other columns, such as "rec", are passed over.
			if (name.size() > 1 && name[0] == 'f')
				columns[sLONG(std::atol(name.c_str() + 1))] = false;
		}
		DBQzStatement fields;
		if (err == VE_OK)
			err = fConnection->Prepare("SELECT number FROM data.qz_fields WHERE table_number = ?1", fields);
		if (err == VE_OK)
			fields.BindLong8(1, table.fNumber);
		while (err == VE_OK && (err = fields.Step(&row)) == VE_OK && row) {
			sLONG number = sLONG(fields.GetLong8(0));
			auto column = columns.find(number);
			if (column != columns.end()) {
				column->second = true;
				continue;
			}
			details->SetLong("Field", number);
			answer = Report(inFeedback, kProblemCatalog, 2, VString("field {Field} of table {Table} has no column"), details.Get());
			if (answer != VE_OK)
				return answer;
		}
		for (const auto& [number, numbered] : columns) {
			// What is still false has a column but no field in the data file's catalog.
			if (numbered)
				continue;
			details->SetLong("Field", number);
			answer = Report(inFeedback, kProblemCatalog, 2, VString("column of field {Field} of table {Table} is not in the catalog"), details.Get());
			if (answer != VE_OK)
				return answer;
		}
		if (err != VE_OK)
			return err;
	}
	return VE_OK;
}

VError VSQLiteRawDataBase::CheckStruct_RecordsAndIndexes(IDBQz_DataToolsIntf* inFeedback)
{
	if (!HasData())
		return VE_OK;
	if (inFeedback)
		inFeedback->SetProgressionTitle(VString("Indexes"));
	for (const IndexEntry& index : fIndexes) {
		const TableEntry* table = FindTable(index.fTable);
		// An index of a table that the data file does not hold is left out here, as
		// CheckStruct_Elems already reports a missing table.
		if (!table || !IsDataTable(*table))
			continue;
		const bool present = index.fKeyword ? HasSchemaObject("table", DBQzSQL::KeywordTableName(index.fNumber)) : HasSchemaObject("index", DBQzSQL::IndexName(index.fNumber));
		if (present)
			continue;
		VRefPtr<VValueBag> details(new VValueBag, false);
		details->SetString("Index", index.fName);
		VError answer = Report(inFeedback, kProblemIndexMissing, 2, VString("index {Index} has no SQL index"), details.Get());
		if (answer != VE_OK)
			return answer;
	}
	DBQzStatement sqlIndexes;
	bool row = false;
	// The other direction: SQL indexes named "x" and a number, such as "x12" for index 12, that
	// the structure does not declare. Names of another form are not looked at.
	VError err = fConnection->Prepare("SELECT name FROM data.sqlite_schema WHERE type = 'index' AND name GLOB 'x[0-9]*'", sqlIndexes);
	while (err == VE_OK && (err = sqlIndexes.Step(&row)) == VE_OK && row) {
		std::string name = sqlIndexes.GetUTF8(0);
		if (FindIndex(sLONG(std::atol(name.c_str() + 1))))
			continue;
		VRefPtr<VValueBag> details(new VValueBag, false);
		details->SetString("Index", VString(name.c_str()));
		VError answer = Report(inFeedback, kProblemIndexUndeclared, 2, VString("SQL index {Index} is not declared by the structure"), details.Get());
		if (answer != VE_OK)
			return answer;
	}
	return err;
}

VError VSQLiteRawDataBase::CheckValues(const TableEntry& inTable, IDBQz_DataToolsIntf* inFeedback)
{
	std::string columns;
	std::vector<const FieldEntry*> checked;
	for (const FieldEntry& field : inTable.fFields) {
		// A field without a column would make the whole query fail. CheckStruct_Elems is where a
		// missing column is reported.
		if (field.fKind == DBK_SUBTABLE || !fConnection->HasColumn("data", DBQzSQL::TableName(inTable.fNumber).c_str(), DBQzSQL::ColumnName(field.fNumber).c_str()))
			continue;
		columns += ", " + DBQzSQL::ColumnName(field.fNumber);
		checked.push_back(&field);
	}
	// Used for the progress alone. If the count fails it is -1, which SetProgress turns into 0
	// percent.
	const sLONG8 total = Count("SELECT count(*) FROM data." + DBQzSQL::TableName(inTable.fNumber));
	DBQzStatement rows;
	// The order by record number matters for the message further down: when reading breaks off,
	// the rows done so far really are the first ones.
	VError err = fConnection->Prepare("SELECT rec" + columns + " FROM data." + DBQzSQL::TableName(inTable.fNumber) + " ORDER BY rec", rows);
	bool row = false;
	sLONG8 done = 0;
	VRefPtr<VValueBag> details(new VValueBag, false);
	details->SetString("Table", inTable.fName);
	while (err == VE_OK && (err = rows.Step(&row)) == VE_OK && row) {
		sqlite3_stmt* statement = rows.GetHandle();
		for (size_t i = 0; i < checked.size(); ++i) {
			// Column 0 is the record number, so the field at place i of the checked list is in
			// column i + 1.
			const int type = sqlite3_column_type(statement, int(i + 1));
			VError answer = VE_OK;
			details->SetLong8("Record", rows.GetLong8(0));
			details->SetString("Field", checked[i]->fName);
			// A null is a problem only in a field that must not be null; for another field it
			// passes without a look at the kind.
			if (type == SQLITE_NULL && (checked[i]->fOptions & DBF_NEVER_NULL) != 0) {
				answer = Report(inFeedback, kProblemNullValue, 2, VString("record {Record} of table {Table}: field {Field} is null"), details.Get());
			} else if (type != SQLITE_NULL && !IsValueOfKind(type, checked[i]->fKind)) {
				details->SetString("Found", VString(SQLTypeName(type)));
				answer = Report(inFeedback, kProblemValueKind, 2, VString("record {Record} of table {Table}: field {Field} holds a value of kind {Found}"), details.Get());
			}
			if (answer != VE_OK)
				return answer;
		}
		// A table of 2500 rows reports at 1000 and at 2000.
		if (++done % kRowsPerProgress == 0 && inFeedback) {
			VError answer = inFeedback->Progress(done, total);
			if (answer != VE_OK)
				return answer;
		}
	}
	// The search for duplicates is left out after this, as it would have to read the same pages.
	if (err != VE_OK) {
		VError answer = ReportError(inFeedback, kProblemUnreadable, "table " + inTable.fName.ToUTF8() + ": the records after the first " + std::to_string(done) + " cannot be read");
		return answer;
	}
	// Unique fields: each value held by more than one record.
	for (const FieldEntry* field : checked) {
		if ((field->fOptions & DBF_UNIQUE) == 0)
			continue;
		const std::string column = DBQzSQL::ColumnName(field->fNumber);
		DBQzStatement twice;
		// One row for each repeated value: if records 2, 5 and 9 hold the same value, the problem
		// names record 2 and a count of 3. Nulls are left out, so several empty fields do not
		// clash.
		err = fConnection->Prepare("SELECT count(*), min(rec) FROM data." + DBQzSQL::TableName(inTable.fNumber) + " WHERE " + column + " IS NOT NULL GROUP BY " + column + " HAVING count(*) > 1", twice);
		while (err == VE_OK && (err = twice.Step(&row)) == VE_OK && row) {
			details->SetLong8("Record", twice.GetLong8(1));
			details->SetLong8("Count", twice.GetLong8(0));
			details->SetString("Field", field->fName);
			VError answer = Report(inFeedback, kProblemDuplicate, 2, VString("record {Record} of table {Table}: the value of unique field {Field} is held by {Count} records"), details.Get());
			if (answer != VE_OK)
				return answer;
		}
	}
	return VE_OK;
}

VError VSQLiteRawDataBase::CheckData_OneTable(sLONG inTable, IDBQz_DataToolsIntf* inFeedback)
{
	const TableEntry* table = FindTable(inTable);
	// The refusals come before OpenProgression, so that returning from them leaves no progression
	// open.
	if (!table || !HasData())
		return VE_INVALID_PARAMETER;
	if (!IsDataTable(*table) || !HasSchemaObject("table", DBQzSQL::TableName(inTable)))
		return VE_DBQZ_TABLE_NOT_IN_DATA;
	// One progression a table: its problems past the most written are summed up at its end.
	VString title("Checking ");
	title += table->fName;
	if (inFeedback)
		inFeedback->OpenProgression(title, 0);
	int faults = 0;
	VError answer = ReportCheckLines(fConnection.Get(), "PRAGMA data.integrity_check(" + DBQzSQL::TableName(inTable) + ")", table->fName.ToUTF8(), inFeedback, &faults);
	// The values are read even when the page check found faults, as long as the feedback lets the
	// run go on.
	if (answer == VE_OK)
		answer = CheckValues(*table, inFeedback);
	// Closed on a stop as well; otherwise the log's step would stay open and the earlier title
	// would not come back.
	if (inFeedback)
		inFeedback->CloseProgression();
	return answer;
}

VError VSQLiteRawDataBase::CheckData_OneIndex(sLONG inIndex, IDBQz_DataToolsIntf* inFeedback)
{
	const IndexEntry* index = FindIndex(inIndex);
	if (!index || !HasData())
		return VE_INVALID_PARAMETER;
	if (inFeedback)
		inFeedback->SetProgressionTitle(index->fName);
	int faults = 0;
	// A keyword index is a table of its own, so its pages are checked and no entries are counted
	// against rows.
	if (index->fKeyword)
		return ReportCheckLines(fConnection.Get(), "PRAGMA data.integrity_check(" + DBQzSQL::KeywordTableName(inIndex) + ")", index->fName.ToUTF8(), inFeedback, &faults);
	if (!HasSchemaObject("index", DBQzSQL::IndexName(inIndex)))
		return VE_OK; // reported by the structure's check
	// Every entry read through the index, against the rows of its table.
	const std::string table = "data." + DBQzSQL::TableName(index->fTable);
	VError err = VE_OK;
	// INDEXED BY makes SQLite count through this index or fail, and NOT INDEXED below makes it
	// count the table itself. Without the two, SQLite could take the same path twice and the
	// counts would always agree.
	const sLONG8 entries = Count("SELECT count(*) FROM " + table + " INDEXED BY " + DBQzSQL::IndexName(inIndex), &err);
	VError rowsError = VE_OK;
	const sLONG8 rows = Count("SELECT count(*) FROM " + table + " NOT INDEXED", &rowsError);
	// 998 entries for 1000 rows is a problem, and so is a count that failed on either side, which
	// puts -1 into the bag.
	if (err != VE_OK || rowsError != VE_OK || entries != rows) {
		VRefPtr<VValueBag> details(new VValueBag, false);
		details->SetString("Index", index->fName);
		details->SetLong8("Entries", entries);
		details->SetLong8("Rows", rows);
		return Report(inFeedback, kProblemIndexEntries, 2, VString(err != VE_OK ? "index {Index}: its entries cannot be read" : "index {Index} holds {Entries} entries for {Rows} records"), details.Get());
	}
	return VE_OK;
}

bool VSQLiteRawDataBase::IsReadyForCompaction(IDBQz_DataToolsIntf* inFeedback)
{
	// Commits still in the log beside the file would be applied to the new file that takes its
	// place: the file must be closed properly (its log folded into it) first.
	if (fOfOpenDatabase) {
		(void)ReportError(inFeedback, kProblemNotReady, "the data file is open: it cannot be replaced while it is in use");
		// The feedback's answer does not matter, since the compaction is refused in either case.
		return false;
	}
	std::error_code ec;
	const std::string log = fDataPath + "-wal";
	// A log file that is there but empty holds no commits and does not stand in the way.
	if (std::filesystem::exists(log, ec) && std::filesystem::file_size(log, ec) > 0) {
		(void)ReportError(inFeedback, kProblemNotReady, "the data file's log holds changes not folded into it: open and close the database first");
		return false;
	}
	return fConnection.Get() != nullptr && HasData();
}

VError VSQLiteRawDataBase::ReadRows(sLONG inTable, IDBQz_DataToolsIntf* inFeedback, const std::function<VError(DBQzStatement&)>& inRow, sLONG8* outRead, sLONG8* outPassedOver)
{
	*outRead = 0;
	*outPassedOver = 0;
	const std::string table = "data." + DBQzSQL::TableName(inTable);
	DBQzStatement rows;
	// Each restart seeks at or past a number known to lie past the pages that failed: a seek
	// for "greater than" the last one read would walk into them again.
	VError err = fConnection->Prepare("SELECT * FROM " + table + " WHERE rec >= ?1 ORDER BY rec", rows);
	if (err != VE_OK)
		return err;
	// A second statement, so that trying out numbers does not disturb the one that reads the rows.
	DBQzStatement probe;
	if ((err = fConnection->Prepare("SELECT rec FROM " + table + " WHERE rec >= ?1 ORDER BY rec LIMIT 1", probe)) != VE_OK)
		return err;
	// Whether a seek to the number reads a row (or the end): false where the seek lands in a
	// page that cannot be read. outFirst is the first number at or past it (0 at the end).
	auto seeks = [&](sLONG8 inFrom, sLONG8* outFirst) {
		probe.Reset();
		probe.BindLong8(1, inFrom);
		bool found = false;
		const bool read = probe.Step(&found) == VE_OK;
		if (read)
			*outFirst = found ? probe.GetLong8(0) : 0;
		probe.Reset();
		return read;
	};
	// Starts at the smallest number there is, so that negative record numbers are read too.
	sLONG8 start = std::numeric_limits<sLONG8>::min();
	for (;;) {
		rows.Reset();
		rows.BindLong8(1, start);
		bool row = false;
		while ((err = rows.Step(&row)) == VE_OK && row) {
			// start moves past the row before the row is used. When the next step fails, start is
			// thus already beyond the last number that could be read.
			const sLONG8 number = rows.GetLong8(0);
			if (number == std::numeric_limits<sLONG8>::max())
				start = number; // the last number there can be: nothing lies past it
			else
				start = number + 1;
			++*outRead;
			// Returned at once, so that a failure to write the row is not taken for a page that
			// cannot be read.
			if (inRow && (err = inRow(rows)) != VE_OK)
				return err;
			// The total is unknown, so the maximum is one more than the rows read: 1000 of 1001
			// shows as 99 percent.
			if (*outRead % kRowsPerProgress == 0 && inFeedback && (err = inFeedback->Progress(*outRead, *outRead + 1)) != VE_OK)
				return err;
		}
		rows.Reset();
		// Also the answer when pages were passed over earlier, so the caller must look at
		// outPassedOver. That counts the places where reading broke off, not pages or records.
		if (err == VE_OK)
			return VE_OK;
		// A page that cannot be read: the smallest number past it that a seek reaches, found
		// by widening steps and then halving them back.
		++*outPassedOver;
		// Say start is 101 and seeks fail below 112. Steps of 1, 2, 4 and 8 try 102, 103, 105 and
		// 109, which fail, and a step of 16 reaches 117.
		sLONG8 step = 1;
		sLONG8 first = 0;
		sLONG8 reached = 0;
		bool found = false;
		// The first test keeps the doubling in range, the second keeps start + step from
		// overflowing.
		while (step < (sLONG8(1) << 62) && start <= std::numeric_limits<sLONG8>::max() - step) {
			if (seeks(start + step, &first)) {
				found = true;
				reached = start + step;
				break;
			}
			step *= 2;
		}
		if (!found)
			return VE_OK; // nothing past it can be reached
		sLONG8 low = start; // a seek at low failed
		sLONG8 high = reached;
		// A seek at low fails and a seek at high succeeds, and each round keeps it so until the
		// two are neighbours. From 101 and 117 the tries are 109, which fails, 113, which reads,
		// 111, which fails, and 112, which reads; reading goes on from there.
		while (high - low > 1) {
			const sLONG8 middle = low + (high - low) / 2;
			sLONG8 at = 0;
			if (seeks(middle, &at)) {
				high = middle;
				// Kept together with high, so that first is the row found from the lowest number
				// that could be reached.
				first = at;
			} else {
				low = middle;
			}
		}
		if (first == 0)
			return VE_OK; // the pages that fail run to the end
		// Goes on at the row that was found and not at high, as the numbers between them may hold
		// no rows.
		start = first;
	}
}

VError VSQLiteRawDataBase::CountEntries(std::vector<DataToolsEntryCount>& outCounts, IDBQz_DataToolsIntf*)
{
	outCounts.clear();
	if (!HasData())
		return VE_OK;
	for (const TableEntry& table : fTables) {
		if (!IsDataTable(table))
			continue;
		DBQzStatement row;
		bool found = false;
		// Three rows numbered 1, 2 and 9 give a count of 3 and a highest number of 9; an empty
		// table gives 0 and 0 instead of a null.
		VError err = fConnection->Prepare("SELECT count(*), coalesce(max(rowid), 0) FROM data." + DBQzSQL::TableName(table.fNumber), row);
		if (err == VE_OK)
			err = row.Step(&found);
		// A table that cannot be counted is left out, as one the data file does not hold.
		if (err != VE_OK || !found)
			continue;
		outCounts.push_back({ table.fNumber, row.GetLong8(0), row.GetLong8(1) });
	}
	return VE_OK;
}

VError VSQLiteRawDataBase::AnalyzeByTags(std::vector<DataToolsTableTally>& outTallies, IDBQz_DataToolsIntf* inFeedback)
{
	outTallies.clear();
	for (const TableEntry& table : fTables) {
		if (!IsDataTable(table))
			continue;
		DataToolsTableTally tally;
		tally.fTable = table.fNumber;
		tally.fName = table.fName;
		sLONG8 passedOver = 0;
		if (inFeedback)
			inFeedback->SetProgressionTitle(table.fName);
		// Without a function for the rows they are only counted, going around the pages that
		// cannot be read.
		VError err = ReadRows(table.fNumber, inFeedback, nullptr, &tally.fFoundRecords, &passedOver);
		if (err != VE_OK)
			return err;
		// SQLite's own count, to hold against the rows found; it is -1 where the table cannot be
		// counted.
		tally.fDeclaredRecords = Count("SELECT count(*) FROM data." + DBQzSQL::TableName(table.fNumber));
		outTallies.push_back(tally);
	}
	return VE_OK;
}

VError VSQLiteRawDataBase::CopyReadableRows(DBQzConnection* inTarget, IDBQz_DataToolsIntf* inFeedback)
{
	// The schema first, tables before their indexes; the indexes are made after the rows.
	DBQzStatement schema;
	// Entries without SQL text belong to indexes that SQLite makes itself, and its own tables are
	// left out too; creating either by hand would fail.
	VError err = fConnection->Prepare("SELECT type, name, sql FROM data.sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' ORDER BY type = 'index', rowid", schema);
	std::vector<std::pair<std::string, std::string>> objects;
	bool row = false;
	while (err == VE_OK && (err = schema.Step(&row)) == VE_OK && row)
		objects.emplace_back(schema.GetUTF8(1), schema.GetUTF8(2));
	if (err != VE_OK)
		return err;
	// The whole copy is one transaction. The early returns below leave it open, and CompactInto
	// then drops the connection and removes the file.
	if ((err = inTarget->Execute("BEGIN")) != VE_OK)
		return err;
	for (const auto& [name, sql] : objects)
		if (sql.rfind("CREATE TABLE", 0) == 0 && (err = inTarget->Execute(sql)) != VE_OK)
			return err;
	// The catalog tables whole (they were checked readable by the open), then each data table
	// as far as it can be read.
	for (const auto& [name, sql] : objects) {
		if (sql.rfind("CREATE TABLE", 0) != 0)
			continue;
		// "t12" is a data table, while "qz_info" or a bare "t" is not.
		const bool dataTable = name.size() > 1 && name[0] == 't' && std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
		// The other tables are copied whole or not at all: a row that cannot be read ends the
		// repair.
		if (!dataTable) {
			DBQzStatement rows;
			if ((err = fConnection->Prepare("SELECT * FROM data." + name, rows)) != VE_OK)
				return err;
			DBQzStatement put;
			bool has = false;
			while ((err = rows.Step(&has)) == VE_OK && has)
				if ((err = InsertRow(inTarget, name, rows, put)) != VE_OK)
					return err;
			if (err != VE_OK)
				return err;
			continue;
		}
		const sLONG number = sLONG(std::atol(name.c_str() + 1));
		// May be null for a table that the structure does not declare. Its rows are still copied,
		// and it is reported under its SQL name.
		const TableEntry* table = FindTable(number);
		if (inFeedback)
			inFeedback->OpenProgression(table ? table->fName : VString(name.c_str()), 0);
		// New for each table, because InsertRow prepares it for the first table it meets.
		DBQzStatement put;
		sLONG8 read = 0;
		sLONG8 passedOver = 0;
		err = ReadRows(number, inFeedback, [&](DBQzStatement& inRows) { return InsertRow(inTarget, name, inRows, put); }, &read, &passedOver);
		// Reported once for a table, however many places were passed over, and inside its
		// progression so that it lands in that step. The feedback's answer decides whether the
		// repair goes on.
		if (err == VE_OK && passedOver > 0) {
			VRefPtr<VValueBag> details(new VValueBag, false);
			details->SetString("Table", table ? table->fName : VString(name.c_str()));
			details->SetLong8("Found", read);
			err = Report(inFeedback, kProblemUnreadable, 2, VString("table {Table}: pages that cannot be read were passed over, {Found} records recovered"), details.Get());
		}
		if (inFeedback)
			inFeedback->CloseProgression();
		if (err != VE_OK)
			return err;
	}
	// Indexes come last, so that they are built from the rows that were recovered and not from the
	// old entries.
	for (const auto& [name, sql] : objects)
		if (sql.rfind("CREATE TABLE", 0) != 0 && (err = inTarget->Execute(sql)) != VE_OK)
			return err;
	return inTarget->Execute("COMMIT");
}

VError VSQLiteRawDataBase::CompactInto(const std::string& inTargetPath, IDBQz_DataToolsIntf* inFeedback, bool inRepair)
{
	if (!HasData())
		return VE_INVALID_PARAMETER;
	std::error_code ec;
	// An existing file is refused here, before the cleanup at the end can apply to it; that
	// cleanup removes the target after a failure.
	if (std::filesystem::exists(inTargetPath, ec))
		return VE_FILE_ALREADY_EXISTS;
	VError err = VE_OK;
	if (inRepair) {
		DBQzConnection* target = nullptr;
		err = DBQzConnection::OpenAgain(inTargetPath, DBQzOpenMode::kCreate, &target);
		// Takes over the reference and drops it at the end of this block, so the new file is let
		// go before SyncFile opens it.
		VRefPtr<DBQzConnection> kept(target, false);
		if (err == VE_OK)
			err = CopyReadableRows(target, inFeedback);
	} else {
		if (inFeedback)
			inFeedback->OpenProgression(VString("Copying the data"), 0);
		const sLONG8 pages = Count("PRAGMA data.page_count");
		DBQzStatement vacuum;
		// Writes a compact copy of the attached file to the new path and leaves the source as it
		// is.
		err = fConnection->Prepare("VACUUM data INTO ?1", vacuum);
		if (err == VE_OK) {
			vacuum.BindUTF8(1, inTargetPath);
			// The estimate serves the progress alone. A failed page count gives -40, which the
			// constructor raises to 1.
			StStatementProgress progress(fConnection.Get(), inFeedback, pages * 40);
			err = vacuum.Run();
			// When the feedback stopped the statement, its answer replaces SQLite's interruption
			// error, so the caller learns the real reason.
			if (progress.GetAnswer() != VE_OK)
				err = progress.GetAnswer();
		}
		if (inFeedback)
			inFeedback->CloseProgression();
	}
	// The new file whole on disk, and sound, before anyone may take it for the data.
	if (err == VE_OK)
		err = SyncFile(inTargetPath);
	if (err == VE_OK) {
		DBQzConnection* check = nullptr;
		err = DBQzConnection::OpenAgain(inTargetPath, DBQzOpenMode::kRead, &check);
		VRefPtr<DBQzConnection> kept(check, false);
		// SQLite's page check: what the copy wrote reads back whole (its indexes SQLite built).
		int faults = 0;
		// Without a feedback the faults are counted and not reported, and the call still answers
		// VE_OK; hence the separate test of the count.
		if (err == VE_OK)
			err = ReportCheckLines(check, "PRAGMA main.quick_check", "copy", nullptr, &faults);
		if (err == VE_OK && faults != 0)
			err = VE_DBQZ_FILE_CORRUPTED;
	}
	// Nothing of a failed copy stays behind, including the files SQLite may keep beside it. Those
	// that do not exist are passed over without an error.
	if (err != VE_OK) {
		for (const char* suffix : { "", "-journal", "-wal", "-shm" })
			std::filesystem::remove(inTargetPath + suffix, ec);
	}
	return err;
}

} // namespace

IDBQzRawDataBase* VSQLiteDBQzComponent::OpenRawDataBase(const std::string& inStructurePath, const std::string& inDataPath, IDBQz_DataToolsIntf*, VError* outError, EDataToolsOpenMode inMode)
{
	VRefPtr<VSQLiteRawDataBase> base(new VSQLiteRawDataBase(inStructurePath, inDataPath), false);
	VError err = base->Open(inMode);
	if (outError)
		*outError = err;
	// Forget hands the reference to the caller. On a failure the pointer frees the object, whose
	// locks Open has already released.
	return err == VE_OK ? base.Forget() : nullptr;
}

IDBQzComponent& GetDBQzComponent()
{
	// Made at the first call and shared by the whole process; callers do not own it.
	static VSQLiteDBQzComponent sComponent;
	return sComponent;
}
