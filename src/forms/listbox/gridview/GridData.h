#pragma once

// Column data sources of a list box: what a column is bound to (language arrays, one per
// hierarchy level; a field; an expression; a single variable), how its cells read as cell
// values, and the value kind it shows. Sources are reference counted (made with one
// reference). The field, expression and variable kinds show one value per record and read
// their cells from a row value cache that the record list box fills.

#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/gridview/GridDataCache.h"
#include "forms/listbox/gridview/GridVariable.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "runtime/memory/MemHandles.h"

#include <cstdint>
#include <vector>

namespace ulmo {
class VValueBag;
class StPackedDictionaryKey;
} // namespace ulmo
struct IFFContext;
class VDataSource;
class VDataSource_field;
class VDBQzTableProxy;
class VFormGrid;
class VQzPointer;

// GetDataKind, also the "kind" attribute of a column's "datasource" element.
enum GridDataKind : int32_t { kGridDataArray = 0, kGridDataField = 1, kGridDataExpression = 2, kGridDataVariable = 3 };

// Declared types: what a column shows while nothing is bound.
constexpr uint8_t kDefaultDeclaredType = 1;
// Declared type 5: long integer arrays shown as times.
constexpr uint8_t kDeclaredTime = 5;
// The language kind a declared type stands for (5, undefined, for an unknown one).
uint8_t ValueKindOfDeclaredType(uint8_t inDeclaredType);

// SetCellValue's answer when the write was refused.
constexpr int32_t kGridCellRefused = -9;

// The tag the field and expression sources write their formula blob with.
constexpr int32_t kGridFormulaTag = 24;

class VGridData : public ulmo::IRefCountable {
public:
	virtual int32_t GetDataKind() const = 0;
	// The bound source of a level, not retained; null when unbound.
	virtual VDataSource* GetDataSource(int32_t inLevel) const = 0;
	// Replaces the bound source (retained) when it is of the kind this source binds.
	virtual void SetDataSource(VDataSource* inSource, int32_t inLevel) = 0;
	// A new cell value the caller deletes, or null.
	virtual VGridCellValue* GetCellValue(int32_t inRow, int32_t inLevel) = 0;
	// Writes a cell: an array element from the cell's toolkit value (an object array's element
	// takes the properties of the cell's object; element 0 a copy of the object), or through
	// the bound source of the other kinds, whose row value cache then holds the value. 0, or
	// kGridCellRefused.
	virtual int32_t SetCellValue(int32_t inRow, const VGridCellValue& inValue, int32_t inLevel) = 0;
	// SetCellValue of a toolkit value, which is deleted.
	int32_t SetCellVValue(int32_t inRow, ulmo::VValueSingle* inValue, int32_t inLevel);
	// The cells of row from (every level) deleted there and written into a row inserted at to;
	// true when the deletion and the insertion succeeded.
	bool MoveRow(int32_t inFrom, int32_t inTo);
	virtual bool IsReadOnly() const = 0;
	virtual int32_t GetLevelCount() const { return 1; }
	// Inserts (deletes) count empty elements at start in every level's array; a source met
	// in ioHandled already is skipped and each one changed is added to it. True when all did.
	virtual bool InsertRows(int32_t inStart, int32_t inCount, std::vector<VDataSource*>* ioHandled);
	virtual bool DeleteRows(int32_t inStart, int32_t inCount, std::vector<VDataSource*>* ioHandled);
	GridValueType GetValueType();
	// The language kind of the column.
	virtual uint8_t GetValueKind() = 0;
	bool IsNumeric();
	virtual void SetDeclaredType(uint8_t inType) { fDeclaredType = inType; }
	virtual uint8_t GetDeclaredType() const { return fDeclaredType; }
	// True when a bound variable was made anew since the last call.
	virtual bool HasVariableChanged() { return false; }
	// A new pointer to what the column shows into ioPointer (its former one released); null
	// when there is nothing to point to.
	virtual void GetPointer(VQzPointer*& ioPointer);
	virtual void GetPointerAt(VQzPointer*& ioPointer, int32_t inLevel);
	// The text that names what the column shows.
	virtual void GetDataName(ulmo::VString& outName) const = 0;
	// A new source of the same kind (one reference), not hierarchical.
	virtual VGridData* Clone() const = 0;
	// Tells each bound source that its value changed.
	virtual void NotifyDataChanged();
	virtual void DropExtraLevels() {}

	// Binds what is still unbound to the list box's form: variables by scope and name (an
	// array's unnamed levels to new dynamic arrays, then made arrays of the declared type's
	// kind), the formula of an expression, the field of a field source.
	virtual void Resolve(const VFormGrid* inGrid) = 0;

	// The bag form, in the element the source reports.
	virtual const char* GetElementName() const = 0;
	virtual void SaveToBag(ulmo::VValueBag& ioBag) const = 0;
	virtual void LoadFromBag(const ulmo::VValueBag& inBag) = 0;

	bool IsHierarchical() const { return fHierarchical; }
	void SetHierarchical(bool inHierarchical) { fHierarchical = inHierarchical; }

protected:
	VGridData() = default;
	~VGridData() override = default;

	uint8_t fDeclaredType = kDefaultDeclaredType;

private:
	bool fHierarchical = false;
};

// One language array per level (only the first unless hierarchical).
class VGridDataArray : public VGridData {
public:
	VGridDataArray() = default;
	// One level, a new variable of that name and scope.
	VGridDataArray(const ulmo::VString& inName, uint8_t inScope);
	// One level bound to the source.
	explicit VGridDataArray(VDataSource* inSource);

	int32_t GetDataKind() const override { return kGridDataArray; }
	VDataSource* GetDataSource(int32_t inLevel) const override;
	void SetDataSource(VDataSource* inSource, int32_t inLevel) override;
	VGridCellValue* GetCellValue(int32_t inRow, int32_t inLevel) override;
	int32_t SetCellValue(int32_t inRow, const VGridCellValue& inValue, int32_t inLevel) override;
	bool IsReadOnly() const override { return false; }
	int32_t GetLevelCount() const override;
	bool InsertRows(int32_t inStart, int32_t inCount, std::vector<VDataSource*>* ioHandled) override;
	bool DeleteRows(int32_t inStart, int32_t inCount, std::vector<VDataSource*>* ioHandled) override;
	uint8_t GetValueKind() override;
	bool HasVariableChanged() override;
	void GetPointer(VQzPointer*& ioPointer) override { GetPointerAt(ioPointer, 0); }
	void GetPointerAt(VQzPointer*& ioPointer, int32_t inLevel) override;
	void GetDataName(ulmo::VString& outName) const override;
	VGridData* Clone() const override;
	void NotifyDataChanged() override;
	void DropExtraLevels() override;
	void Resolve(const VFormGrid* inGrid) override;
	// Resolve with unnamed levels made dynamic arrays of the kind; then each level whose value
	// may change its kind becomes an empty array of it unless it is one already (a kind that
	// is no array kind a list box keeps gives a text array).
	void ResolveAs(const VFormGrid* inGrid, uint8_t inArrayKind);
	const char* GetElementName() const override { return "array"; }
	void SaveToBag(ulmo::VValueBag& ioBag) const override;
	void LoadFromBag(const ulmo::VValueBag& inBag) override;

	// Hierarchical: -1 the last level, a level in range that level, any other null; not
	// hierarchical: always the first level.
	VGridVariable* GetLevelVariable(int32_t inLevel) const;
	// Retains the variable.
	void AddLevel(VGridVariable* inVariable);
	// Index (from 0) inside the levels: that level removed and, for a name, a new level of
	// that name and scope put there; past the levels a new last level of that name and scope.
	void ReplaceLevel(const ulmo::VString& inName, uint8_t inScope, int32_t inIndex);
	void AddFirstLevelOf(const VGridDataArray& inOther);
	// The older record: a level's variable name and scope (1 or 2, another value 1), then,
	// while bytes are left, its value kind (9 or more: 0) as the declared type.
	[[nodiscard]] int32_t ReadLegacyRecord(IFFContext& ioContext);
	void ClearLevels();
	// The largest element count of the levels' arrays (-1 without levels), or the smallest
	// (2147483647 without levels).
	int32_t GetElementCount(bool inLargest) const;
	int32_t GetCurrentElement() const;
	// A missing level leaves the output untouched (scope 10).
	void GetLevelName(ulmo::VString& outName, int32_t inLevel) const;
	void GetLevelNameWithoutPrefix(ulmo::VString& outName, int32_t inLevel) const;
	uint8_t GetLevelScope(int32_t inLevel) const;
	// Element row of the first level's boolean array.
	bool GetBooleanElement(int32_t inRow, bool& outValue) const;
	// Elements 1 to inCount of a boolean array read in one pass (the array loaded once); false,
	// nothing read, for another value.
	bool GetBooleanElements(int32_t inCount, std::vector<bool>& outValues) const;
	// The first level's array: every element of a boolean array takes the flag; element
	// inIndex, when it exists, of a boolean array, or of a real, integer or long integer array.
	void FillBooleans(bool inFlag);
	void SetBooleanAt(int32_t inIndex, bool inFlag);
	void SetNumberAt(int32_t inIndex, int32_t inValue);
	// Each level's array resized to that many elements, up to the first failure; true when
	// all were.
	bool ResizeArrays(int32_t inCount);
	// For a number of 0 or more, the current element of each level's array that has that many
	// elements. Returns the row count (the smallest element count) when asked, else the level
	// count.
	int32_t SetCurrentElements(int32_t inNumber, bool inReturnRowCount);
	// The same, the list box's own setting: a level whose variable showed no change before does
	// not show this one (a change made by code meanwhile still shows).
	void SetCurrentElementsSeen(int32_t inNumber);
	// False when the variable behind a bound level was made anew since its change was last
	// looked at (HasVariableChanged); nothing is remembered.
	bool AreVariablesCurrent() const;

protected:
	~VGridDataArray() override;

private:
	VGridVariable* GetLevelAt(int32_t inLevel) const;
	bool ChangeRows(int32_t inStart, int32_t inCount, bool inInsert, std::vector<VDataSource*>* ioHandled);

	std::vector<VGridVariable*> fLevels;
};

// An expression evaluated per record.
class VGridDataExpression : public VGridData, public IGridDataCache {
public:
	VGridDataExpression() = default;
	// Takes the formula (may be null); valid when its brackets balance.
	VGridDataExpression(const ulmo::VString& inText, MemHandle inFormula);

	int32_t GetDataKind() const override { return kGridDataExpression; }
	VDataSource* GetDataSource(int32_t) const override { return fSource; }
	void SetDataSource(VDataSource* inSource, int32_t inLevel) override;
	VGridCellValue* GetCellValue(int32_t inRow, int32_t inLevel) override;
	int32_t SetCellValue(int32_t inRow, const VGridCellValue& inValue, int32_t inLevel) override;
	// Only a source of the newer data model takes writes.
	bool IsReadOnly() const override;
	uint8_t GetValueKind() override { return ValueKindOfDeclaredType(fDeclaredType); }
	void GetDataName(ulmo::VString& outName) const override;
	VGridData* Clone() const override;
	void NotifyDataChanged() override;
	void Resolve(const VFormGrid* inGrid) override;
	const char* GetElementName() const override { return "expression"; }
	void SaveToBag(ulmo::VValueBag& ioBag) const override;
	void LoadFromBag(const ulmo::VValueBag& inBag) override;

	bool IsValid() const { return fValid; }
	MemHandle GetFormula() const { return fFormula; }
	const ulmo::VString& GetText() const { return fText; }

protected:
	~VGridDataExpression() override;

private:
	ulmo::VString fText;
	MemHandle fFormula = nullptr;
	VDataSource* fSource = nullptr;
	bool fValid = false;
};

// A field of a table, read per record.
class VGridDataField : public VGridData, public IGridDataCache {
public:
	VGridDataField() = default;
	// Takes the formula (may be null).
	VGridDataField(const ulmo::VString& inText, MemHandle inFormula);
	// Keeps the source only when it is a field source.
	explicit VGridDataField(VDataSource* inSource);

	int32_t GetDataKind() const override { return kGridDataField; }
	VDataSource* GetDataSource(int32_t inLevel) const override;
	void SetDataSource(VDataSource* inSource, int32_t inLevel) override;
	VGridCellValue* GetCellValue(int32_t inRow, int32_t inLevel) override;
	int32_t SetCellValue(int32_t inRow, const VGridCellValue& inValue, int32_t inLevel) override;
	// A missing field, or one not enterable.
	bool IsReadOnly() const override;
	uint8_t GetValueKind() override;
	void SetDeclaredType(uint8_t) override {}
	uint8_t GetDeclaredType() const override { return 0; }
	void GetPointer(VQzPointer*& ioPointer) override;
	void GetDataName(ulmo::VString& outName) const override;
	VGridData* Clone() const override;
	void NotifyDataChanged() override;
	void Resolve(const VFormGrid* inGrid) override;
	const char* GetElementName() const override { return "field"; }
	void SaveToBag(ulmo::VValueBag& ioBag) const override;
	void LoadFromBag(const ulmo::VValueBag& inBag) override;

	// The table and field the source designates (the bound source's, else the formula's
	// first token when it is a field); null and -1 otherwise.
	VDBQzTableProxy* GetTableAndField(int16_t& outField) const;
	MemHandle GetFormula() const { return fFormula; }

protected:
	~VGridDataField() override;

private:
	void SetFieldSource(VDataSource* inSource);

	MemHandle fFormula = nullptr;
	ulmo::VString fText;
	VDataSource_field* fSource = nullptr;
};

// A single variable, read per record.
class VGridDataVariable : public VGridData, public IGridDataCache {
public:
	// A new unnamed variable.
	VGridDataVariable();
	// Keeps one reference to the variable.
	explicit VGridDataVariable(VGridVariable* inVariable);

	int32_t GetDataKind() const override { return kGridDataVariable; }
	VDataSource* GetDataSource(int32_t) const override { return fVariable->GetSource(); }
	void SetDataSource(VDataSource* inSource, int32_t inLevel) override;
	VGridCellValue* GetCellValue(int32_t inRow, int32_t inLevel) override;
	int32_t SetCellValue(int32_t inRow, const VGridCellValue& inValue, int32_t inLevel) override;
	bool IsReadOnly() const override { return false; }
	uint8_t GetValueKind() override;
	bool HasVariableChanged() override { return fVariable->HasChanged(); }
	void GetPointer(VQzPointer*& ioPointer) override;
	void GetDataName(ulmo::VString& outName) const override { fVariable->GetName(outName); }
	VGridData* Clone() const override;
	void NotifyDataChanged() override;
	void Resolve(const VFormGrid* inGrid) override { fVariable->Resolve(inGrid); }
	const char* GetElementName() const override { return "variable"; }
	void SaveToBag(ulmo::VValueBag& ioBag) const override;
	void LoadFromBag(const ulmo::VValueBag& inBag) override;

	VGridVariable* GetVariable() const { return fVariable; }

protected:
	~VGridDataVariable() override;

private:
	VGridVariable* fVariable;
};

// Factories: a new source with one reference, or null.
VGridDataArray* MakeArrayData(const ulmo::VString& inName, uint8_t inScope);
VGridDataArray* MakeArrayDataFromSource(VDataSource* inSource);
VGridDataArray* MakeEmptyArrayData();
// A field alone gives a field source; a variable alone (or followed by one or two constant
// indexes in braces) a variable source, or an array source when asked; anything else that
// parses an expression source. An empty text or one that does not parse gives null.
VGridData* MakeGridDataFromText(const ulmo::VString& inText, bool inAsArray);
// The bag's element of that key: its "kind" and its element of that kind.
VGridData* MakeGridDataFromBag(const ulmo::StPackedDictionaryKey& inKey, const ulmo::VValueBag& inBag);

// A formula as the bag's character data: a blob of the tag, the formula's byte size and its
// bytes. Nothing without a formula.
ulmo::VError WriteFormulaToBag(ulmo::VValueBag& ioBag, MemHandle inFormula, int32_t inTag);
// The formula of the bag's character data (a blob, or its base64 text in a bag read from
// XML) into a new handle and its tag; a size beyond the bytes there or tokens that do not
// read give no formula and the error. Without character data: 0, nothing changed.
ulmo::VError ReadFormulaFromBag(const ulmo::VValueBag& inBag, MemHandle* outFormula, int32_t* outTag);
// Parentheses, brackets and braces balance.
bool CheckFormulaBrackets(MemHandle inFormula);

// The selection a language boolean array keeps, element N for row N: mode 0 selects only the
// range (every element outside it becomes false), 1 adds the range, 2 removes it, any other
// does nothing. The range is start to start + count - 1 within the array for a start above 0,
// else the whole array. outChanged tells whether an element changed; an array of another kind
// is left alone.
void SelectRangeInBooleanArray(VDataSource* inArray, int32_t inStart, int32_t inCount, int32_t inMode, bool& outChanged);
// The same on a boolean array of the program's own (element N at index N - 1), except that a
// start of 0 or below gives the range 1 to count.
void SelectRangeInArrayBoolean(std::vector<bool>& ioArray, int32_t inStart, int32_t inCount, int32_t inMode, bool& outChanged);
