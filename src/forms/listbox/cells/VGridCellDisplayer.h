#pragma once

// The styles a list box column body or footer shows its values with: a font, a format and
// background colours, each owned or missing,
// the entry filter of its cells and the lists they offer. Its bag form is the "display"
// element's "format", "font", "back_color" and "list_data_provider" children.
// A child displayer (the cells of an object column whose values name their own lists and
// buttons, one child for each such shape) takes the format, font, colours and lists it has
// none of from its parent, up the chain.

#include "forms/descriptions/VGridFont.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/VGridListDataProvider.h"

#include <memory>
#include <vector>

namespace ulmo {
class VDocCacheQzExp;
class VFrame;
class VValueBag;
struct VMouseEvent;
struct VPoint;
class VView;
class VGraphicContext;
struct VRect;
}
class VGridCellValue;
class VGridData;
class VGridControl;
class VGridInputTextBox;
class VGridTreeItem;
class VGridView;

class VGridCellDisplayer {
public:
	// Check box modes: numbers shown as three-state check boxes.
	static constexpr int32_t kCheckBoxNone = 1;
	static constexpr int32_t kCheckBoxThreeState = 2;

	VGridCellDisplayer();
	// The styles copied; the controls are the copy's own, built when first asked for.
	VGridCellDisplayer(const VGridCellDisplayer& inOther);
	VGridCellDisplayer& operator=(const VGridCellDisplayer&) = delete;
	~VGridCellDisplayer();

	// The displayer's own styles (null when it has none).
	VGridFont* GetFont() const { return fFont.get(); }
	VGridFormat* GetFormat() const { return fFormat.get(); }
	VGridColor* GetBackColor() const { return fBackColor.get(); }
	// Copies of the styles made the displayer's own.
	void SetFormat(const VGridFormat& inFormat);
	void SetBackColor(const VGridColor& inColor);
	// A zero mask does nothing. A missing font is made from the base font (from the given one
	// without a base) before the masked properties are copied. A font named "%password" makes
	// the format a password one (a missing format made from the default one).
	void SetFontStyle(const VGridFont& inFont, uint32_t inMask, const VGridFont* inBase);
	// Font, format and colour as the other has them (a missing one dropped here too).
	void CopyStyle(const VGridCellDisplayer& inOther);
	const ulmo::VString& GetEntryFilter() const { return fEntryFilter; }
	void SetEntryFilter(const ulmo::VString& inFilter) { fEntryFilter = inFilter; }
	// The caption of the cells' alternate button; none when empty.
	const ulmo::VString& GetAlternateButtonText() const { return fAlternateButtonText; }
	void SetAlternateButtonText(const ulmo::VString& inText) { fAlternateButtonText = inText; }
	bool HasAlternateButton() const { return !fAlternateButtonText.IsEmpty(); }
	// The colours the cell about to be drawn takes: the plain one (the row's own, as when not
	// selected) for the buttons beside the text, the row's one (the selection's when the row is
	// selected) for the value and its controls. Black until set.
	void SetTextColors(const ulmo::VColor& inPlain, const ulmo::VColor& inRow);
	const ulmo::VColor& GetPlainTextColor() const { return fPlainTextColor; }
	const ulmo::VColor& GetRowTextColor() const { return fRowTextColor; }

	// --- Cell controls, owned and lent to a cell for each use (see VGridControl).
	// The controls for the displayer's value type and check box mode: the value control, the
	// button beside the text and, for a hierarchical column's texts, numbers, dates, times and
	// pictures, the expand triangle.
	void BuildControls(const VGridView* inHost);
	// Nothing when inWanted matches whether controls are built and inForce is false; else
	// the value control and the button are deleted and, when wanted, built again; the
	// expand triangle is kept while controls are wanted, so that every break row has the same.
	void RefreshControls(const VGridView* inHost, bool inWanted, bool inForce);
	bool HasControls() const { return fHasControls; }
	// The value type and whether rows are hierarchical taken from the column's data, the
	// check box mode kept; the controls built when not yet built and built again when what
	// decides them (the type, the mode, the boolean kind and texts, the check box title, the
	// lists, the alternate button's text) changed since.
	void BindToData(VGridData& inData, const VGridView* inHost, int32_t inCheckBoxMode);
	// The same for a value type alone (the shape children of object cells).
	void BindToValueType(const VGridView* inHost, int32_t inValueType, int32_t inCheckBoxMode);
	// Passed on to every child.
	void SetHierarchical(bool inHierarchical);
	bool IsHierarchical() const { return fHierarchical; }
	int32_t GetValueType() const { return fValueType; }
	void SetValueType(int32_t inType);
	int32_t GetCheckBoxMode() const { return fCheckBoxMode; }
	// The mode kept; built controls get the value control the mode gives their type (numbers
	// lose or gain their three-state box; other types keep theirs).
	void SetCheckBoxMode(int32_t inMode);
	// The value controls and expand triangles of this displayer and its children take presses
	// or not (buttons beside the text decide for themselves).
	void SetControlsEnabled(bool inEnabled);
	// The value's control (a check box or a drop-down) and the button beside the text; null
	// for none (as last refreshed).
	VGridControl* GetValueControl() const { return fValueControl.get(); }
	VGridControl* GetButtonControl() const { return fButtonControl.get(); }
	// A new value control, as BuildControls makes it: a check box for a boolean shown as
	// one (no format, or the check box kind) and for numbers in the three-state mode; a
	// drop-down for a boolean's two texts and over the required or choice list of texts,
	// numbers, dates, times and pictures (its items built for the cells); else null.
	std::unique_ptr<VGridControl> MakeValueControl(const VGridView* inHost) const;
	// A new button: a toggle over the units list, else the alternate button when it has a
	// text; else null.
	std::unique_ptr<VGridControl> MakeButtonControl(const VGridView* inHost) const;
	// The expand triangle of the break rows of the displayer's column: made once, for every
	// break row.
	VGridTreeItem& GetTreeItem();
	// A press on a break row's cell (the cell in the parent frame's coordinates, the point in
	// them too): the displayer's own triangle, when it has one and it is enabled, is lent to the
	// frame over the cell for the press; whether the triangle took it.
	bool ClickTreeItem(ulmo::VFrame& ioParent, int32_t inRow, const ulmo::VRect& inCell, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint);

	// A new in-cell editor in the font, styled when the chain's format is multi-style (with the
	// styles' context menu when inContextMenu).
	std::unique_ptr<VGridInputTextBox> CreateEditor(const VGridFont& inFont, bool inContextMenu) const;

	// --- Children.
	VGridCellDisplayer* GetParent() const { return fParent; }
	int32_t GetChildCount() const { return int32_t(fChildren.size()); }
	// The child at a 1-based position; null outside 1..count.
	VGridCellDisplayer* GetChild(int32_t inPosition) const;
	// The child showing object cells of the value's shape (its type and what it names of
	// lists, units, alternate button and entry filter), made and given those settings the
	// first time the shape is seen; its controls refreshed.
	VGridCellDisplayer& GetShapeDisplayer(const VGridView* inHost, const VGridCellValue& inValue);
	// The first of this displayer and its parents that has one; null when none has.
	const VGridFormat* FindFormat() const;
	const VGridFont* FindFont() const;
	const VGridColor* FindBackColor() const;
	const VGridListDataProvider* FindListProvider() const;
	VGridTreeItem* FindTreeItem() const;

	// --- Lists: the displayer's own list data provider, made by the first list setting. The
	// queries answer from the provider found up the chain (defaults without one).
	VGridListDataProvider* GetListProvider() const { return fListProvider.get(); }
	bool HasChoiceList() const;
	bool HasRequiredList() const;
	bool HasUnitsList() const;
	bool HasAnyList() const;
	// The lists' numbers; -1 for none.
	int16_t GetChoiceListId() const;
	int16_t GetRequiredListId() const;
	int16_t GetUnitsListId() const;
	// The lists' references; 0 for none.
	int32_t GetChoiceList() const;
	int32_t GetRequiredList() const;
	int32_t GetSaveMode() const;
	bool GetAutoInsert() const;
	bool GetAllowDeletion() const;
	void AddDefaultValue(const ulmo::VString& inText) { MakeListProvider().AddValue(inText); }
	void SetSaveMode(int32_t inMode) { MakeListProvider().SetSaveMode(inMode); }
	void SetAutoInsert(bool inSet) { MakeListProvider().SetAutoInsert(inSet); }
	void SetAllowDeletion(bool inSet) { MakeListProvider().SetAllowDeletion(inSet); }
	void SetListMode(int32_t inMode) { MakeListProvider().SetListMode(inMode); }
	void LoadListFromBag(const ulmo::VValueBag& inBag) { MakeListProvider().LoadFromBag(inBag); }
	// The lists by number (the database's choice list of it) and by reference, each made the
	// displayer's own (see VGridListDataProvider's setters).
	void SetChoiceListId(const VGridView* inView, int16_t inNumber) { MakeListProvider().SetChoiceListNumber(inView, inNumber); }
	void SetRequiredListId(const VGridView* inView, int16_t inNumber) { MakeListProvider().SetRequiredListNumber(inView, inNumber); }
	void SetChoiceList(const VGridView* inView, int32_t inReference) { MakeListProvider().SetChoiceListReference(inView, inReference); }
	void SetRequiredList(const VGridView* inView, int32_t inReference) { MakeListProvider().SetRequiredListReference(inView, inReference); }
	// All settings of the given provider copied into the displayer's own.
	void SetListProvider(const VGridListDataProvider& inProvider);
	VGridListDataProvider& MakeListProvider();

	// The format values are drawn and measured with: the chain's (FindFormat), else the default.
	const VGridFormat& GetDrawingFormat() const;
	// Copied under the mask into the displayer's own format (made from the default when
	// missing).
	void SetFormatStyle(const VGridFormat& inFormat, uint32_t inMask);
	// The height the value's text takes when drawn in a rectangle of that width: its lines in
	// the font plus the insets above and below; 0 for a value that shows no text. A picture
	// takes its own height in the truncated scale modes (1, 2) and the height that keeps its
	// proportions at the width inset by 2 in the proportional ones (4, 6, 7, 8), plus 4; the
	// other modes measure nothing.
	// A multi-style text's expressions are evaluated through the cache when one is given (its
	// deferral off meanwhile: a size is wanted now).
	double MeasureCell(const VGridCellValue& inValue, double inWidth, const VGridFont& inFont, ulmo::VDocCacheQzExp* inExpressions = nullptr) const;
	// The width and height the value needs in a cell of that width (a wrapped text wraps at
	// it; others take their own width), with the insets; 0 and 0 for what shows nothing.
	void MeasureCellSize(const VGridCellValue& inValue, double inWidth, const VGridFont& inFont, double& outWidth, double& outHeight,
		ulmo::VDocCacheQzExp* inExpressions = nullptr) const;
	// --- Drawing into a view during its paint, rectangles in the view's coordinates.
	// The value by its grid type: texts, numbers, dates and times as the format shows them,
	// booleans of the text and check box kinds as their texts, a colour as its text or, without
	// one, a fill of the cell inset by 2, a picture as DrawPicture does, a line dash as
	// DrawLinePatternCell does. Other types draw nothing here. The expressions of a multi-style text show their values through the cache
	// lent (as it answers them, deferred or not); without one, the values they were stored with.
	void DrawValue(ulmo::VView& ioView, const VGridCellValue& inValue, const ulmo::VRect& inRect, const VGridFont& inFont, const ulmo::VColor& inTextColor,
		ulmo::VDocCacheQzExp* inExpressions = nullptr) const;
	// The value types' own drawing, as DrawValue chooses it: texts, numbers, dates and times
	// as the format shows them; booleans of the text and check box kinds as their texts (other
	// kinds draw nothing); a colour as its text or, without one, a fill of the cell inset by 2.
	void DrawTextValue(ulmo::VView& ioView, const VGridCellValue& inValue, const ulmo::VRect& inRect, const VGridFont& inFont, const ulmo::VColor& inTextColor,
		ulmo::VDocCacheQzExp* inExpressions = nullptr) const;
	void DrawBoolean(ulmo::VView& ioView, const VGridCellValue& inValue, const ulmo::VRect& inRect, const VGridFont& inFont, const ulmo::VColor& inTextColor) const;
	void DrawNumber(ulmo::VView& ioView, const VGridCellValue& inValue, const ulmo::VRect& inRect, const VGridFont& inFont, const ulmo::VColor& inTextColor) const;
	void DrawDate(ulmo::VView& ioView, const VGridCellValue& inValue, const ulmo::VRect& inRect, const VGridFont& inFont, const ulmo::VColor& inTextColor) const;
	void DrawTime(ulmo::VView& ioView, const VGridCellValue& inValue, const ulmo::VRect& inRect, const VGridFont& inFont, const ulmo::VColor& inTextColor) const;
	void DrawColor(ulmo::VView& ioView, const VGridCellValue& inValue, const ulmo::VRect& inRect, const VGridFont& inFont, const ulmo::VColor& inTextColor) const;
	// The text inset by 2 and clipped 1 wider, in the font and colour, aligned by the font
	// (horizontally 1 centred, 2 right, else left; vertically 0 top, 1 middle, else bottom),
	// as asterisks with the format's password flag or a font named "%password". With the
	// format's wordwrap the lines wrap at the width; otherwise they break only at line ends and
	// each is cut with an ellipsis when the format truncates that way.
	static void DrawText(ulmo::VView& ioView, const ulmo::VString& inText, const ulmo::VRect& inRect, const VGridFont& inFont, const VGridFormat& inFormat,
		const ulmo::VColor& inTextColor, ulmo::VDocCacheQzExp* inExpressions = nullptr);
	// A picture value in the cell by the format's picture scale mode, clipped to the cell, its
	// white pixels showing the cell's background. Other values draw nothing.
	static void DrawPicture(ulmo::VView& ioView, const VGridCellValue& inValue, const ulmo::VRect& inRect, const VGridFormat& inFormat);
	// A line-dash cell: its text's numbers (separated by spaces) are the dash lengths of a
	// black line one pixel wide, without anti-aliasing, across the middle of the cell inset by 3
	// and filled white (from 1 in, 2 shorter; solid without numbers; none in a box 8 wide or
	// less). The context's line colour, dashes and anti-aliasing are given back after.
	static bool DrawLinePatternCell(ulmo::VView& ioView, const VGridCellValue& inValue, const ulmo::VRect& inRect);
	// A multi-style text drawn with its runs in the (inset) box; false when the text cannot be
	// read as styled text.
	static bool DrawStyledText(ulmo::VView& ioView, ulmo::VGraphicContext& ioContext, const ulmo::VString& inText, const ulmo::VRect& inBox, const VGridFont& inFont,
		const VGridFormat& inFormat, const ulmo::VColor& inTextColor, ulmo::VDocCacheQzExp* inExpressions);
	// The lines DrawText shows of the text in a rectangle of that width (before the inset).
	static std::vector<ulmo::VString> GetTextLines(const ulmo::VString& inText, double inWidth, const VGridFont& inFont, const VGridFormat& inFormat);

	// Each owned style in its element: format, font, back colour.
	void SaveToBag(ulmo::VValueBag& ioBag) const;
	// A style whose element is there is made when missing and reads it.
	void LoadFromBag(const ulmo::VValueBag& inBag);

private:
	std::unique_ptr<VGridFont> fFont;
	std::unique_ptr<VGridFormat> fFormat;
	std::unique_ptr<VGridColor> fBackColor;
	ulmo::VString fEntryFilter;
	ulmo::VString fAlternateButtonText;
	ulmo::VColor fPlainTextColor;
	ulmo::VColor fRowTextColor;
	std::unique_ptr<VGridListDataProvider> fListProvider;
	int32_t fValueType = 0;
	int32_t fCheckBoxMode = kCheckBoxNone;
	VGridCellDisplayer* fParent = nullptr;
	// The shape children and the shape each was made for.
	std::vector<std::unique_ptr<VGridCellDisplayer>> fChildren;
	std::vector<ulmo::VString> fChildShapes;
	// What the controls were built for.
	struct ControlsKey {
		int32_t fValueType = -1;
		int32_t fCheckBoxMode = 0;
		int32_t fBooleanKind = 0;
		ulmo::VString fCheckboxTitle, fTrueText, fFalseText, fAlternate;
		const VGridFormat* fFormat = nullptr;
		const VGridListDataProvider* fProvider = nullptr;
		bool fRequired = false, fChoice = false, fUnits = false;
		bool fHierarchical = false;
		int32_t fSaveMode = 0;
		bool operator==(const ControlsKey&) const = default;
	};
	ControlsKey MakeControlsKey(int32_t inValueType, int32_t inCheckBoxMode) const;
	// The value as the format shows it, drawn as DrawText does.
	void DrawFormatted(ulmo::VView& ioView, const VGridCellValue& inValue, const ulmo::VRect& inRect, const VGridFont& inFont, const ulmo::VColor& inTextColor,
		ulmo::VDocCacheQzExp* inExpressions) const;
	ControlsKey fControlsKey;
	std::unique_ptr<VGridControl> fValueControl;
	std::unique_ptr<VGridControl> fButtonControl;
	std::unique_ptr<VGridTreeItem> fTreeItem;
	bool fHasControls = false;
	bool fHierarchical = false;
};
