#pragma once

// The columns of a grid view with their header and footer cells, and the filler column that
// closes the list. A column carries its object name, its sizing (width limits, resizable),
// its entry and display settings and its script settings; its header a name, a title, an
// optional font and a hover state; its footer a name and a content kind. Each reads and
// writes its value-bag form.

#include "forms/descriptions/VGridFont.h"
#include "forms/listbox/cells/VGridCellDisplayer.h"
#include "forms/objects/DynamicTitles.h"
#include "forms/listbox/model/VGridModel.h"
#include "forms/records/VTipRef.h"
#include "platform/panes/cells/VCellColumn.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace ulmo {
class VValueBag;
class VJSONObject;
}
struct IFFContext;

class VGridView;
class VGridColumn;
class VGridData;
class VGridVariable;
class VFormGrid;
class VGridFormat;
class VGridColor;
class VQzPointer;

// An older record's event mask: a 32-bit count n (checked against the chunk's bytes left: -6
// below 0, -8 past them), then n bytes of which the first two longs are kept, the rest
// skipped.
[[nodiscard]] int32_t ReadLegacyEventMask(IFFContext& ioContext, uint64_t& outMask);

// A data source as the element of that name: its "kind" and the element the source writes.
void SaveGridDataElement(const VGridData* inData, const char* inKey, ulmo::VValueBag& ioBag);

// The style sources of a "data_style" element: font face, font colour, background colour
// (and, for a whole list box, meta information and extra properties). Each retained or null.
class VGridStyleSources {
public:
	static constexpr size_t kColumnCount = 3;
	static constexpr size_t kViewCount = 5;
	static constexpr const char* kKeys[kViewCount] = { "font_face", "font_color", "back_color", "meta_info_exp", "extra_properties" };

	explicit VGridStyleSources(size_t inCount)
		: fCount(inCount)
	{}
	VGridStyleSources(const VGridStyleSources&) = delete;
	VGridStyleSources& operator=(const VGridStyleSources&) = delete;
	~VGridStyleSources();
	// Entry i of kKeys; null when unset.
	VGridData* Get(size_t inIndex) const { return inIndex < fCount ? fSources[inIndex] : nullptr; }
	// Retains the source; the former one is released.
	void Set(size_t inIndex, VGridData* inSource);
	// Each set source in its element of the "data_style" element, added only when one is.
	void SaveToBag(ulmo::VValueBag& ioBag) const;
	// The sources of the "data_style" element; a missing element leaves them all.
	void LoadFromBag(const ulmo::VValueBag& inBag);

private:
	size_t fCount;
	VGridData* fSources[kViewCount] = {};
};

class VGridHeader : public ulmo::VCell {
public:
	// Hover states.
	enum : int32_t { kStateNormal = 0, kStateHovered = 2 };

	explicit VGridHeader(VGridColumn* inColumn);
	~VGridHeader() override;
	VGridColumn* GetGridColumn() const { return fColumn; }
	// The header's variable (its "variable" child); never null.
	VGridVariable* GetVariable() const { return fVariable; }
	// A variable of that name (its scope from the name's prefix) replaces the header's.
	void SetVariableName(const ulmo::VString& inName);
	// The variable of an icon taken from a picture variable; null until resolved.
	VGridVariable* GetIconVariable() const { return fIconVariable; }
	// Binds the variable (an unnamed one to a new dynamic variable) and sets it to the long
	// integer 0 while undefined. An icon named with no source takes a picture variable of
	// that name, bound once and set to an empty picture while undefined.
	void ResolveVariables(const VFormGrid* inGrid);
	const ulmo::VString& GetName() const { return fName; }
	void SetName(const ulmo::VString& inName) { fName = inName; }
	const ulmo::VString& GetTitle() const { return fTitle; }
	void SetTitle(const ulmo::VString& inTitle) { fTitle = inTitle; }
	// The title given by code, cut to 512 characters; the length of the text given.
	int32_t SetText(const ulmo::VString& inText);
	// A title holding references resolved anew in the form; true when it changed.
	bool RefreshTitleReferences(VFormContext* inForm);
	// The header's font, or the process-wide default header font.
	void GetFont(VGridFont& outFont) const;
	// Copied under the mask into the header's own font (made from the default when missing).
	void SetFont(const VGridFont& inFont, uint32_t inMask);
	// The icon: its source (0 none, 1 a picture variable, 2 to 7 pictures by library entry,
	// number, name or path, stored, of the dialogs or of the form's resources), where it sits
	// (1 at construction) and its name. The change count grows as a copy changes the source
	// or the name.
	int32_t GetIconSource() const { return fIconSource; }
	void GetIconName(ulmo::VString& outName) const { outName = fIconName; }
	int32_t GetIconLocation() const { return fIconLocation; }
	int32_t GetChangeCount() const { return fChangeCount; }
	// The help tip (the shared empty one when none); setting replaces it (null: none).
	VTipRef* GetTip() const { return fTip.Get(); }
	void SetTip(VTipRef* inTip);
	// A changed source or name counts as a change of the icon.
	void SetIconSource(int32_t inSource);
	void SetIconName(const ulmo::VString& inName);
	void SetIconLocation(int32_t inLocation) { fIconLocation = uint8_t(std::clamp(inLocation, 0, 255)); }
	int32_t GetState() const { return fState; }
	void SetState(int32_t inState) { fState = inState; }
	// 0 not sorted, else 1 or 2.
	int32_t GetSortOrder() const { return fSortOrder; }
	void SetSortIndicator(int32_t inOrder) { fSortOrder = inOrder; }
	void CopySettingsFrom(const VGridHeader* inOther);
	// The older record: name, variable name and scope (1 or 2, another value 1), title, a
	// byte, icon location; while bytes are left the icon source and name, a byte, the tip
	// number and two words. The first stream error.
	[[nodiscard]] int32_t ReadLegacyRecord(IFFContext& ioContext);
	// What another header read: its name, variable, title, icon and font.
	void TakeLegacyHeader(const VGridHeader& inOther);
	// The JSON form's description of the header, of the footer (new objects, the caller's).
	ulmo::VJSONObject* WriteJSON() const;

	void LoadFromBag(const ulmo::VValueBag& inBag);
	void SaveToBag(ulmo::VValueBag& ioBag) const;

private:
	VGridColumn* fColumn;
	ulmo::VString fName;
	ulmo::VString fTitle;
	VDynamicTitle fDynamicTitle;
	VGridVariable* fVariable;
	VGridVariable* fIconVariable = nullptr;
	std::unique_ptr<VGridFont> fFont;
	uint8_t fIconSource = 0;
	ulmo::VString fIconName;
	uint8_t fIconLocation = 1;
	int32_t fChangeCount = 0;
	int32_t fState = kStateNormal;
	int32_t fSortOrder = 0;
	ulmo::VRefPtr<VTipRef> fTip;
};

class VGridFooter : public ulmo::VCell {
public:
	explicit VGridFooter(VGridColumn* inColumn);
	~VGridFooter() override;
	VGridColumn* GetGridColumn() const { return fColumn; }
	// The footer's variable (its "variable" child); never null.
	VGridVariable* GetVariable() const { return fVariable; }
	void SetVariableName(const ulmo::VString& inName);
	// An unnamed variable gets a dynamic variable of the footer's value kind, a named one of a
	// known scope its variable.
	void ResolveVariables(const VFormGrid* inGrid);
	const VGridCellDisplayer& GetDisplayer() const { return fDisplayer; }
	// The form editor changes the footer's styles through it.
	VGridCellDisplayer& GetDisplayerForEdit() { return fDisplayer; }
	const ulmo::VString& GetName() const { return fName; }
	void SetName(const ulmo::VString& inName) { fName = inName; }
	int32_t GetContentKind() const { return fContentKind; }
	// The calculation (0 none, 1 sum, 2 average, 3 maximum, 4 minimum, 5 sum of squares,
	// 6 standard deviation, 7 variance, 8 count) stored when the column's and the variable's kinds
	// allow it (always without the check, and for 0): 0. Refused, nothing changes: 1 for a
	// kind that takes no calculation or a variable of the wrong kind, 2 for a calculation the
	// column's kind does not take.
	int32_t SetFooterContent(int32_t inCalculation, bool inCheck);
	// A calculation waits for the next refresh pass (from the start, and after an entry into
	// the column).
	bool NeedsRecompute() const { return fRecalculate; }
	void SetNeedsRecompute(bool inPending) { fRecalculate = inPending; }
	// The kind of value the footer's variable holds (1 at construction).
	int32_t GetFooterValueKind() const { return fValueKind; }
	void SetFooterValueKind(int32_t inKind) { fValueKind = uint8_t(std::clamp(inKind, 0, 255)); }
	VTipRef* GetTip() const { return fTip.Get(); }
	void SetTip(VTipRef* inTip);
	// The footer's font: its own, or the process-wide default footer font.
	void GetFont(VGridFont& outFont) const;
	void SetFont(const VGridFont& inFont, uint32_t inMask);
	void CopySettingsFrom(const VGridFooter* inOther);
	ulmo::VJSONObject* WriteJSON() const;

	void LoadFromBag(const ulmo::VValueBag& inBag);
	void SaveToBag(ulmo::VValueBag& ioBag) const;

private:
	int32_t CheckFooterContent(int32_t inCalculation) const;
	VGridColumn* fColumn;
	ulmo::VString fName;
	int32_t fContentKind = 0;
	bool fRecalculate = true;
	uint8_t fValueKind = 1;
	VGridVariable* fVariable;
	VGridCellDisplayer fDisplayer;
	ulmo::VRefPtr<VTipRef> fTip;
};

class VGridColumn : public ulmo::VCellColumn {
public:
	static constexpr int32_t kDefaultWidth = 120;
	static constexpr int32_t kDefaultMinWidth = 10;
	static constexpr int32_t kDefaultMaxWidth = 32000;

	explicit VGridColumn(VGridView* inView);
	~VGridColumn() override;

	VGridView* GetGridView() const { return fView; }
	const ulmo::VString& GetName() const { return fName; }
	void SetName(const ulmo::VString& inName) { fName = inName; }
	VGridHeader* GetHeader() const { return static_cast<VGridHeader*>(GetHeaderVCell()); }
	VGridFooter* GetFooter() const { return static_cast<VGridFooter*>(GetFooterVCell()); }

	// A changed width is applied and, for a list box's column, reported (the column-resize
	// event).
	void SetWidth(double inWidth) override;
	bool IsResizable() const { return fResizable; }
	void SetResizable(bool inResizable) { fResizable = inResizable; }
	bool IsEnterable() const { return fEnterable; }
	void SetEnterable(bool inEnterable) { fEnterable = inEnterable; }
	// Values may be typed in: the column is shown and enterable, and its data is there, of no
	// picture and not read-only.
	bool CanEnterValues() const;
	bool HasContextualMenu() const { return fContextualMenu; }
	void SetContextualMenu(bool inOn) { fContextualMenu = inOn; }
	// Its in-cell editor offers the styles' menu: the menu is on and the column's format is
	// multistyle.
	bool HasStyledTextContextMenu() const;
	// The column's own visible setting (the view's shown state follows it at activation).
	bool GetVisible() const { return fVisibleSetting; }
	void SetVisibleSetting(bool inVisible) { fVisibleSetting = inVisible; }
	int32_t GetFormatKind() const { return fFormatKind; }
	void SetFormatKind(int32_t inKind) { fFormatKind = inKind; }
	// The automatic row height flag ("automatic_row_height" of the "sizing" element).
	VGridColumnModel& GetColumnModel() { return fColumnModel; }
	const VGridColumnModel& GetColumnModel() const { return fColumnModel; }
	// What the cells show or how they lay out changed: their heights are measured again.
	bool IsContentChanged() const { return fContentChanged; }
	void SetContentChanged(bool inChanged) { fContentChanged = inChanged; }
	int32_t GetScript() const { return fScript; }
	void SetScript(int32_t inScript) { fScript = inScript; }
	// Bit n for event number n.
	uint64_t GetEventMask() const { return fEventMask; }
	bool IsEditing() const { return fEditing; }
	void SetEditMode(bool inEditing) { fEditing = inEditing; }
	// The values a new row's cell offers.
	void AddDefaultValue(const ulmo::VString& inText) { fDefaultValues.push_back(inText); }
	void ClearDefaultValues() { fDefaultValues.clear(); }
	// Joined with carriage returns.
	void GetDefaultValuesText(ulmo::VString& outText) const;
	// The list of values the column refuses, held by the column with one retain of its own
	// while it is set: its reference number (0 none) and its choice list number (-1 none).
	int32_t GetExcludedListRef() const { return fExcludedListRef; }
	int16_t GetExcludedList() const { return int16_t(fExcludedList); }
	VTree* GetExcludedListTree() const { return fExcludedListTree.Get(); }
	// Nothing when the number is the one set; else the held list is let go, the number kept
	// and the database's list of that number held.
	void SetExcludedList(int16_t inNumber);
	// Nothing when the reference is the one held; else the held list is let go (the number
	// with it) and the list of that reference held, when there is one.
	void SetExcludedListRef(int32_t inReference);
	// The view's lists for the cells (their numbers looked up), then a number without a held
	// list looked up as SetExcludedList does.
	void ResolveExcludedList(const VGridView* inView);
	// No list held (its retain given back), the number -1.
	void ReleaseExcludedList();
	// A description's reference is the place of the list among the form's own lists: a copy
	// of it becomes the column's (its reference the list's own, 0 for one of the form's).
	void ResolveDescriptionLists(const std::vector<ulmo::VRefPtr<VTree>>& inLists);
	// The column's font (the process-wide default cell font when it has none).
	void GetFont(VGridFont& outFont) const;
	void SetFont(const VGridFont& inFont, uint32_t inMask);
	// The styles of the column's cells: font, format, background colours, entry filter.
	const VGridCellDisplayer& GetCellDisplayer() const { return fDisplayer; }
	// The form editor and the cells' controls change the column's styles through it.
	VGridCellDisplayer& GetCellDisplayer() { return fDisplayer; }
	void SetFormat(const VGridFormat& inFormat, uint32_t inMask) { fDisplayer.SetFormatStyle(inFormat, inMask); }
	// Where the values come from; null when unbound. Setting retains the source (the former
	// one released).
	VGridData* GetData() const { return fData; }
	void SetData(VGridData* inData);
	// A new language pointer into ioPointer (the former one released) to what the column
	// shows: at a level of a hierarchical source; null without a source.
	void GetDataPointer(VQzPointer*& ioPointer) const { GetDataPointerAt(0, ioPointer); }
	void GetDataPointerAt(int32_t inLevel, VQzPointer*& ioPointer) const;
	// The cells' style sources: font face, font colour, background colour.
	const VGridStyleSources& GetStyleSources() const { return fStyleSources; }
	VGridStyleSources& GetStyleSources() { return fStyleSources; }
	// Style source inWhich (0 to 2) retained, the former one released.
	void SetStyleData(int32_t inWhich, VGridData* inSource);
	// Style source inKind (0 to 2); null for another kind or when unset.
	VGridData* GetStyleSource(int32_t inKind) const { return inKind >= 0 ? fStyleSources.Get(size_t(inKind)) : nullptr; }
	// The number row inRow (not 0) holds in style source inKind when that is array data and
	// the value can be read as one; -255 (no style) otherwise.
	int32_t GetStyleSourceValue(int32_t inKind, int32_t inRow) const;
	// Element inRow, when it exists, of style source inWhich's array when it is array data.
	void SetColumnStyleValue(int32_t inWhich, int32_t inRow, int32_t inValue);
	// The data source, the style sources and the header's and footer's variables bound to
	// the list box's form.
	void ResolveSources(const VFormGrid* inGrid);

	// The width back within the limits; the view lays its panes out again when it moved.
	void ApplyWidthLimits();
	void CopySettingsFrom(const VGridColumn& inOther);
	// The older record: name, visible, width and limits, resizable, enterable; while bytes
	// are left the entry filter, the excluded list, the event mask (ReadLegacyEventMask) and
	// the script word, the format kind, the script long. The first stream error.
	[[nodiscard]] int32_t ReadLegacyRecord(IFFContext& ioContext);
	// The attributes an older record gives before the column's own chunk, each whole when
	// there is one: font, format, colour, data source, header and footer.
	void TakeLegacyParts(const VGridFont* inFont, const VGridFormat* inFormat, const VGridColor* inColor, VGridData* inData, const VGridHeader* inHeader, const VGridFooter* inFooter);
	// The column's JSON form's description (a new object, the caller's).
	ulmo::VJSONObject* WriteJSON() const;

	void LoadFromBag(const ulmo::VValueBag& inBag);
	void SaveToBag(ulmo::VValueBag& ioBag) const;

private:
	// The database's list of the excluded number, held with its reference.
	void HoldExcludedListOfNumber(const VGridView* inView);

	VGridView* fView;
	ulmo::VString fName;
	bool fEnterable = true;
	bool fContextualMenu = false;
	int32_t fFormatKind = 1;
	bool fResizable = true;
	bool fVisibleSetting = true;
	int32_t fScript = 0;
	uint64_t fEventMask = 0;
	bool fEditing = false;
	std::vector<ulmo::VString> fDefaultValues;
	int32_t fExcludedList = -1;
	int32_t fExcludedListRef = 0;
	ulmo::VRefPtr<VTree> fExcludedListTree;
	VGridCellDisplayer fDisplayer;
	VGridData* fData = nullptr;
	VGridStyleSources fStyleSources{ VGridStyleSources::kColumnCount };
	VGridColumnModel fColumnModel;
	bool fContentChanged = false;
};

// The column that closes the list: no data, no settings of its own.
class VFakeColumn : public ulmo::VCellColumn {
public:
	VFakeColumn();
};

// Alignment and declared-type tables by grid value type and language value kind.
int32_t GetEditorAlignmentOfType(int32_t inValueType);
int32_t GetDefaultAlignmentOfType(int16_t inValueType);
int32_t GetAlignmentOfType(int32_t inValueType);
int32_t GetDeclaredTypeOfKind(uint8_t inValueKind);
