#pragma once

// The engine's data tools: a structure and its data file opened for checking and copying
// (never for use), the checks table by table and index by index, and the compacted or
// repaired copy. Problems and progress go to the caller's feedback object.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/engine/DBQzErrors.h"

#include <string>
#include <vector>

namespace ulmo {
class VValueBag;
}

// The caller's side of a data tools call. Every answer is an error code: a non-zero answer
// to AddProblem or Progress stops the engine, which ends its call with that answer.
class IDBQz_DataToolsIntf {
public:
	virtual ~IDBQz_DataToolsIntf() = default;
	// "ProblemType", "ErrorNumber", "ErrorLevel" (2 error, 3 warning) as longs, "ErrorText"
	// and "ProblemTypeText" as texts whose {placeholders} name the bag's other attributes.
	virtual ulmo::VError AddProblem(const ulmo::VValueBag& inProblem) = 0;
	virtual ulmo::VError OpenProgression(const ulmo::VString& inTitle, ulmo::sLONG8 inMaximum) = 0;
	virtual ulmo::VError CloseProgression() = 0;
	virtual ulmo::VError Progress(ulmo::sLONG8 inCurrent, ulmo::sLONG8 inMaximum) = 0;
	virtual ulmo::VError SetProgressionTitle(const ulmo::VString& inTitle) = 0;
};

enum class EDataToolsOpenMode {
	kVerify, // read only, other readers allowed
	kCompact, // read only, no other opener while the copy is made
	kOpenDatabase // the files of the database this process has open: read beside its own use
};

// What a repair by the record numbers kept found in each table: the rows it could still read.
struct DataToolsTableTally {
	ulmo::sLONG fTable = 0;
	ulmo::VString fName;
	ulmo::sLONG8 fFoundRecords = 0;
	ulmo::sLONG8 fDeclaredRecords = 0; // the rows the table's b-tree counts (-1 unknown)
};

// The entries of one data table: its rows and the highest record number given (the entry
// maximum).
struct DataToolsEntryCount {
	ulmo::sLONG fTable = 0;
	ulmo::sLONG8 fCountRecords = 0;
	ulmo::sLONG8 fMaxEntries = 0;
};

// A data file opened by the data tools, with its structure.
class IDBQzRawDataBase : public ulmo::IRefCountable {
public:
	// The single complete check: SQLite's integrity check of both files.
	virtual ulmo::VError CheckAll(IDBQz_DataToolsIntf* inFeedback, ulmo::sLONG inOptions) = 0;
	// The pages of each file.
	virtual ulmo::VError CheckStruct_DataSegs(IDBQz_DataToolsIntf* inFeedback) = 0;
	// The data file's catalog against its SQL schema and against the structure.
	virtual ulmo::VError CheckStruct_Elems(IDBQz_DataToolsIntf* inFeedback) = 0;
	// The structure's indexes against the data file's SQL indexes.
	virtual ulmo::VError CheckStruct_RecordsAndIndexes(IDBQz_DataToolsIntf* inFeedback) = 0;
	// The data file's own catalog tables.
	virtual ulmo::VError CheckData_Global(IDBQz_DataToolsIntf* inFeedback) = 0;
	// The data tables, in number order.
	virtual ulmo::VError CountTables(std::vector<ulmo::sLONG>& outTables, bool& outOK, IDBQz_DataToolsIntf* inFeedback) = 0;
	virtual ulmo::VError GetTableInfo(ulmo::sLONG inTable, ulmo::VString& outName, bool& outOK, IDBQz_DataToolsIntf* inFeedback) = 0;
	// The table's pages and each record's values against its fields (kind, unique, mandatory).
	virtual ulmo::VError CheckData_OneTable(ulmo::sLONG inTable, IDBQz_DataToolsIntf* inFeedback) = 0;
	// The table's field numbers, in their order.
	virtual ulmo::VError GetTableFields(ulmo::sLONG inTable, std::vector<ulmo::sLONG>& outFields, bool& outOK, IDBQz_DataToolsIntf* inFeedback) = 0;
	// The entries of every data table the data file holds (none without a data file).
	virtual ulmo::VError CountEntries(std::vector<DataToolsEntryCount>& outCounts, IDBQz_DataToolsIntf* inFeedback) = 0;
	virtual ulmo::VError GetTableIndexes(ulmo::sLONG inTable, std::vector<ulmo::sLONG>& outIndexes, bool& outOK, IDBQz_DataToolsIntf* inFeedback) = 0;
	// The indexes whose first field is the field.
	virtual ulmo::VError GetFieldInfo(ulmo::sLONG inTable, ulmo::sLONG inField, ulmo::VString& outName, ulmo::sLONG& outNumber, std::vector<ulmo::sLONG>& outIndexes, bool& outOK, IDBQz_DataToolsIntf* inFeedback) = 0;
	virtual ulmo::VError GetIndexInfo(ulmo::sLONG inIndex, ulmo::VString& outName, ulmo::sLONG& outTable, std::vector<ulmo::sLONG>& outFields, bool& outOK, IDBQz_DataToolsIntf* inFeedback) = 0;
	// The index's entries against its table's rows.
	virtual ulmo::VError CheckData_OneIndex(ulmo::sLONG inIndex, IDBQz_DataToolsIntf* inFeedback) = 0;

	// False, with a problem, when the file cannot be replaced now (a log not folded into it).
	virtual bool IsReadyForCompaction(IDBQz_DataToolsIntf* inFeedback) = 0;
	// Writes the data into a new file at inTargetPath (which must not exist): a compaction
	// copies the file as SQLite rebuilds it, a repair copies table by table the rows it can
	// still read, passing over the pages it cannot. Record numbers are kept. The new file is
	// synced and checked before the call answers VE_OK; on any failure it is removed.
	virtual ulmo::VError CompactInto(const std::string& inTargetPath, IDBQz_DataToolsIntf* inFeedback, bool inRepair) = 0;
	// Counts, table by table, the rows a repair would still read.
	virtual ulmo::VError AnalyzeByTags(std::vector<DataToolsTableTally>& outTallies, IDBQz_DataToolsIntf* inFeedback) = 0;
	// The data file's extra properties (retained; null when it has none).
	virtual ulmo::VValueBag* RetainDataExtraProperties() = 0;
	virtual const std::string& GetStructurePath() const = 0;
	virtual const std::string& GetDataPath() const = 0;
	// Closes the files and gives their locks back; later calls fail.
	virtual void CloseBase() = 0;
};

// The engine as the data tools reach it.
class IDBQzComponent {
public:
	virtual ~IDBQzComponent() = default;
	// A structure and its data file opened for the data tools; retained, or null with the error.
	virtual IDBQzRawDataBase* OpenRawDataBase(const std::string& inStructurePath, const std::string& inDataPath, IDBQz_DataToolsIntf* inFeedback, ulmo::VError* outError, EDataToolsOpenMode inMode) = 0;
};

// The engine over SQLite, which the data tools use unless they are given another.
IDBQzComponent& GetDBQzComponent();
