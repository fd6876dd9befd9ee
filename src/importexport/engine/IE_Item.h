#pragma once

// The items of an import or export: what a column maps to (a field of a table or a process
// variable, `IE_Item`) and the column itself (`IE_Field`), which holds the item's values for
// the rows of the engine's current block. The import columns are `IE_StreamField`s; an export
// column is an `IE_BaseField` kind that loads its own value of the record being exported: a
// field (`IE_CritField`), a variable (`IE_VarField`), nothing (`IE_DummyField`), or either for
// a column of an ODBC table (`IE_ODBCBaseField`).

#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/base/VValue.h"

#include <memory>
#include <string_view>
#include <vector>

class CDBQzRecord;
class VDBLanguageContext;
class IE_Settings;
class IE_Structure;
class VXMLSettings;

// The language's value kinds the columns take.
enum : ulmo::sWORD {
	kIEKindAlpha = 0,
	kIEKindReal = 1,
	kIEKindText = 2,
	kIEKindPicture = 3,
	kIEKindDate = 4,
	kIEKindBoolean = 6,
	kIEKindInteger = 8,
	kIEKindLong = 9,
	kIEKindTime = 11,
	kIEKindLong64 = 25,
	kIEKindBlob = 30,
	kIEKindFloat = 35,
	kIEKindObject = 38
};

// The mapping of an item: a field (table and field number) or, with no table, the variable
// named; neither is an unmapped item.
class IE_Item {
public:
	IE_Item() = default;
	IE_Item(ulmo::sWORD inTable, ulmo::sWORD inField, const ulmo::VString& inName)
		: fTable(inTable)
		, fField(inField)
		, fName(inName)
	{
	}
	// The table's number, 0 without a table.
	ulmo::sWORD GetTableNumber() const { return fTable; }
	ulmo::sWORD GetField() const { return fField; }
	const ulmo::VString& GetName() const { return fName; }
	void Get(ulmo::sWORD& outTable, ulmo::sWORD& outField, ulmo::VString& outName) const
	{
		outTable = fTable;
		outField = fField;
		outName = fName;
	}
	bool IsField() const { return fTable > 0 && fField > 0; }
	bool IsVariable() const { return fTable == 0 && !fName.IsEmpty(); }
	bool IsMapped() const { return IsField() || IsVariable(); }

	// The kind of the mapped field in the structure; 0 when the item maps no field the
	// structure holds.
	ulmo::sWORD GetFieldType(const IE_Structure* inStructure) const;
	// The declared length of a mapped alpha field, else 0.
	ulmo::sWORD GetAlphaLength(const IE_Structure* inStructure) const;
	// For a mapped field its name, as "[Table]Field" with inWithTable, followed by " (length)"
	// with inWithLength when it is an alpha field of a length; for any other item its name.
	void GetDisplayName(const IE_Structure* inStructure, ulmo::VString& outText, bool inWithTable, bool inWithLength) const;

private:
	ulmo::sWORD fTable = 0;
	ulmo::sWORD fField = 0;
	ulmo::VString fName;
};

// The records related to the one being exported: the current record of another table.
class IE_RelatedRecords {
public:
	virtual CDBQzRecord* GetRelatedRecord(ulmo::sWORD inTable) const = 0;

protected:
	~IE_RelatedRecords() = default;
};

// What the export columns load their values from: the process's variables, the record of the
// table being exported (none between records) and, when they are loaded, its related ones.
struct IE_ExportSource {
	VDBLanguageContext* fContext = nullptr;
	ulmo::sWORD fTable = 0;
	CDBQzRecord* fRecord = nullptr;
	const IE_RelatedRecords* fRelated = nullptr;
};

// One column of an import or export.
class IE_Field {
public:
	IE_Field(ulmo::sWORD inKind, const ulmo::VString& inTitle, ulmo::sWORD inWidth);
	virtual ~IE_Field() = default;
	IE_Field(const IE_Field&) = delete;
	IE_Field& operator=(const IE_Field&) = delete;

	// Export: the current value of the item's target into the row (nothing for a column
	// that loads no value).
	virtual void LoadValue(const IE_ExportSource& /*inSource*/, size_t /*inRow*/) {}
	// The same column of another kind: kind, title, width and formats, not the rows.
	void CopyOptionsFrom(const IE_Field& inOther);

	ulmo::sWORD GetKind() const { return fKind; }
	void SetKind(ulmo::sWORD inKind) { fKind = inKind; }
	// The column's title: its own name (an import column's) or the mapping's name.
	const ulmo::VString& GetTitle() const { return fTitle; }
	void SetTitle(const ulmo::VString& inTitle) { fTitle = inTitle; }
	ulmo::sWORD GetWidth() const { return fWidth; }
	void SetWidth(ulmo::sWORD inWidth) { fWidth = inWidth; }
	const ulmo::VString& GetFormat() const { return fFormat; }
	ulmo::sWORD GetFormatNumber() const { return fFormatNumber; }
	void SetFormat(const ulmo::VString& inFormat, ulmo::sWORD inNumber)
	{
		fFormat = inFormat;
		fFormatNumber = inNumber;
	}
	bool HasDisplayFormat() const { return fFormatNumber != 0 || !fFormat.IsEmpty(); }
	const IE_Item& GetItem() const { return fItem; }
	void SetItem(const IE_Item& inItem) { fItem = inItem; }
	// The item's mapping: its table, field number and name.
	void GetItemTarget(ulmo::sWORD& outTable, ulmo::sWORD& outField, ulmo::VString& outName) const { fItem.Get(outTable, outField, outName); }
	// The item's display name (IE_Item::GetDisplayName).
	void GetItemName(const IE_Structure* inStructure, ulmo::VString& outText, bool inWithTable, bool inWithLength) const
	{
		fItem.GetDisplayName(inStructure, outText, inWithTable, inWithLength);
	}

	// The rows of the current block. An emptied column keeps its values' storage for the
	// next block's rows.
	void EmptyColumn() { fRows = 0; }
	size_t CountRows() const { return fRows; }
	void CutRows(size_t inCount);
	// The value of a row: null when the row holds none (also past the end).
	const ulmo::VValueSingle* GetElement(size_t inRow) const;
	// Keeps a copy of the value in the row, the column growing to it.
	void StoreValue(size_t inRow, const ulmo::VValueSingle& inValue);
	// The text read for a row made a value of the column's kind; an empty text is a null
	// value. With inRaw the text is kept as it is (the previews show what the file holds).
	void SetFromText(size_t inRow, const ulmo::VString& inText, bool inRaw);
	// The same from the text's UTF-8 bytes: texts are made from them and reals and booleans
	// read from them when they are ASCII, without a text in between.
	void SetFromUTF8(size_t inRow, std::string_view inBytes);
	void StoreDate(size_t inRow, ulmo::sLONG inDay, ulmo::sLONG inMonth, ulmo::sLONG inYear);
	void StoreBoolean(size_t inRow, bool inValue);
	// The row's value as text, real, long or boolean for the writers (empty, 0, false when it
	// holds none). The text is raw as the value gives it, or, without inRaw, in the column's
	// display format (FormatValue).
	void GetText(size_t inRow, ulmo::VString& outText, bool inRaw = true) const;
	// The row's value through the column's display format: texts through their mask, numbers
	// through their number format, booleans as the format's "true;false" words, dates and
	// times in the date or time format of the format number; a column without a format as
	// the raw text.
	void FormatValue(size_t inRow, ulmo::VString& outText) const;
	// The row's text (GetText) fitted to inWidth characters: cut, or filled with the
	// settings' padding of the column's kind (alpha, numeric or date); a kind without padding
	// (pictures, BLOBs, objects) is not filled.
	void GetFixedText(size_t inRow, ulmo::VString& outText, bool inRaw, ulmo::sWORD inWidth, const IE_Settings& inSettings) const;
	// The row's value as XML text by the XML settings: dates and times in the XML form of the
	// column's format number (none: the settings'), pictures in base64, BLOBs too with
	// inBinaryAsBase64 (else their bytes as UTF-8 text).
	void GetXMLText(size_t inRow, ulmo::VString& outText, const VXMLSettings& inSettings, bool inBinaryAsBase64 = true) const;
	// A text read for a boolean: with a format of "true;false" words, true for the first word
	// alone; without one, true for a text beginning with "T", "Y" or "V" (any case) or a
	// digit from 1 to 9.
	bool TextToBoolean(const ulmo::VString& inText) const;
	ulmo::Real GetElementAsReal(size_t inRow) const;
	ulmo::sLONG8 GetElementAsLong(size_t inRow) const;
	bool GetElementAsBoolean(size_t inRow) const;
	// The row's date; null when it holds none (another kind, a null date, past the end).
	const ulmo::VTime* GetElementAsDate(size_t inRow) const;

	bool IsTextKind() const { return fKind == kIEKindAlpha || fKind == kIEKindText || fKind == 24 || fKind == 33; }

private:
	// The row's value slot, the rows before it left without a value.
	std::unique_ptr<ulmo::VValueSingle>& Slot(size_t inRow);
	// The row's slot holding a value of the column's kind (or a text with inRaw).
	ulmo::VValueSingle& ValueSlot(size_t inRow, bool inRaw);

	ulmo::sWORD fKind;
	ulmo::VString fTitle;
	ulmo::sWORD fWidth;
	ulmo::VString fFormat;
	ulmo::sWORD fFormatNumber = 0;
	IE_Item fItem;
	std::vector<std::unique_ptr<ulmo::VValueSingle>> fColumn;
	std::vector<bool> fHasValue;
	size_t fRows = 0;
};

// An import column: the values read from the file for its item.
class IE_StreamField : public IE_Field {
public:
	using IE_Field::IE_Field;
};

// The export columns.
class IE_BaseField : public IE_Field {
public:
	IE_BaseField(ulmo::sWORD inKind, const ulmo::VString& inTitle, ulmo::sWORD inWidth, const IE_Item& inItem);

protected:
	// The item's field of the source's record, and the process variable of the item's name.
	void LoadFieldValue(const IE_ExportSource& inSource, size_t inRow);
	void LoadVariableValue(const IE_ExportSource& inSource, size_t inRow);
};

class IE_CritField : public IE_BaseField {
public:
	using IE_BaseField::IE_BaseField;
	void LoadValue(const IE_ExportSource& inSource, size_t inRow) override { LoadFieldValue(inSource, inRow); }
};

class IE_VarField : public IE_BaseField {
public:
	using IE_BaseField::IE_BaseField;
	void LoadValue(const IE_ExportSource& inSource, size_t inRow) override { LoadVariableValue(inSource, inRow); }
};

// A column given no value (an unmapped row).
class IE_DummyField : public IE_BaseField {
public:
	using IE_BaseField::IE_BaseField;
};

// A column of an ODBC table (1-based) fed by a field or a variable, or by nothing.
class IE_ODBCBaseField : public IE_BaseField {
public:
	IE_ODBCBaseField(ulmo::sWORD inColumn, ulmo::sWORD inKind, const ulmo::VString& inTitle, ulmo::sWORD inWidth, const IE_Item& inItem);
	ulmo::sWORD GetODBCColumn() const { return fColumnNumber; }
	void LoadValue(const IE_ExportSource& inSource, size_t inRow) override;

private:
	ulmo::sWORD fColumnNumber;
};

using IE_FieldList = std::vector<std::unique_ptr<IE_Field>>;

// A new export column for the item: a field's, a variable's, or one of no value.
std::unique_ptr<IE_Field> NewExportItem(const IE_Item& inItem, ulmo::sWORD inKind, const ulmo::VString& inTitle, ulmo::sWORD inWidth);
// The item given to column inIndex of the list; an export column whose kind loads another
// target is replaced by one of the item's kind with the same options.
void MapListItem(IE_FieldList& ioList, size_t inIndex, const IE_Item& inItem);

// A new empty value of a column kind (a string for the kinds kept as text), and its kind.
ulmo::VValueSingle* NewValueOfIEKind(ulmo::sWORD inKind);
ulmo::ValueKind ColumnKindOfType(ulmo::sWORD inKind);
// Whether a column of a file's value kind takes a field of the other kind: the same kind;
// texts (0, 33) the alphanumeric and text kinds; reals (1, 35) the numbers; integers (8, 9,
// 25) the integers.
bool AreTypesCompatible(ulmo::sWORD inType, ulmo::sWORD inOther);
// A date read from a text: year, month and day with dashes (ISO), else in the system's date
// order; false when the text holds none.
bool TextToDate(const ulmo::VString& inText, ulmo::VTime& outDate);
// The language's value kind of a database field kind, -1 for the kinds no column carries
// (subtables, objects).
ulmo::sWORD IEKindOfEngineKind(ulmo::sLONG inKind);
// The name of the engine's field kind ("alpha", "real" ...) a column of the kind makes in a new
// table: text for the kinds kept as text and for a kind no field holds.
const char* EngineKindNameOfIEKind(ulmo::sWORD inKind);
