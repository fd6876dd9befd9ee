#pragma once

// The column, header and footer of a list box of a form definition as objects the editor
// selects, names and edits: each holds only its list box, the grid view and a column index,
// and answers from (and applies to) the grid view's column, header or footer at that index.

#include "forms/layout/VarObject.h"

#include <memory>

class VGridView;
class VGridCellDisplayer;
class VGridColumn;
class VGridFont;
class VGridHeader;
class VGridFooter;
class VLayoutGrid;
class VQzColor;

class VGridSubObject : public VarObject {
public:
	enum : int32_t { kColumn = 1, kHeader = 2, kFooter = 3 };

	VGridSubObject(const LayoutObjectKind& inKind, VLayoutDocument* inDocument, VLayoutGrid* inGrid, VGridView* inView, int32_t inIndex);
	~VGridSubObject() override;

	virtual int32_t GetSubObjectKind() const = 0;
	bool IsSubObject() const override { return true; }
	// The catalogue's kinds of list box columns, headers and footers: 1001 to 1003.
	int16_t GetObjectType() const override { return int16_t(1000 + GetSubObjectKind()); }
	VLayoutGrid* GetGrid() const { return fGrid; }
	VGridView* GetView() const { return fView; }
	int32_t GetColumnIndex() const { return fColumnIndex; }
	void SetColumnIndex(int32_t inIndex) { fColumnIndex = inIndex; }
	VGridColumn* GetGridColumn() const;

	// The name of the column, header or footer (empty when the index is gone); setting names
	// the item and the object alike.
	virtual ulmo::VString GetItemName() const = 0;
	virtual void SetItemName(const ulmo::VString& inName) = 0;
	// The variable the item shows: the column's array, the header's or footer's variable.
	virtual ulmo::VString GetItemVariableName() const = 0;

	// The property list's state of a property: 0 not shown, 1 shown and editable, -1 shown
	// but disabled (the item's HasProperty decides whether it exists at all).
	virtual int32_t GetPropertyState(int32_t inNumber) const = 0;

	// The variable the item shows named: a column's array (when its source is one), a
	// header's or footer's variable; then the object's notifications.
	virtual void SetVariableText(const ulmo::VString& inText) = 0;
	// The item's text colour, and but for a header both its background colours.
	void SetColors(const VQzColor& inText, const VQzColor& inBackground, const VQzColor& inAlternate);
	// The item's font takes the style sheet.
	void SetStyleSheetNumber(int32_t inNumber);
	// The item's font takes the name, size, alignment (the layout model's justification
	// code) and faces (bit 1 bold, 2 italic, 4 underline).
	void SetFont(const ulmo::VString& inName, int32_t inJustification, int32_t inSize, int32_t inStyleFlags);
	// The item's font (the grid view's default for the kind when it has none of its own);
	// false when the item is gone.
	bool GetItemFont(VGridFont& outFont) const;

	virtual void SetBackgroundColor(const VQzColor& inColor) = 0;
	virtual void SetAlternateBackgroundColor(const VQzColor& inColor) = 0;
	virtual void SetForegroundColor(const VQzColor& inColor) = 0;
	// The grid view's default format, font and colours (a header: the font only).
	virtual void ResetToGridDefaults() = 0;
	// What a new item of the kind gets.
	virtual void SetDefaults() = 0;
	// The settings of the other's item (a sub-object of the same kind) taken by this one's.
	virtual void CopyFrom(const VGridSubObject& inOther) = 0;

	// The item's own properties (which the catalogue's sub-object kinds do not list) exist;
	// the others as the catalogue says.
	int32_t HasProperty(int32_t inNumber) const override;
	// Property edits and values on the grid view's item. A column passes the others to the
	// variable object; a header or footer ignores them. Nothing changes, and the edit is
	// taken, when the item is gone.
	bool SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh) override;
	void GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const override;

	// The record: a chunk of the kind's tag holding the 32-bit column index.
	[[nodiscard]] int32_t WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const override;
	int32_t GetTag() const;

protected:
	// The kind's own edits and values; false (nothing changed) for a number it does not take.
	virtual bool SetItemProperty(int32_t, VLayoutPropertyValue&, bool&, bool&) { return false; }
	virtual bool GetItemProperty(int32_t, VLayoutPropertyValue&) const { return false; }
	// The numbers SetItemProperty takes.
	virtual bool IsItemProperty(int32_t) const { return false; }
	// The item's font under the mask; nothing when it is gone.
	virtual void ApplyItemFont(const VGridFont& inFont, uint32_t inMask) = 0;
	virtual bool ReadItemFont(VGridFont& outFont) const = 0;
	// A font edit of 230 to 237 or 580 on the item's font; false for another number.
	bool EditFont(int32_t inNumber, const VLayoutPropertyValue& inValue, bool& outRefresh);
	// The item (column, header or footer at the index) exists.
	virtual bool HasItem() const = 0;

	VLayoutGrid* fGrid;
	VGridView* fView;
	int32_t fColumnIndex;
};

class VGridSubObjectColumn : public VGridSubObject {
protected:
	bool IsItemProperty(int32_t inNumber) const override;
	bool SetItemProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh) override;
	bool GetItemProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const override;

public:
	VGridSubObjectColumn(VLayoutDocument* inDocument, VLayoutGrid* inGrid, VGridView* inView, int32_t inIndex);
	int32_t GetSubObjectKind() const override { return kColumn; }
	ulmo::VString GetItemName() const override;
	void SetItemName(const ulmo::VString& inName) override;
	ulmo::VString GetItemVariableName() const override;
	void SetBackgroundColor(const VQzColor& inColor) override;
	void SetAlternateBackgroundColor(const VQzColor& inColor) override;
	void SetForegroundColor(const VQzColor& inColor) override;
	void CopyFrom(const VGridSubObject& inOther) override;
	void ResetToGridDefaults() override;
	// Kind 0 (arrays): a new array source; widths 10 to 32000, 120; then the defaults.
	void SetDefaults() override;
	// The column's own settings back to a new column's.
	void ResetColumn();
	// 626 (the collection's item type) exists for the columns of a collection list box
	// only; 408 always.
	int32_t HasProperty(int32_t inNumber) const override;
	int32_t GetPropertyState(int32_t inNumber) const override;
	void SetVariableText(const ulmo::VString& inText) override;
	// 270 the column enterable, 523 its context menu; false for another code.
	bool SetEntryOption(int32_t inCode, bool inValue);
	void SetEntryFilter(const ulmo::VString& inText);
	// Choice list numbers (-1 none): the proposed, the required and the refused values.
	void SetChoiceList(int16_t inNumber);
	void SetRequiredList(int16_t inNumber);
	void SetExcludedList(int16_t inNumber);
	// Kind 0: the column's data source made from the text (none for an empty text), keeping
	// the former source's value type; a source that is no field clears the multi-style flag.
	// Kinds 1 to 3: the column's style sources 0 to 2 from the text.
	void SetListBoxDataExpression(int32_t inKind, const ulmo::VString& inText);
	// The default values, one a line (carriage returns).
	void SetDefaultValuesText(const ulmo::VString& inText);
	// The value kind of the column's source (1 without one).
	int32_t GetValueKind() const;

protected:
	void ApplyItemFont(const VGridFont& inFont, uint32_t inMask) override;
	bool ReadItemFont(VGridFont& outFont) const override;
	bool HasItem() const override { return GetGridColumn() != nullptr; }
};

class VGridSubObjectHeader : public VGridSubObject {
protected:
	bool IsItemProperty(int32_t inNumber) const override;
	bool SetItemProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh) override;
	bool GetItemProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const override;

public:
	VGridSubObjectHeader(VLayoutDocument* inDocument, VLayoutGrid* inGrid, VGridView* inView, int32_t inIndex);
	int32_t GetSubObjectKind() const override { return kHeader; }
	ulmo::VString GetItemName() const override;
	void SetItemName(const ulmo::VString& inName) override;
	ulmo::VString GetItemVariableName() const override;
	void SetBackgroundColor(const VQzColor& inColor) override;
	void SetAlternateBackgroundColor(const VQzColor& inColor) override;
	void SetForegroundColor(const VQzColor& inColor) override;
	void CopyFrom(const VGridSubObject& inOther) override;
	void ResetToGridDefaults() override;
	int32_t GetPropertyState(int32_t inNumber) const override;
	void SetVariableText(const ulmo::VString& inText) override;
	// Name and title cleared, the grid's default font.
	void SetDefaults() override;

protected:
	void ApplyItemFont(const VGridFont& inFont, uint32_t inMask) override;
	bool ReadItemFont(VGridFont& outFont) const override;
	bool HasItem() const override;
};

class VGridSubObjectFooter : public VGridSubObject {
protected:
	bool IsItemProperty(int32_t inNumber) const override;
	bool SetItemProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh) override;
	bool GetItemProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const override;

public:
	VGridSubObjectFooter(VLayoutDocument* inDocument, VLayoutGrid* inGrid, VGridView* inView, int32_t inIndex);
	int32_t GetSubObjectKind() const override { return kFooter; }
	ulmo::VString GetItemName() const override;
	void SetItemName(const ulmo::VString& inName) override;
	ulmo::VString GetItemVariableName() const override;
	void SetBackgroundColor(const VQzColor& inColor) override;
	void SetAlternateBackgroundColor(const VQzColor& inColor) override;
	void SetForegroundColor(const VQzColor& inColor) override;
	void CopyFrom(const VGridSubObject& inOther) override;
	void ResetToGridDefaults() override;
	int32_t GetPropertyState(int32_t inNumber) const override;
	void SetVariableText(const ulmo::VString& inText) override;
	// Name cleared, kind 1, the grid's defaults.
	void SetDefaults() override;

protected:
	void ApplyItemFont(const VGridFont& inFont, uint32_t inMask) override;
	bool ReadItemFont(VGridFont& outFont) const override;
	bool HasItem() const override;
};

// A new sub-object of the kind (1 column, 2 header, 3 footer).
std::unique_ptr<VGridSubObject> NewGridSubObject(int32_t inKind, VLayoutDocument* inDocument, VLayoutGrid* inGrid, VGridView* inView, int32_t inIndex);
