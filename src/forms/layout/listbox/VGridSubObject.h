#pragma once

// The column, header and footer of a list box of a form definition as objects the editor
// selects, names and edits: each holds only its list box, the grid view and a column index,
// and answers from (and applies to) the grid view's column, header or footer at that index.

#include "forms/layout/VarObject.h"

#include <memory>

class VGridView;
class VGridColumn;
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

	virtual void SetBackgroundColor(const VQzColor& inColor) = 0;
	virtual void SetAlternateBackgroundColor(const VQzColor& inColor) = 0;
	virtual void SetForegroundColor(const VQzColor& inColor) = 0;
	// The grid view's default format, font and colours (a header: the font only).
	virtual void ResetToGridDefaults() = 0;
	// What a new item of the kind gets.
	virtual void SetDefaults() = 0;

	// The item's own properties (which the catalogue's sub-object kinds do not list) exist;
	// the others as the catalogue says.
	int32_t HasProperty(int32_t inNumber) const override;
	// Property edits and values on the grid view's item (the others are the variable object's).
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
	void ResetToGridDefaults() override;
	// Kind 0 (arrays): a new array source; widths 10 to 32000, 120; then the defaults.
	void SetDefaults() override;
	// The column's own settings back to a new column's.
	void ResetColumn();
	// 626 (the collection's item type) exists for the columns of a collection list box
	// only; 408 always.
	int32_t HasProperty(int32_t inNumber) const override;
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
	void ResetToGridDefaults() override;
	// Name and title cleared, the grid's default font.
	void SetDefaults() override;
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
	void ResetToGridDefaults() override;
	// Name cleared, kind 1, the grid's defaults.
	void SetDefaults() override;
};

// A new sub-object of the kind (1 column, 2 header, 3 footer).
std::unique_ptr<VGridSubObject> NewGridSubObject(int32_t inKind, VLayoutDocument* inDocument, VLayoutGrid* inGrid, VGridView* inView, int32_t inIndex);
