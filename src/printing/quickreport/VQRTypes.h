#pragma once

// The values, border sets and database access of quick reports. The report reads tables,
// records and formulas only through IQRDatabase, which the language installs over a process's
// table contexts (and tests over tables of their own).

#include <cstdint>
#include <string>
#include <vector>

// Language value kinds the reports tell apart.
constexpr uint8_t kQRKindText = 0;
constexpr uint8_t kQRKindReal = 1;
constexpr uint8_t kQRKindTextHandle = 2;
// A picture value holds the picture's stored bytes as its text.
constexpr uint8_t kQRKindPicture = 3;
constexpr uint8_t kQRKindDate = 4;
constexpr uint8_t kQRKindUndefined = 5;
constexpr uint8_t kQRKindBoolean = 6;
constexpr uint8_t kQRKindInteger = 8;
constexpr uint8_t kQRKindLongInteger = 9;
constexpr uint8_t kQRKindTime = 11;
constexpr uint8_t kQRKindSubtable = 12;
constexpr uint8_t kQRKindInt64 = 25;
constexpr uint8_t kQRKindUnicodeText = 33;

bool IsQRNumberKind(uint8_t inKind);

// Columns, sort entries and break rows a report may hold.
constexpr int32_t kQRMaxCount = 1000;

// One value of a report cell: a number for the numeric kinds, booleans, dates (days since
// 1 January of year 1) and times (seconds); a UTF-8 text for the others.
struct VQRValue {
	uint8_t fKind = kQRKindUndefined;
	double fNumber = 0;
	std::string fText;

	static VQRValue Number(double inNumber, uint8_t inKind = kQRKindReal) { return { inKind, inNumber, {} }; }
	static VQRValue Text(std::string inText) { return { kQRKindText, 0, std::move(inText) }; }
	bool IsNumeric() const { return IsQRNumberKind(fKind) || fKind == kQRKindBoolean || fKind == kQRKindDate || fKind == kQRKindTime; }
	bool operator==(const VQRValue& inOther) const;
	// Ordering of sort keys: numbers by value, texts by their bytes, a number before a text.
	bool operator<(const VQRValue& inOther) const;
};

// The value written with a display format (empty: the value's own text); a picture writes
// nothing.
std::string FormatQRValue(const VQRValue& inValue, const std::string& inFormat);

// One line of a cell border set: a line kind (0 none) and a packed RGB colour (-1: none of
// its own).
struct VQRBorderLine {
	uint8_t fKind = 0;
	int32_t fColor = -1;
	bool operator==(const VQRBorderLine&) const = default;
};

// The six lines of a cell border set, in the order left, inner vertical, right, top, inner
// horizontal, bottom.
struct VQRCellBorders {
	VQRBorderLine fLines[6];
	bool operator==(const VQRCellBorders&) const = default;
};

// The line kind of a line that differs among several cells, or that is to be left as it is.
constexpr uint8_t kQRBorderUndefined = 255;
// Every line that differs from the other set's in kind or colour becomes undefined, without
// colour.
void MergeCellBorders(VQRCellBorders& ioBorders, const VQRCellBorders& inOther);

// A sort line handed to the database: a field of the working table's records or a formula.
struct QRSortLine {
	int32_t fTable = 0;
	int32_t fField = 0;
	std::vector<uint8_t> fFormula; // not empty: a formula sort line
	bool fDescending = false;
};

// What the quick reports read of a database.
class IQRDatabase {
public:
	virtual ~IQRDatabase() = default;

	// --- Structure
	virtual int32_t CountTables() const = 0;
	virtual bool TableExists(int32_t inTable) const = 0;
	virtual std::string TableName(int32_t inTable) const = 0;
	virtual int32_t CountFields(int32_t inTable) const = 0;
	// False for a field out of range or deleted.
	virtual bool FieldExists(int32_t inTable, int32_t inField) const = 0;
	virtual std::string FieldName(int32_t inTable, int32_t inField) const = 0;
	virtual uint8_t FieldKind(int32_t inTable, int32_t inField) const = 0;
	// The table and field a many-to-one relation leaving the field goes to; false when none.
	virtual bool RelatedOneField(int32_t inTable, int32_t inField, int32_t& outTable, int32_t& outField) const = 0;

	// --- Records
	// Records of the table's current selection.
	virtual int32_t CountRecords(int32_t inTable) = 0;
	// Makes the record at the 0-based index of the selection current; with inRelated the
	// records related to it (many-to-one) are loaded too.
	virtual bool GoToRecord(int32_t inTable, int32_t inIndex, bool inRelated) = 0;
	// The field's value in the table's current record; false without a record.
	virtual bool GetFieldValue(int32_t inTable, int32_t inField, VQRValue& outValue) = 0;
	// Sorts the table's current selection by the lines, outermost first.
	virtual bool SortSelection(int32_t inTable, const std::vector<QRSortLine>& inLines) = 0;
	// The selection of the many table becomes the records related, through the field, to the
	// current selection of the one table it points at.
	virtual bool RelateManySelection(int32_t inManyTable, int32_t inField) = 0;
	// --- Subtables: a subtable field's subrecords in the current record of its table, and the
	// fields of the subtable behind it (numbered from 1). Without subtables: one line, no values.
	virtual int32_t CountSubrecords(int32_t /*inTable*/, int32_t /*inField*/) { return 1; }
	// The subfield's value in the 1-based subrecord; false when there is none.
	virtual bool GetSubrecordValue(int32_t, int32_t, int32_t, int32_t, VQRValue&) { return false; }
	virtual int32_t CountSubfields(int32_t, int32_t) const { return 0; }
	// Empty for a subfield out of range or deleted (or a field that is no subtable field).
	virtual std::string SubfieldName(int32_t, int32_t, int32_t) const { return {}; }
	virtual uint8_t SubfieldKind(int32_t, int32_t, int32_t) const { return kQRKindUndefined; }
	// The current selections of the tables, kept while a report runs and given back after it.
	virtual void SaveSelections() = 0;
	virtual void RestoreSelections() = 0;

	// --- Formulas (token blocks the language makes and checks)
	virtual bool CompileFormula(int32_t inTable, const std::string& inText, std::vector<uint8_t>& outTokens) = 0;
	virtual bool ValidateFormula(int32_t inTable, const std::vector<uint8_t>& inTokens) = 0;
	virtual std::string FormulaText(int32_t inTable, const std::vector<uint8_t>& inTokens) = 0;
	// The formula's value for the current records; on an error, false and the error's text.
	virtual bool EvaluateFormula(int32_t inTable, const std::vector<uint8_t>& inTokens, VQRValue& outValue, std::string& outError) = 0;
	// A process variable of the name gets the value (formula columns are known by "C" + n).
	virtual void SetProcessVariable(const std::string& inName, const VQRValue& inValue) = 0;
};

// A database of fields alone: no relations between its tables, no formulas, selections that
// no report run changes.
class VQRFieldDatabase : public IQRDatabase {
public:
	bool RelatedOneField(int32_t, int32_t, int32_t&, int32_t&) const override { return false; }
	bool RelateManySelection(int32_t, int32_t) override { return false; }
	void SaveSelections() override {}
	void RestoreSelections() override {}
	bool CompileFormula(int32_t, const std::string&, std::vector<uint8_t>&) override { return false; }
	bool ValidateFormula(int32_t, const std::vector<uint8_t>&) override { return false; }
	std::string FormulaText(int32_t, const std::vector<uint8_t>&) override { return {}; }
	bool EvaluateFormula(int32_t, const std::vector<uint8_t>&, VQRValue&, std::string&) override { return false; }
	void SetProcessVariable(const std::string&, const VQRValue&) override {}
};
