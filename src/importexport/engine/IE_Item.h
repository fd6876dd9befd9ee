#pragma once

// The items of an import or export: what a column maps to (a field of a table or a process
// variable, `IE_Item`) and the column itself (`IE_Field`), which holds the item's values for
// the rows of the engine's current block.

#include "platform/base/VString.h"
#include "platform/base/VValue.h"

#include <memory>
#include <vector>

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
	ulmo::sWORD GetTable() const { return fTable; }
	ulmo::sWORD GetField() const { return fField; }
	const ulmo::VString& GetName() const { return fName; }
	bool IsField() const { return fTable > 0 && fField > 0; }
	bool IsVariable() const { return fTable == 0 && !fName.IsEmpty(); }
	bool IsMapped() const { return IsField() || IsVariable(); }

private:
	ulmo::sWORD fTable = 0;
	ulmo::sWORD fField = 0;
	ulmo::VString fName;
};

// One column of an import or export.
class IE_Field {
public:
	IE_Field(ulmo::sWORD inKind, const ulmo::VString& inTitle, ulmo::sWORD inWidth);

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

	// The rows of the current block. An emptied column keeps its values' storage for the
	// next block's rows.
	void EmptyColumn() { fRows = 0; }
	size_t CountRows() const { return fRows; }
	void CutRows(size_t inCount);
	// The value of a row: null when the row holds none (also past the end).
	const ulmo::VValueSingle* GetValue(size_t inRow) const;
	// Keeps a copy of the value in the row, the column growing to it.
	void SetValue(size_t inRow, const ulmo::VValueSingle& inValue);
	// The text read for a row made a value of the column's kind; an empty text is a null
	// value. With inRaw the text is kept as it is (the previews show what the file holds).
	void SetFromText(size_t inRow, const ulmo::VString& inText, bool inRaw);
	void SetDate(size_t inRow, ulmo::sLONG inDay, ulmo::sLONG inMonth, ulmo::sLONG inYear);
	void SetBoolean(size_t inRow, bool inValue);
	// The row's value as text, real, long or boolean (empty, 0, false when it holds none).
	void GetText(size_t inRow, ulmo::VString& outText) const;
	ulmo::Real GetReal(size_t inRow) const;
	ulmo::sLONG8 GetLong(size_t inRow) const;
	bool GetBoolean(size_t inRow) const;

	bool IsTextKind() const { return fKind == kIEKindAlpha || fKind == kIEKindText || fKind == 24 || fKind == 33; }

private:
	// The row's value slot, the rows before it left without a value.
	std::unique_ptr<ulmo::VValueSingle>& Slot(size_t inRow);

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

using IE_FieldList = std::vector<std::unique_ptr<IE_Field>>;

// A new empty value of a column kind (a string for the kinds kept as text), and its kind.
ulmo::VValueSingle* NewValueOfIEKind(ulmo::sWORD inKind);
ulmo::ValueKind ValueKindOfIEKind(ulmo::sWORD inKind);
// The language's value kind of a database field kind, -1 for the kinds no column carries
// (subtables, objects).
ulmo::sWORD IEKindOfEngineKind(ulmo::sLONG inKind);
// The name of the engine's field kind ("alpha", "real" ...) a column of the kind makes in a new
// table: text for the kinds kept as text and for a kind no field holds.
const char* EngineKindNameOfIEKind(ulmo::sWORD inKind);
