#pragma once

// The engine over the open database: the structure the settings map their items to, and the
// records a run reads (the table's current selection, or all its records) or makes, in the
// process's engine context. The records an import made become the table's selection. An item
// of a variable reads the process variable of its name for every row, and an import gives the
// variable each row's value in turn.

#include "importexport/engine/IE.h"

#include <set>
#include <vector>

class CDBQzBaseContext;
class CDBQzRecord;
class CDBQzSelection;
class CDBQzTable;
class VDBQzTableProxy;
class VDBTableContext;
class VFormContext;
class VQzDatabase;

class IE_DatabaseStructure : public IE_Structure {
public:
	explicit IE_DatabaseStructure(VQzDatabase* inDatabase)
		: fDatabase(inDatabase)
	{
	}
	ulmo::sWORD CountTables() const override;
	ulmo::sWORD CountFields(ulmo::sWORD inTable) const override;
	bool GetField(ulmo::sWORD inTable, ulmo::sWORD inField, ulmo::sWORD* outKind, ulmo::sWORD* outLength, ulmo::VString* outName) const override;
	ulmo::VString GetTableName(ulmo::sWORD inTable) const override;
	bool CanCreateTables() const override;
	ulmo::sWORD CreateTable(const ulmo::VValueBag& inDescription, ulmo::VString& outMessage) const override;

private:
	VQzDatabase* fDatabase;
};

class IE_TableRecords : public IE_RecordSource, private IE_RelatedRecords {
public:
	IE_TableRecords(VDBLanguageContext* inContext, VDBQzTableProxy* inTable);
	~IE_TableRecords() override;

	bool IsReady() const { return fEngineTable && fEngineContext; }
	// Export of every record of the table rather than its current selection.
	void SetAllRecords(bool inAll) { fAllRecords = inAll; }
	// The table's selection made of the records an import made.
	void SelectImportedRecords();
	// Replace mode: every record of the table deleted first; false, reported, when one is
	// held by another process.
	bool DeleteAllRecords();
	ulmo::sLONG CountImported() const { return ulmo::sLONG(fImported.size()); }
	// Update mode: the first field of the table with unique values that an item goes to
	// becomes the key. A row whose key value a record holds gives that record its values; a
	// row of a key no record holds (or of no key value) makes a new record, and so does every
	// row when no item goes to such a field. Whether there is a key.
	bool ChooseUpdateKey(const IE_FieldList& inItems);
	// After an import: the query planner's figures of the table's indexes taken again (the
	// indexes themselves follow every record saved); nothing for a table without index.
	void BringIndexesUpToDate();

	// Whether the export's rows load a block at a time from the engine: not through a form,
	// nor with an item of a field of another table, whose value is that of the record related
	// to each one exported, loaded with it.
	bool CheckArrayMode(const IE_FieldList& inItems) const;
	ulmo::sLONG CountRecords() override;
	ulmo::sLONG LoadRecordBlock(IE_FieldList& ioItems, ulmo::sLONG inFirst, ulmo::sLONG inCount) override;
	bool WriteBlock(IE_FieldList& ioItems, ulmo::sLONG inCount) override;
	bool ShouldStop() override;

	// The records of a selection, for a run over part of one (the folder export).
	void SetSelection(CDBQzSelection* inSelection);
	CDBQzSelection* GetSelection() const { return fSelection.Get(); }
	// A run through a form goes record by record as the table's current record: an export
	// runs the form's "onLoad" event on each before its values are read, an import its
	// "onValidate" event on each new record before it is saved. The form is the caller's.
	void SetForm(VFormContext* inForm) { fForm = inForm; }

private:
	VDBTableContext* GetTableContext() const;
	CDBQzRecord* GetRelatedRecord(ulmo::sWORD inTable) const override;
	// The items' values of the record into row inRow of their columns, and back.
	void ReadItems(CDBQzRecord& inRecord, IE_FieldList& ioItems, size_t inRow);
	void WriteItems(CDBQzRecord& ioRecord, IE_FieldList& ioItems, size_t inRow);
	// Record by record: selected record inIndex made the table's current record with its
	// related records, its form event run (through a form) and its values read into row inRow.
	bool LoadRecordsOneByOne(IE_FieldList& ioItems, ulmo::sLONG inFirst, ulmo::sLONG inLast);
	bool LoadNextRecord(IE_FieldList& ioItems, ulmo::sLONG inIndex, size_t inRow);
	// The record whose key field holds the row's key value; -1 for none (no key, no value, no
	// such record) or a failure (fFailed, reported).
	ulmo::sLONG FindRecordOfRow(const IE_FieldList& inItems, size_t inRow);
	// A record made or updated joins the records imported.
	void NoteImported(ulmo::sLONG inRecord, bool inUpdated);
	// Row inRow into a new record (in update mode, the record of its key) and saved: through
	// the form as the table's current record, its form event run first; false on a failure
	// (reported).
	bool WriteImportRecord(IE_FieldList& ioItems, size_t inRow);
	bool SaveImportedRecord(CDBQzRecord& ioRecord, bool inUpdated, const IE_FieldList& inItems, size_t inRow);
	// A record the engine refused for a value of a unique field another record holds: the
	// file's record, the field and the value said (the items' unique fields looked up for the
	// one that repeats), else the engine's error as it is.
	void ReportRefusedSave(CDBQzRecord& inRecord, ulmo::VError inError, const IE_FieldList& inItems, size_t inRow);

	VDBLanguageContext* fContext;
	VDBQzTableProxy* fTable;
	CDBQzTable* fEngineTable = nullptr;
	CDBQzBaseContext* fEngineContext = nullptr;
	bool fAllRecords = false;
	bool fWalking = false;
	bool fFailed = false;
	ulmo::VRefPtr<CDBQzSelection> fSelection;
	std::vector<ulmo::sLONG> fImported;
	std::set<ulmo::sLONG> fUpdated;
	ulmo::sWORD fKeyField = 0;
	size_t fKeyItem = 0;
	VFormContext* fForm = nullptr;
	// The file's records the blocks before the current one held.
	ulmo::sLONG fRowsBefore = 0;
};

// The field objects and process-variable objects of the first page of a loaded form, in the
// form's order, by the designations the form gives them (fields by their names in the
// structure).
std::vector<IE_FormObject> ListFormObjects(VFormContext& inForm, const IE_Structure& inStructure);
