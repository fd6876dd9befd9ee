/*
 * Drives the column header and record preview of an import/export dialog, where a column is a
 * converter in the controller's row list paired by index with a view in fRows. SyncRows makes the
 * two lists agree again, so most entry points call it before they use an index. Mouse, wheel and
 * hover events arrive in pane coordinates, go to the scroll bars first or gain the horizontal
 * scroll origin, and then reach a row, a width box or the preview. Dragging a column edge hands
 * control to a dragger, which changes pixel widths while it moves and, in fixed-width text, the
 * converters' character widths too. Changes to the columns then place the rows anew, rewind the
 * preview engine and bring the format popups into line with the selection. The free functions at
 * the start and middle shorten paths for display and fill the format popups.
 */
#include "importexport/editor/FieldArea.h"

#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "importexport/editor/FieldMenu.h"
#include "importexport/editor/ImportExportDelegate.h"
#include "importexport/engine/IE.h"
#include "importexport/engine/IE_Settings.h"
#include "importexport/formats/FxTEXT_IE.h"
#include "platform/base/VSystem.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/paint/VGraphicContext.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>

using namespace ulmo;

namespace {

// A press this close to a row's edge drags it.
constexpr int32_t kEdgeSlop = 3;
constexpr VColor kPreviewColour = VColor::FromRGB(0xFFFFFF);
// Beside the header pane, as the rows' ground.
constexpr VColor kPaneGroundColour = VColor::FromRGB(0xE8E8E8);

// VRect is built from edges, so this takes an origin and a size: Box(10, 20, 30, 5) gives the
// edges 10, 20, 40, 25.
VRect Box(double inLeft, double inTop, double inWidth, double inHeight) { return { inLeft, inTop, inLeft + inWidth, inTop + inHeight }; }

int32_t Rounded(double inValue) { return int32_t(std::lround(inValue)); }

} // namespace

// Text that fits comes back unchanged. When not even one character fits beside the dots, the dots
// alone are returned, and they may be wider than inWidth.
VString FitTextWithEllipsis(const VString& inText, const VFont& inFont, double inWidth)
{
	if (inFont.GetTextWidth(inText) <= inWidth)
		return inText;
	const VString dots("...");
	// The longest head that fits with the dots, found by halving.
	VIndex low = 0;
	VIndex high = inText.GetLength();
	while (low < high) {
		// Rounded up so that the search ends: with low 3 and high 4 the middle is 4, while
		// rounding down would give 3 again and low = middle would make no progress.
		const VIndex middle = (low + high + 1) / 2;
		VString head;
		inText.GetSubString(1, middle, head);
		head += dots;
		if (inFont.GetTextWidth(head) <= inWidth)
			low = middle;
		else
			high = middle - 1;
	}
	VString head;
	if (low > 0)
		inText.GetSubString(1, low, head);
	head += dots;
	return head;
}

// Cuts folders out of the middle, from the front on, so the first part and the file name survive
// longest: "/a/b/c/f.txt" becomes "/.../b/c/f.txt", then "/.../c/f.txt". If that is still too
// wide, the end is cut instead.
VString ShortenPathToWidth(const VString& inPath, const VFont& inFont, double inWidth)
{
	if (inFont.GetTextWidth(inPath) <= inWidth)
		return inPath;
	const std::string path = inPath.ToUTF8();
	std::vector<std::string> parts;
	// An absolute path starts with an empty part, which lets parts[0] + "/..." come out as "/..."
	// below. The loop ends at the last part, which has no slash after it.
	for (size_t at = 0;;) {
		const size_t slash = path.find('/', at);
		parts.push_back(path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
		if (slash == std::string::npos)
			break;
		at = slash + 1;
	}
	VString shortened = inPath;
	// Stops at the first form that fits, or when the last part alone follows the dots. A path of
	// fewer than three parts has no middle to drop and leaves the loop untouched.
	for (size_t kept = 2; kept < parts.size() && inFont.GetTextWidth(shortened) > inWidth; ++kept) {
		std::string text = parts[0] + "/...";
		for (size_t i = kept; i < parts.size(); ++i)
			text += "/" + parts[i];
		shortened = VString(text.c_str());
	}
	if (inFont.GetTextWidth(shortened) <= inWidth)
		return shortened;
	const VString fitted = FitTextWithEllipsis(shortened, inFont, inWidth);
	// Five characters are two of the path and the three dots. Anything shorter tells too little,
	// so the code below returns two characters and the dots even where they exceed the width.
	if (fitted.GetLength() >= 5)
		return fitted;
	VString head;
	shortened.GetSubString(1, std::min<VIndex>(2, shortened.GetLength()), head);
	return head += "...";
}

// Without a form object of that name there is no width to measure against, and the variable gets
// the whole path.
void ShowPathInVariable(VQzDialog& ioDialog, const char* inVariable, const VString& inPath)
{
	const VFormObject* object = ioDialog.FindFormObject(inVariable);
	if (!object) {
		ioDialog.SetTextVariable(inVariable, inPath);
		return;
	}
	const MacRect rect = object->GetRect();
	const VString family = object->GetFontName();
	// An object without a font name or with a size of zero or less is measured as Sans or at 12.
	const VFont font(family.IsEmpty() ? VString("Sans") : family, object->GetFontSize() > 0 ? object->GetFontSize() : 12);
	ioDialog.SetTextVariable(inVariable, ShortenPathToWidth(inPath, font, rect.fRight - rect.fLeft - 8));
}

// --- The preview

IE_FileView::IE_FileView(oldulmo::VView* inParent, IE_PlugIn& inArea)
	: oldulmo::VScrolledView(inParent)
	, fArea(inArea)
	, fFont(VString("Courier"), 12)
{
	// A notch of the wheel scrolls three lines.
	SetWheelLine(3 * int32_t(GetLineStep()));
}

// The document is as tall as the preview lines, up to kIEPreviewMaxLines. The count is taken by
// magnitude, so a negative one gives the same extent as its positive.
void IE_FileView::UpdateExtent()
{
	const sLONG records = std::abs(fArea.GetController().CountPreviewRecords());
	SetDocumentSize(GetDocumentWidth(), std::min<sLONG>(records, kIEPreviewMaxLines) * int32_t(GetLineStep()), false);
}

// A press in the preview clears the selection wherever it falls, so the click's position is not
// read.
bool IE_FileView::MouseDown(const oldulmo::VMouseClick& /*inClick*/)
{
	fArea.DeselectAll();
	return true;
}

void IE_FileView::Draw(VGraphicContext& ioContext, const VRect& inParentVisible)
{
	// The lines in the parent's coordinates moved by both origins: the first line at the
	// view's top while nothing is scrolled.
	const double left = std::max<double>(inParentVisible.fLeft, GetLeft());
	const double right = std::min<double>(inParentVisible.fRight, GetRight());
	const double bottom = std::min<double>(inParentVisible.fBottom, GetBottom());
	const double top = std::max<double>(inParentVisible.fTop, GetTop());
	if (right <= left || bottom <= top)
		return;
	const double dx = GetLeft() - GetScrollX();
	const double dy = -GetScrollY();
	ioContext.SaveState();
	ioContext.ClipRect({ left, top, right, bottom });
	ioContext.Translate(dx, dy);
	// The visible part is moved back by the same offsets as the context, so the lines can be
	// compared with it in their own coordinates.
	DrawLines(ioContext, { left - dx, top - dy, right - dx, bottom - dy });
	ioContext.RestoreState();
}

// A whole number of pixels, so callers may cast it to an integer without the scroll extent
// drifting from the lines drawn.
double IE_FileView::GetLineStep() const { return Rounded(fFont.GetLineHeight()) + 1; }

void IE_FileView::DrawLines(VGraphicContext& inContext, const VRect& inVisible)
{
	inContext.EraseRect(inVisible, kPreviewColour);
	const IE_Settings& settings = fArea.GetSettings();
	if (settings.fFormat == kIEFormatODBC && settings.fTableName.IsEmpty()) {
		// A data source's table is chosen first.
		VString prompt;
		// Without a translation the key itself is shown, so the pane does not stay blank.
		if (!LocalizeXliffKeyC("ImpExp_PleaseSelectATable", prompt))
			prompt = VString("ImpExp_PleaseSelectATable");
		const VFont& font = fArea.GetRowFont();
		inContext.SetFont(font);
		inContext.SetTextColor(VColor::FromRGB(0x000000));
		inContext.DrawText(prompt, { (inVisible.fLeft + inVisible.fRight - font.GetTextWidth(prompt)) / 2, (inVisible.fTop + inVisible.fBottom) / 2 });
		return;
	}
	// The record count is read afresh here, so the scroll extent follows it even when no layout
	// came between.
	UpdateExtent();
	const double lineHeight = GetLineStep();
	const sLONG records = std::min<sLONG>(std::abs(fArea.GetController().CountPreviewRecords()), kIEPreviewMaxLines);
	// From the line at the top of the part drawn, as many as it holds and two more.
	const sLONG first = std::max<sLONG>(0, sLONG((inVisible.fTop - GetTop()) / lineHeight));
	// The division drops the fraction, and lines may be cut at both ends: 100 pixels at a step of
	// 13 give 7, yet starting 12 pixels into a line they touch 9.
	const sLONG wanted = std::min<sLONG>(records - first, sLONG(inVisible.GetHeight() / lineHeight) + 2);
	if (wanted <= 0)
		return;
	sLONG blockStart = 0;
	// May load fewer lines than wanted. The cells are indexed from blockStart, which this call
	// sets, hence the subtraction of it below.
	const sLONG loaded = fArea.GetController().LoadPreviewLines(first, wanted, blockStart);
	for (sLONG line = first; line < first + loaded; ++line) {
		const double top = GetTop() + line * lineHeight;
		if (top >= inVisible.fBottom)
			break;
		// The rows are drawn from left to right, and the first one to return false ends the line.
		for (size_t row = 0; row < fArea.CountRows(); ++row)
			if (!fArea.GetItemView(row).DrawPreviewCell(inContext, size_t(line - blockStart), lineHeight, top, inVisible.fLeft, inVisible.fRight))
				break;
	}
}

// --- The area

IE_PlugIn::IE_PlugIn(ImportExportDelegate& inController)
	: fController(inController)
	, fRowFont(VString("Sans"), 9)
	, fSplitter(std::make_unique<IE_ViewSplitter>(this))
{
	fLineHeight = Rounded(fRowFont.GetLineHeight());
	fCharWidth = float(VFont(VString("Courier"), 12).GetTextWidth(VString("m")));
	// CharsOfPixelWidth divides by this width and counts up with it: at zero its loop would not
	// end.
	if (fCharWidth <= 0)
		fCharWidth = 7;
	// The header pane over the preview, both the splitter's.
	fTopView = new IE_TopView(nullptr, *this);
	fTopView->SetDocumentSize(IE_TopView::kScrollWidth, IE_TopView::kScrollHeight, false);
	fSplitter->SetTopView(fTopView, true);
	fFileView = new IE_FileView(nullptr, *this);
	fSplitter->SetScrolledView(fFileView, true);
	SetPaneContent(fSplitter.get());
}

IE_PlugIn::~IE_PlugIn()
{
	// A drag still under way is ended while the rows and panes its dragger refers to exist.
	EndTracking();
	// The rows go before the panes they lie in.
	fRows.clear();
}

IE_ImportPlugIn::IE_ImportPlugIn(ImportExportDelegate& inController)
	: IE_PlugIn(inController)
{
}

IE_ExportPlugIn::IE_ExportPlugIn(ImportExportDelegate& inController)
	: IE_PlugIn(inController)
{
}

// The base class makes its rows through this override, in SyncRows for instance, so code shared by
// import and export gets the right kind of view.
std::unique_ptr<IE_ItemView> IE_ImportPlugIn::NewItemView() { return std::make_unique<IE_ImportItemView>(*this); }

std::unique_ptr<IE_ItemView> IE_ExportPlugIn::NewItemView() { return std::make_unique<IE_ExportItemView>(*this); }

// Fixed-width columns need room for a width box under the name. With a line height of 12 the
// header is 48 pixels, and the box of GetWidthBoxRect spans 22 to 38 in it.
int32_t IE_PlugIn::GetHeaderHeight() const
{
	return IsFixedWidth() ? 2 * fLineHeight + 24 : GetBaseHeaderHeight();
}

// In the rows' coordinates, before scrolling. One digit gets a box of 15 pixels, more digits one
// of 30. inRow must be an existing row.
VRect IE_PlugIn::GetWidthBoxRect(size_t inRow) const
{
	const IE_ItemView& row = *fRows[inRow];
	return Box(row.GetLeft() + 2, fLineHeight + 10, GetRowChars(inRow) <= 9 ? 15 : 30, fLineHeight + 4);
}

// The controller's settings are dereferenced untested, so they must exist whenever the area is
// laid out, drawn or clicked.
IE_Settings& IE_PlugIn::GetSettings() const { return *fController.GetSettings(); }

bool IE_PlugIn::IsFixedWidth() const { return GetSettings().fFormat == kIEFormatFixedText; }

// Null past the end, which callers rely on when they ask for the column after the last one.
IE_Field* IE_PlugIn::GetConverter(size_t inRow) const
{
	IE_FieldList& rows = fController.GetRows();
	return inRow < rows.size() ? rows[inRow].get() : nullptr;
}

// A width of zero or less means that none was set, and the subclass decides what it counts as. A
// row without a converter counts as 10 characters.
int32_t IE_PlugIn::GetRowChars(size_t inRow) const
{
	const IE_Field* converter = GetConverter(inRow);
	if (!converter)
		return 10;
	return converter->GetWidth() > 0 ? converter->GetWidth() : GetDefaultRowChars(*converter);
}

// An import keeps a width of zero as it is: it marks a collapsed or newly appended column, which
// the dragger may open or remove.
int32_t IE_ImportPlugIn::GetDefaultRowChars(const IE_Field& inConverter) const
{
	return inConverter.GetWidth();
}

// An export column without a width of its own takes the default of its value kind.
int32_t IE_ExportPlugIn::GetDefaultRowChars(const IE_Field& inConverter) const
{
	return FxTEXT_IE::GetDefaultWidth(inConverter.GetKind());
}

// The 8 pixels are the row's padding. At 7.2 pixels a character, 11 characters take 79 + 8 = 87,
// the fraction being dropped.
int32_t IE_PlugIn::PixelWidthOfChars(int32_t inChars) const { return int32_t(float(inChars) * fCharWidth) + 8; }

int32_t IE_PlugIn::CharsOfPixelWidth(int32_t inPixels) const
{
	// The inverse of PixelWidthOfChars, whose product is truncated: a row snapped to n
	// characters measures n again.
	int32_t chars = std::max(0, int32_t(float(inPixels - 8) / fCharWidth));
	// Makes up for the truncation. At 7.2 pixels a character, 87 pixels first give 79 / 7.2 = 10,
	// but 11 characters also measure 87, so the count becomes 11.
	while (PixelWidthOfChars(chars + 1) <= inPixels)
		++chars;
	return chars;
}

// Views are matched to converters by position alone: surplus ones are cut off the end and new ones
// added there. Code that inserts or removes a column in the middle must do the same to fRows, or
// selection and widths end up on the wrong columns.
void IE_PlugIn::SyncRows()
{
	const size_t count = fController.GetRows().size();
	if (fRows.size() > count)
		fRows.resize(count);
	while (fRows.size() < count)
		fRows.push_back(NewItemView());
	for (size_t i = 0; i < count; ++i) {
		IE_ItemView& row = *fRows[i];
		row.fPosition = i;
		row.SetTypeIcon(row.GetIconKindOfConverter());
	}
	ShowFixedWidths(IsFixedWidth());
}

// A box's command is the base plus the row's index, which Notify subtracts again. The commands are
// therefore given anew at each sync, after the rows may have moved.
void IE_PlugIn::ShowFixedWidths(bool inShow)
{
	for (size_t i = 0; i < fRows.size(); ++i) {
		if (inShow)
			fRows[i]->AddWidthBox(kIEFirstWidthBoxCommand + int32_t(i));
		else
			fRows[i]->RemoveWidthBox();
	}
	fTopView->ArrangeRows(fRows);
	PlaceRowsFrom(0);
}

// Changes this row alone. The rows after it keep their old places until the caller runs
// PlaceRowsFrom on the next one.
void IE_PlugIn::SetRowWidth(size_t inRow, int32_t inPixels)
{
	if (inRow < fRows.size())
		fRows[inRow]->SetSize(std::max(0, inPixels), GetHeaderHeight() - 2);
}

// The other rows keep their selection. Deselecting sets the current row to the row count, an index
// past the end that stands for none.
void IE_PlugIn::SelectRow(size_t inRow, bool inSelected)
{
	if (inRow >= fRows.size())
		return;
	fRows[inRow]->fSelected = inSelected;
	fController.SetCurrentRow(inSelected ? inRow : fRows.size());
}

// A name makes a text column of that name, an empty name a column of the table's field. It goes
// after the current row, or to the end when there is none.
IE_Field* IE_ExportPlugIn::InsertRow(sWORD inTable, sWORD inField, const VString& inName)
{
	std::unique_ptr<IE_Field> converter = inName.IsEmpty() ? fController.NewFieldRow(inTable, inField) : NewExportItem(IE_Item(0, 0, inName), kIEKindAlpha, inName, 0);
	if (!converter)
		return nullptr;
	// Both lists must agree before the insertion, since one index is used for the two of them.
	SyncRows();
	IE_FieldList& rows = fController.GetRows();
	const size_t current = fController.GetCurrentRow();
	const size_t at = current < rows.size() ? current + 1 : rows.size();
	// Kept for the return value, because converter is empty once it has been moved into the list.
	IE_Field* made = converter.get();
	rows.insert(rows.begin() + std::ptrdiff_t(at), std::move(converter));
	// A view goes in at the same index so that the later views move along with their converters.
	// Left to SyncRows, it would be added at the end.
	fRows.insert(fRows.begin() + std::ptrdiff_t(at), NewItemView());
	SyncRows();
	SelectOnly(at);
	RewindEngine();
	SyncFormatControls();
	return made;
}

// Adds no row: the field is assigned to the current row and the selection moves on, so repeated
// calls fill the columns one after another. Returns null when there is no current row.
IE_Field* IE_ImportPlugIn::InsertRow(sWORD inTable, sWORD inField, const VString& /*inName*/)
{
	SyncRows();
	const size_t current = fController.GetCurrentRow();
	if (current >= fRows.size())
		return nullptr;
	fController.AssignFieldToRow(inTable, inField, current);
	SyncRows();
	if (current + 1 < fRows.size())
		SelectOnly(current + 1);
	else
		DeselectAll();
	// Also set past the last row, where DeselectAll has left the current row alone. An index not
	// below the row count makes the next call return null instead of filling the last column
	// twice.
	fController.SetCurrentRow(current + 1);
	SyncFormatControls();
	return GetConverter(current);
}

// Replaces the converter of an existing row, which takes ownership of the new one. An index past
// the end, or a field for which no converter can be made, changes nothing.
void IE_PlugIn::AddMappingRow(size_t inRow, sWORD inTable, sWORD inField, const VString& inName)
{
	SyncRows();
	if (inRow >= fRows.size())
		return;
	std::unique_ptr<IE_Field> converter = inName.IsEmpty() ? fController.NewFieldRow(inTable, inField) : NewExportItem(IE_Item(0, 0, inName), kIEKindAlpha, inName, 0);
	if (!converter)
		return;
	fRows[inRow]->SetConverter(std::move(converter));
	PlaceRowsFrom(0);
	DeselectAll();
}

// Each row starts where the one before it ends, so widths of 80, 0 and 44 put them at 0, 80 and
// 80. The rows before inFrom must already be in place.
void IE_PlugIn::PlaceRowsFrom(size_t inFrom)
{
	const int32_t height = GetHeaderHeight() - 2;
	for (size_t i = inFrom; i < fRows.size(); ++i)
		fRows[i]->SetBounds(i == 0 ? 0 : fRows[i - 1]->GetRight(), 1, fRows[i]->GetWidth(), height);
	// The scroll extent follows the last row's edge, and the origin is applied again because the
	// rows may have become narrower than before.
	GetFileView().SetScrollWidth(fRows.empty() ? 0 : fRows.back()->GetRight());
	ScrollTo(GetScrollOrigin());
}

// An index past the end just clears the selection and leaves the controller's current row as it
// was.
void IE_PlugIn::SelectOnly(size_t inRow)
{
	DeselectAll();
	if (inRow < fRows.size()) {
		fRows[inRow]->fSelected = true;
		fController.SetCurrentRow(inRow);
	}
}

// The controller's current row is not touched, so a column inserted later still goes after it.
void IE_PlugIn::DeselectAll()
{
	for (const auto& row : fRows)
		row->fSelected = false;
}

// Called after the columns or their widths change, so that the engine reads from the start again.
// Without a preview engine there is nothing to do.
void IE_PlugIn::RewindEngine()
{
	if (IE* engine = fController.GetPreviewEngine())
		(void)engine->Rewind();
}

// Divides a fixed-width column in two that together keep its length, and selects the new
// right-hand part. Returns false, with nothing changed, for a column under 3 characters.
bool IE_ImportPlugIn::SplitCurrentRow()
{
	IE_FieldList& rows = fController.GetRows();
	if (!IsFixedWidth() || rows.empty())
		return false;
	// The current row may be past the end, in which case the last one is split. The test for an
	// empty list above keeps size() - 1 from wrapping round.
	const size_t current = std::min(fController.GetCurrentRow(), rows.size() - 1);
	const sWORD split = rows[current]->GetWidth();
	sWORD kept = 0;
	sWORD given = 0;
	// A width of 25 is split into 10 and 15. One of 7 becomes 4 and 3, the odd character staying
	// on the left.
	if (split >= 11) {
		kept = 10;
		given = sWORD(split - 10);
	} else if (split >= 3) {
		given = sWORD(split / 2);
		kept = sWORD(split - given);
	} else {
		return false;
	}
	rows[current]->SetWidth(kept);
	(void)GetSettings().AddImportItem(kIEKindAlpha, VString(), given);
	// AddImportItem puts the new column last, and the rotation brings it behind the one split: A,
	// B, C, N with A current becomes A, N, B, C.
	std::rotate(rows.begin() + std::ptrdiff_t(current + 1), rows.end() - 1, rows.end());
	fRows.insert(fRows.begin() + std::ptrdiff_t(current + 1), NewItemView());
	SyncRows();
	SelectOnly(current + 1);
	RewindEngine();
	return true;
}

void IE_PlugIn::AppendEmptyRow()
{
	(void)GetSettings().AddImportItem(kIEKindAlpha, VString(), 0);
	SyncRows();
}

// Takes the column out of both lists, which must be in step on entry. The selection is dropped.
void IE_PlugIn::RemoveColumn(size_t inRow)
{
	IE_FieldList& rows = fController.GetRows();
	if (inRow >= rows.size())
		return;
	rows.erase(rows.begin() + std::ptrdiff_t(inRow));
	fRows.erase(fRows.begin() + std::ptrdiff_t(inRow));
	DeselectAll();
	// Keeps the current row inside the shortened list, or at 0 when it has become empty.
	fController.SetCurrentRow(std::min(fController.GetCurrentRow(), rows.empty() ? 0 : rows.size() - 1));
	// The rows before the gap do not move. Even when the last column went and no row has to be
	// placed, this call still shortens the scroll extent.
	PlaceRowsFrom(inRow);
}

// Going from the left, the first edge within reach wins: with an edge at 80, a press from 77 to 83
// takes it.
bool IE_PlugIn::FindEdgeAt(int32_t inX, size_t& outRow) const
{
	for (size_t i = 0; i < fRows.size(); ++i) {
		if (std::abs(inX - fRows[i]->GetRight()) <= kEdgeSlop) {
			// The last of the rows ending there: a zero-width row's edge is its own.
			outRow = i;
			while (outRow + 1 < fRows.size() && fRows[outRow + 1]->GetWidth() == 0)
				++outRow;
			return true;
		}
		if (i > 0 && std::abs(inX - fRows[i]->GetLeft()) <= kEdgeSlop) {
			outRow = i - 1;
			return true;
		}
	}
	return false;
}

// The right edge belongs to the next row, so with rows 0 to 80 and 80 to 124 an x of 80 finds the
// second. A row of zero width is not found at all.
bool IE_PlugIn::FindRowAt(int32_t inX, size_t& outRow) const
{
	for (size_t i = 0; i < fRows.size(); ++i)
		if (inX >= fRows[i]->GetLeft() && inX < fRows[i]->GetRight()) {
			outRow = i;
			return true;
		}
	return false;
}

// inX counts from the start of the rows, with the scroll already added. The order of the tests
// matters: an edge comes before a width box, and a box before the row it lies in.
void IE_PlugIn::MouseDown(int32_t inX, int32_t inY, int32_t inClickCount, bool inExtend, bool inToggle)
{
	SyncRows();
	EndTracking();
	size_t row = 0;
	// A press outside the width box edited gives the row what was typed.
	const oldulmo::VView* box = FindWidthBoxAt(inX, inY, row) ? fRows[row]->GetWidthBox() : nullptr;
	if (GetFocus() && GetFocus() != box)
		SetFocus(nullptr);
	// Tested without regard to inY, so a column can also be dragged by its edge down in the
	// preview.
	if (FindEdgeAt(inX, row)) {
		std::unique_ptr<IE_SplitFrameDragger> dragger = fRows[row]->TrackEdge();
		BeginTracking(std::move(dragger), inX);
		return;
	}
	// Searched again rather than remembered, because giving up the focus above may have changed a
	// width and so moved or removed rows.
	if (FindWidthBoxAt(inX, inY, row)) {
		IE_ItemView& view = *fRows[row];
		SetFocus(view.GetWidthBox());
		return;
	}
	oldulmo::VMouseClick click;
	click.fShift = inExtend;
	click.fControl = inToggle;
	click.fClickCount = inClickCount;
	// Below the header or beside the last row the press belongs to the preview, which clears the
	// selection. The format popups then have to follow.
	if (inY >= GetHeaderHeight() || !FindRowAt(inX, row)) {
		(void)GetFileView().MouseDown(click);
		SyncFormatControls();
		return;
	}
	IE_ItemView& view = *fRows[row];
	const VPoint local = view.ToLocal({ double(inX), double(inY) });
	click.fX = int32_t(local.fX);
	click.fY = int32_t(local.fY);
	(void)view.MouseDown(click);
	if (fController.GetDialog())
		fController.UpdateOKButton();
}

// A command of 0 marks a row without a width box. This is the case outside fixed-width text.
bool IE_PlugIn::FindWidthBoxAt(int32_t inX, int32_t inY, size_t& outRow) const
{
	for (size_t i = 0; i < fRows.size(); ++i) {
		if (fRows[i]->GetWidthBoxCommand() == 0)
			continue;
		const VRect box = GetWidthBoxRect(i);
		if (inX >= box.fLeft && inX < box.fRight && inY >= box.fTop && inY < box.fBottom) {
			outRow = i;
			return true;
		}
	}
	return false;
}

bool IE_PlugIn::IsFocusedBox(const IE_WidthBox& inBox) const { return GetFocus() == &inBox && inBox.IsEditing(); }

VString IE_PlugIn::GetEditedText(const IE_WidthBox& inBox) { return VString(std::u16string_view(inBox.GetShownText())); }

void IE_PlugIn::CancelWidthBoxEdit()
{
	// Cancelled before the focus goes, since losing the focus would otherwise give the row the
	// typed text.
	if (auto* box = dynamic_cast<IE_WidthBox*>(GetFocus()))
		box->Cancel();
	SetFocus(nullptr);
}

// Returns npos when no box is both focused and being edited.
size_t IE_PlugIn::GetEditedWidthBox() const
{
	for (size_t i = 0; i < fRows.size(); ++i)
		if (const IE_WidthBox* box = fRows[i]->GetWidthBox(); box && IsFocusedBox(*box))
			return i;
	return std::string::npos;
}

std::string IE_PlugIn::GetWidthBoxText() const
{
	const size_t row = GetEditedWidthBox();
	if (row == std::string::npos)
		return std::string();
	bool edited = false;
	return GetWidthBoxShown(row, edited).ToUTF8();
}

// The command names the row: the base plus 3 is row 3. Commands outside the rows, or arriving
// outside fixed-width text, are not taken. A width the controller refuses gives a beep and returns
// false.
bool IE_PlugIn::Notify(int32_t inCommand, sLONG inValue)
{
	SyncRows();
	const int32_t row = inCommand - kIEFirstWidthBoxCommand;
	if (!IsFixedWidth() || row < 0 || size_t(row) >= fRows.size())
		return false;
	// A width given while its box is edited ends the edit.
	CancelWidthBoxEdit();
	const bool taken = fController.SetRowWidth(size_t(row), inValue);
	if (taken) {
		if (inValue == 0)
			DeselectAll(); // the rows after the removed one moved
		SyncRows();
		RewindEngine();
	} else {
		VSystem::Beep();
	}
	if (fController.GetDialog()) {
		fController.UpdateOKButton();
		fController.RedrawFieldArea();
	}
	return taken;
}

// Backspace and Delete remove the selected rows. Other keys, and these two when there are no rows,
// return false.
bool IE_PlugIn::PaneKeyDown(uint32_t inKey, uint32_t /*inModifiers*/)
{
	constexpr uint32_t kBackspace = 8;
	constexpr uint32_t kDelete = 127;
	if (inKey != kBackspace && inKey != kDelete)
		return false;
	SyncRows();
	if (fRows.empty())
		return false;
	fController.DeleteSelectedRows();
	if (fController.GetDialog()) {
		fController.UpdateOKButton();
		fController.RedrawFieldArea();
	}
	return true;
}

// The range runs from the first selected row to inRow, in either direction: with row 1 selected,
// row 4 adds 2 to 4. With nothing selected it is inRow alone. Rows selected outside the range stay
// so.
void IE_PlugIn::SelectRowRange(size_t inRow)
{
	if (inRow >= fRows.size())
		return;
	const auto first = std::find_if(fRows.begin(), fRows.end(), [](const auto& inView) { return inView->fSelected; });
	const size_t anchor = first == fRows.end() ? inRow : size_t(first - fRows.begin());
	for (size_t i = std::min(anchor, inRow); i <= std::max(anchor, inRow); ++i)
		fRows[i]->fSelected = true;
	fController.SetCurrentRow(inRow);
}

void IE_PlugIn::ShowFieldMenu(size_t inRow, int32_t inX, int32_t inY)
{
	SyncRows();
	if (inRow < fRows.size())
		fRows[inRow]->ShowFieldMenu({ double(inX), double(inY) });
}

bool IE_PlugIn::ContextClick(int32_t inX, int32_t inY)
{
	SyncRows();
	size_t row = 0;
	if (inY >= GetHeaderHeight() || !FindRowAt(inX, row))
		return false;
	IE_ItemView& view = *fRows[row];
	// The rows lie one pixel below the top of the area, as PlaceRowsFrom puts them, hence inY - 1.
	return view.ContextClick({ double(inX - view.GetLeft()), double(inY - 1) });
}

// Takes off the scroll that the pane's events add: with the pane at 20 and a scroll of 100, an x
// of 130 in the rows comes out at 50.
VPoint IE_PlugIn::AreaToWindow(const VPoint& inPoint) const
{
	const VPoint origin = GetScreenPosition();
	return { origin.fX + inPoint.fX - GetScrollOrigin(), origin.fY + inPoint.fY };
}

VString IE_PlugIn::GetTipAt(int32_t inX, int32_t inY) const
{
	size_t row = 0;
	if (inY >= GetHeaderHeight() || !FindRowAt(inX, row))
		return VString();
	IE_ItemView& view = *fRows[row];
	VString tip;
	if (!view.ShowFullNameTip({ double(inX - view.GetLeft()), double(inY - 1) }, tip))
		return VString();
	return tip;
}

namespace {

// The popups of the display formats and the value kinds each applies to.
struct FormatPopup {
	const char* fName;
	std::initializer_list<sWORD> fKinds;
	bool fByNumber; // dates and times: the element number, no text
};
// The kinds do not repeat between the entries, so a search by kind has one match at most.
const FormatPopup kFormatPopups[] = {
	{ "a_FormAlpha", { kIEKindAlpha, kIEKindText }, false },
	{ "a_FormNum", { kIEKindReal, kIEKindInteger, kIEKindLong, kIEKindLong64 }, false },
	{ "a_FormBool", { kIEKindBoolean }, false },
	{ "a_FormDate", { kIEKindDate }, true },
	{ "a_FormTime", { kIEKindTime }, true },
};

// The lists of the formats offered for texts, numbers and booleans.
constexpr sLONG kTextFormatList = 156;
constexpr sLONG kNumberFormatList = 157;
constexpr sLONG kBooleanFormatList = 450;

bool IsOfPopup(const FormatPopup& inPopup, sWORD inKind) { return std::find(inPopup.fKinds.begin(), inPopup.fKinds.end(), inKind) != inPopup.fKinds.end(); }

} // namespace

// Each popup looks at the selected rows of its own kinds only, so a mixed selection can enable
// several. The popup is enabled when there is such a row, and shows a format when those rows share
// one.
void IE_PlugIn::SyncFormatControls()
{
	VQzDialog* dialog = fController.GetDialog();
	if (!dialog)
		return;
	DialQzRec* record = dialog->GetDialogRecord();
	const bool import = GetSettings().IsImport();
	const bool xml = GetSettings().fFormat == kIEFormatXML;
	for (const FormatPopup& popup : kFormatPopups) {
		if (import && std::strcmp(popup.fName, "a_FormBool") != 0)
			continue; // an import formats its booleans only
		bool present = false;
		bool same = true;
		const IE_Field* shown = nullptr;
		for (size_t i = 0; i < fRows.size(); ++i) {
			const IE_Field* converter = fRows[i]->fSelected ? GetConverter(i) : nullptr;
			if (!converter || !IsOfPopup(popup, converter->GetKind()))
				continue;
			// Compared with the first matching row, on text and number alike, as a row uses just
			// one of the two.
			if (shown && (converter->GetFormat() != shown->GetFormat() || converter->GetFormatNumber() != shown->GetFormatNumber()))
				same = false;
			shown = shown ? shown : converter;
			present = true;
		}
		// XML offers the date and time popups but none of the formats given as text.
		if (!popup.fByNumber && xml)
			present = false;
		dialog->SetObjectsEnabled(popup.fName, false, present);
		// The element of the shared format; none when the rows differ or it is not offered.
		sLONG element = 0;
		if (present && same && popup.fByNumber) {
			element = shown->GetFormatNumber();
		} else if (present && same) {
			// Elements count from 1, and 0 means not found, so the loop also ends at the first
			// match. A format that is not in the popup leaves it without a current element.
			for (sLONG i = 1; i <= CountDialogArrayElements(record, popup.fName) && element == 0; ++i) {
				VString text;
				GetDialogArrayElementString(record, popup.fName, i, text);
				if (text == shown->GetFormat())
					element = i;
			}
		}
		SetDialogArrayCurrentElement(record, popup.fName, element);
	}
	dialog->MarkVariablesChanged();
}

namespace {

// The strings of the list from inFirst on, to its first empty one.
void AppendListStrings(DialQzRec* ioRecord, const char* inArray, sLONG inList, sLONG inFirst)
{
	VString text;
	for (sLONG i = 1; GetListStringOrId(inList, i, text) && !text.IsEmpty(); ++i)
		SetDialogArrayString(ioRecord, inArray, inFirst + i - 1, text);
}

} // namespace

void FillArrayFromList(VQzDialog& ioDialog, const char* inArray, sLONG inList)
{
	DialQzRec* record = ioDialog.GetDialogRecord();
	MakeDialogTextArray(record, inArray);
	AppendListStrings(record, inArray, inList, 1);
}

// Named formats come first, sorted and marked with a bar, then the list's strings. Names B and A
// with a list of x and y give |A, |B, x, y. The names are passed by value because they are sorted
// here.
void FillFormatArray(VQzDialog& ioDialog, const char* inArray, sLONG inList, std::vector<VString> inNamedFormats)
{
	DialQzRec* record = ioDialog.GetDialogRecord();
	MakeDialogTextArray(record, inArray);
	std::sort(inNamedFormats.begin(), inNamedFormats.end(), [](const VString& inA, const VString& inB) { return inA.CompareToString(inB) == CR_SMALLER; });
	sLONG element = 0;
	for (const VString& name : inNamedFormats)
		SetDialogArrayString(record, inArray, ++element, VString("|") + name);
	AppendListStrings(record, inArray, inList, element + 1);
}

void FillFormatPopups(VQzDialog& ioDialog, const std::vector<VString>& inNamedFormats)
{
	FillFormatArray(ioDialog, "a_FormAlpha", kTextFormatList, inNamedFormats);
	FillFormatArray(ioDialog, "a_FormNum", kNumberFormatList, inNamedFormats);
	FillArrayFromList(ioDialog, "a_FormBool", kBooleanFormatList);
}

// Null for a kind that no popup serves. Callers must test for that before passing the name on to
// ApplyFormatToSelectedRows, which compares it as a string.
const char* GetFormatPopupOfKind(sWORD inKind)
{
	const auto popup = std::find_if(std::begin(kFormatPopups), std::end(kFormatPopups), [&](const FormatPopup& inPopup) { return IsOfPopup(inPopup, inKind); });
	return popup == std::end(kFormatPopups) ? nullptr : popup->fName;
}

bool IsFormatPopup(const VString& inName)
{
	return std::any_of(std::begin(kFormatPopups), std::end(kFormatPopups), [&](const FormatPopup& inPopup) { return inName == VString(inPopup.fName); });
}

// The reverse of SyncFormatControls: the popup's current element goes to the selected rows of its
// kinds, and selected rows of other kinds keep their format.
void IE_PlugIn::ApplyFormatToSelectedRows(const char* inPopup)
{
	VQzDialog* dialog = fController.GetDialog();
	const auto popup = std::find_if(std::begin(kFormatPopups), std::end(kFormatPopups), [&](const FormatPopup& inEntry) { return std::strcmp(inEntry.fName, inPopup) == 0; });
	if (!dialog || popup == std::end(kFormatPopups) || (GetSettings().IsImport() && std::strcmp(inPopup, "a_FormBool") != 0))
		return;
	DialQzRec* record = dialog->GetDialogRecord();
	const sLONG element = GetDialogArrayCurrentElement(record, inPopup);
	VString text;
	if (!popup->fByNumber)
		GetDialogArrayElementString(record, inPopup, element, text);
	for (size_t i = 0; i < fRows.size(); ++i) {
		IE_Field* converter = fRows[i]->fSelected ? GetConverter(i) : nullptr;
		if (!converter || !IsOfPopup(*popup, converter->GetKind()))
			continue;
		// The half not used is cleared, text for dates and times and number for the others, so
		// that SyncFormatControls finds rows given the same element equal.
		if (popup->fByNumber)
			converter->SetFormat(VString(), sWORD(element));
		else
			converter->SetFormat(text, 0);
	}
}

std::unique_ptr<IE_SplitFrameDragger> IE_ImportPlugIn::NewFixedWidthDragger(size_t& ioRow)
{
	// The last column's right edge: dragged, it leaves the rest of the record to a new one.
	if (ioRow + 1 == fRows.size()) {
		AppendEmptyRow();
		// Points back at the column dragged: with 3 rows and the last one, 2, taken, the appended
		// row makes 4 and the index is 2 again. The new column has zero width, so what the drag
		// takes off goes to it.
		ioRow = fRows.size() - 2;
	}
	return std::make_unique<IE_ImportFxFrameDragger>(*this, ioRow);
}

// An export column is resized by itself: the columns after it shift and keep their widths.
std::unique_ptr<IE_SplitFrameDragger> IE_ExportPlugIn::NewFixedWidthDragger(size_t& ioRow)
{
	return std::make_unique<IE_ExportFxFrameDragger>(*this, ioRow);
}

VString IE_PlugIn::GetWidthBoxShown(size_t inRow, bool& outEdited) const
{
	const IE_WidthBox* box = inRow < fRows.size() ? fRows[inRow]->GetWidthBox() : nullptr;
	outEdited = box && IsFocusedBox(*box);
	if (outEdited)
		return GetEditedText(*box);
	VString chars;
	chars.AppendLong(GetRowChars(inRow));
	return chars;
}

// --- Scrolling: the header pane and the preview scroll together sideways, over the rows'
// extent, with a bar along the area's bottom while the rows are wider than the area; the
// preview's lines scroll up and down under the rows, with a bar along its right side while
// they are taller than it.

void IE_PlugIn::SetVisibleWidth(int32_t inWidth) { LayoutPane(std::max(0, inWidth), GetHeight()); }

void IE_PlugIn::LayoutPane(int32_t inWidth, int32_t inHeight)
{
	constexpr int32_t bar = oldulmo::VScrollBar::kThickness;
	// The extent must be current before it is compared with the room for the bars.
	fFileView->UpdateExtent();
	const int32_t header = GetHeaderHeight();
	const int32_t rows = fFileView->GetScrollWidth();
	const int32_t lines = fFileView->GetDocumentHeight();
	// Each bar takes room from the other's direction.
	bool vertical = inHeight > 0 && lines > inHeight - header;
	bool horizontal = inWidth > 0 && rows > inWidth - (vertical ? bar : 0);
	if (horizontal && !vertical) {
		vertical = inHeight > 0 && lines > inHeight - header - bar;
		horizontal = rows > inWidth - (vertical ? bar : 0);
	}
	const int32_t width = std::max(0, inWidth - (vertical ? bar : 0));
	const int32_t height = std::max(0, inHeight - (horizontal ? bar : 0));
	// Named by its class because this class's own SetVisibleWidth calls LayoutPane and would
	// recurse without end.
	oldulmo::VPlugIn::SetVisibleWidth(width);
	LayoutContent(width, height);
	fSplitter->Layout(header);
	const double step = fFileView->GetLineStep();
	// Read after the splitter's layout, which gives the preview its height. A bar that is not
	// needed gets an empty rectangle and a range of zero below.
	const int32_t shown = fFileView->GetHeight();
	fHorizontalBar.SetRect(horizontal ? Box(0, height, width, bar) : VRect());
	fHorizontalBar.SetRange(horizontal ? rows : 0, width, GetScrollOrigin());
	fHorizontalBar.SetSteps(16, width - 20);
	fVerticalBar.SetRect(vertical ? Box(width, header, bar, std::max(0, height - header)) : VRect());
	fVerticalBar.SetRange(vertical ? lines : 0, shown, GetVerticalOrigin());
	// A page keeps the last whole line in sight.
	fVerticalBar.SetSteps(int32_t(step), std::max<int32_t>(int32_t(step), shown - int32_t(step)));
}

// Returns whether the press belongs to the bars, so that it does not reach the rows beneath.
bool IE_PlugIn::ScrollBarMouseDown(const VPoint& inPoint)
{
	for (oldulmo::VScrollBar* scrollBar : { &fHorizontalBar, &fVerticalBar }) {
		oldulmo::VScrollBar::EPart part = oldulmo::VScrollBar::kPartNone;
		(void)scrollBar->Press(inPoint, part);
		if (part != oldulmo::VScrollBar::kPartNone) {
			ApplyScrollBars();
			return true;
		}
	}
	// The square where the bars meet takes the press.
	return HasScrollBar() && HasVerticalScrollBar() && inPoint.fX >= fVerticalBar.GetRect().fLeft && inPoint.fY >= fHorizontalBar.GetRect().fTop;
}

// The bars hold the new position after a press or a drag, and the views are moved to match them.
void IE_PlugIn::ApplyScrollBars()
{
	ScrollTo(fHorizontalBar.GetOrigin());
	ScrollVerticallyTo(fVerticalBar.GetOrigin());
}

void IE_PlugIn::Draw(VGraphicContext& inContext, const VRect& inArea)
{
	// A drag's rows keep their unsnapped widths until it ends.
	if (!fSplitter->IsTracking())
		SyncRows();
	SetBounds(0, 0, int32_t(inArea.GetWidth()), int32_t(inArea.GetHeight()));
	LayoutPane(int32_t(inArea.GetWidth()), int32_t(inArea.GetHeight()));
	const double width = fSplitter->GetWidth();
	const double height = fSplitter->GetHeight();
	inContext.SaveState();
	// The clip is set before the translation and so uses the area's own origin, while the splitter
	// is drawn after it, from 0, 0.
	inContext.ClipRect(Box(inArea.fLeft, inArea.fTop, width, height));
	inContext.Translate(inArea.fLeft, inArea.fTop);
	fSplitter->Draw(inContext, Box(0, 0, width, height));
	inContext.RestoreState();
	if (!HasScrollBar() && !HasVerticalScrollBar())
		return;
	inContext.SaveState();
	inContext.Translate(inArea.fLeft, inArea.fTop);
	// Beside the header, above the vertical bar, and where the bars meet: the area's ground.
	if (HasVerticalScrollBar()) {
		inContext.EraseRect(Box(width, 0, inArea.GetWidth() - width, GetHeaderHeight()), kPaneGroundColour);
		if (HasScrollBar())
			inContext.EraseRect(Box(width, height, inArea.GetWidth() - width, inArea.GetHeight() - height), kPaneGroundColour);
	}
	fHorizontalBar.Draw(inContext);
	fVerticalBar.Draw(inContext);
	inContext.RestoreState();
}

// A bar still held from an earlier press is let go first. The bars then have the first claim on
// the press.
void IE_PlugIn::PaneMouseDown(const oldulmo::VMouseClick& inClick)
{
	fHorizontalBar.Release();
	fVerticalBar.Release();
	if (ScrollBarMouseDown({ double(inClick.fX), double(inClick.fY) }))
		return;
	// Beside the header, over the vertical bar's column, nothing lies.
	if (!IsInContent({ double(inClick.fX), double(inClick.fY) }))
		return;
	// From here on x counts over the whole extent of the rows: a press at 30 with a scroll of 100
	// is at 130. The y is not shifted, since the header does not scroll vertically.
	MouseDown(inClick.fX + GetScrollOrigin(), inClick.fY, inClick.fClickCount, inClick.fShift, inClick.fControl);
}

void IE_PlugIn::PaneMouseDrag(const VPoint& inPoint)
{
	if (fHorizontalBar.IsDragging() || fVerticalBar.IsDragging()) {
		(void)fHorizontalBar.DragTo(inPoint);
		(void)fVerticalBar.DragTo(inPoint);
		ApplyScrollBars();
	}
}

void IE_PlugIn::PaneMouseUp()
{
	fHorizontalBar.Release();
	fVerticalBar.Release();
}

bool IE_PlugIn::PaneMouseWheel(const VPoint& inPoint, double inDeltaX, double inDeltaY)
{
	// Over the bars and beside the header, where no view lies, the preview scrolls.
	return oldulmo::VPlugIn::PaneMouseWheel(inPoint, inDeltaX, inDeltaY) || fSplitter->MouseWheel(inDeltaX, inDeltaY);
}

bool IE_PlugIn::IsInContent(const VPoint& inPoint) const { return inPoint.fX >= 0 && inPoint.fY >= 0 && inPoint.fX < fSplitter->GetWidth() && inPoint.fY < fSplitter->GetHeight(); }

// The rectangle is in pane coordinates and cut to what is in sight: a row from 80 to 160 with a
// scroll of 100 gives 0 to 60.
bool IE_PlugIn::PaneTipAt(const VPoint& inPoint, VString& outText, VRect& outRect)
{
	if (!IsInContent(inPoint))
		return false;
	const int32_t x = int32_t(inPoint.fX) + GetScrollOrigin();
	size_t row = 0;
	outText = GetTipAt(x, int32_t(inPoint.fY));
	if (outText.IsEmpty() || !FindRowAt(x, row))
		return false;
	const IE_ItemView& view = *fRows[row];
	const int32_t left = -GetScrollOrigin();
	outRect = { double(std::max<int32_t>(0, left + view.GetLeft())), 0, double(std::min<int32_t>(GetWidth(), left + view.GetRight())), double(GetHeaderHeight()) };
	return true;
}

bool IE_PlugIn::PaneContextClick(const VPoint& inPoint) { return IsInContent(inPoint) && ContextClick(int32_t(inPoint.fX) + GetScrollOrigin(), int32_t(inPoint.fY)); }

void IE_PlugIn::PaneMouseHover(const VPoint& inPoint)
{
	if (IsInContent(inPoint)) {
		HoverViews(int32_t(inPoint.fX) + GetScrollOrigin(), int32_t(inPoint.fY));
		return;
	}
	// Over the bars: the arrow, and no row's tip.
	PaneMouseLeft();
	oldulmo::VCursor::VSetCursor(kIEArrowCursor);
}

void IE_PlugIn::PaneMouseLeft()
{
	for (const auto& row : fRows)
		row->MouseLeft();
}

// A cursor asked for earlier is taken and dropped first, so the one returned comes from this
// hover.
int32_t IE_PlugIn::MouseHover(int32_t inX, int32_t inY)
{
	(void)oldulmo::VCursor::TakeAskedCursor();
	HoverViews(inX, inY);
	return oldulmo::VCursor::TakeAskedCursor();
}

// The rows not under the pointer are told that it left before the one under it sets the cursor.
void IE_PlugIn::HoverViews(int32_t inX, int32_t inY)
{
	SyncRows();
	size_t row = 0;
	const bool over = inY < GetHeaderHeight() && FindRowAt(inX, row);
	for (size_t i = 0; i < fRows.size(); ++i)
		if (!over || i != row)
			fRows[i]->MouseLeft();
	if (over) {
		IE_ItemView& view = *fRows[row];
		view.SetCursorForShape(view.ToLocal({ double(inX), double(inY) }));
		return;
	}
	// Under the rows, a column's edge drags as the row's does.
	oldulmo::VCursor::VSetCursor(FindEdgeAt(inX, row) ? kIEResizeCursor : kIEArrowCursor);
}

// --- The draggers

IE_SplitFrameDragger::IE_SplitFrameDragger(IE_PlugIn& inArea, size_t inRow)
	: oldulmo::VDragger(inArea.GetFileView())
	, fArea(inArea)
	, fRow(inRow)
{
}

// Adds the movement to what is pending and returns the part that can be applied now. With a
// minimum of 20, a row of 50 moved by -40 shrinks by 30 and leaves -10 pending. A later +15 widens
// it by 5, so the edge meets the pointer again. A row already under the minimum is not forced
// wider.
int32_t IE_SplitFrameDragger::TakeAmountOverMinimum(int32_t inMovement)
{
	fPending += inMovement;
	const int32_t width = fArea.GetItemView(fRow).GetWidth();
	int32_t amount = fPending;
	if (width + fPending < kIEMinRowWidth + 1)
		amount = width < kIEMinRowWidth ? 0 : kIEMinRowWidth - width;
	fPending -= amount;
	return amount;
}

// Changes the width in pixels alone, leaving the converter as it is.
void IE_SplitFrameDragger::Track(int32_t inMovement)
{
	const int32_t amount = TakeAmountOverMinimum(inMovement);
	if (amount == 0)
		return;
	fArea.SetRowWidth(fRow, fArea.GetItemView(fRow).GetWidth() + amount);
	fArea.PlaceRowsFrom(fRow + 1);
}

// Refused while movement is pending, as the edge is then not under the pointer, and when the step
// would take the row to the minimum or below.
int32_t IE_SplitFrameDragger::AutoScroll(int32_t inAmount)
{
	if (fPending != 0 || inAmount == 0 || fArea.GetItemView(fRow).GetWidth() + inAmount < kIEMinRowWidth + 1)
		return 0;
	const int32_t before = fArea.GetScrollOrigin();
	if (oldulmo::VView* splitter = GetFrame().GetParent())
		(void)splitter->Notify(&GetFrame(), oldulmo::kNotifyScrollHorizontally, inAmount);
	// Tracks the distance really scrolled, which may be less than asked. The origin is read once
	// more for the result because placing the rows applies it again.
	if (const int32_t change = fArea.GetScrollOrigin() - before; change != 0)
		Track(change);
	return fArea.GetScrollOrigin() - before;
}

void IE_ExportFxFrameDragger::Track(int32_t inMovement)
{
	const int32_t amount = TakeAmountOverMinimum(inMovement);
	if (amount == 0)
		return;
	const int32_t pixels = fArea.GetItemView(fRow).GetWidth() + amount;
	const int32_t chars = std::max(1, fArea.CharsOfPixelWidth(pixels));
	fArea.SetRowWidth(fRow, pixels);
	IE_Field* converter = fArea.GetConverter(fRow);
	const int32_t old = fArea.GetRowChars(fRow);
	// Snaps the row when its character count changes. At 7.2 pixels a character, a row of 80 moved
	// by 10 is 90 wide and holds 11 characters, which measure 87, so 3 pixels stay pending for the
	// next movement.
	if (converter && chars != old) {
		converter->SetWidth(sWORD(chars));
		const int32_t snapped = fArea.PixelWidthOfChars(chars);
		fPending += pixels - snapped;
		fArea.SetRowWidth(fRow, snapped);
	}
	fArea.PlaceRowsFrom(fRow + 1);
	// The engine is rewound only for a new character count, not for each pixel.
	if (converter && chars != old)
		fArea.RewindEngine();
}

// The pixels left between two character counts are dropped, so the row ends at the exact width of
// its characters.
void IE_ExportFxFrameDragger::End()
{
	fArea.SetRowWidth(fRow, fArea.PixelWidthOfChars(fArea.GetRowChars(fRow)));
	fArea.PlaceRowsFrom(fRow + 1);
	fArea.RewindEngine();
}

// Moves the border between two columns, so that what one gains the other loses. Either can
// collapse to zero during the drag and open again, as the converters are not removed until End.
void IE_ImportFxFrameDragger::Track(int32_t inMovement)
{
	fPending += inMovement;
	const int32_t minimum = int32_t(fArea.GetCharWidth()) + 8;
	const auto& rows = fArea.GetItemViews();
	const int32_t width = rows[fRow]->GetWidth();
	const bool hasNext = fRow + 1 < rows.size();
	int32_t amount = 0;
	if (width + fPending > minimum) {
		// The next row collapses when the edge, moving right, reaches its last character.
		if (hasNext && fPending > 0 && rows[fRow + 1]->GetWidth() - fPending <= minimum)
			amount = std::max(0, rows[fRow + 1]->GetWidth());
		else
			amount = fPending;
	} else {
		// At one character or less the column closes entirely. With a minimum of 15, a row of 80
		// moved by -66 gives up all 80 and keeps +14 pending, so 2 pixels back to the right open
		// it again.
		amount = -width;
	}
	fPending -= amount;
	if (amount == 0)
		return;
	const int32_t pixels = width + amount;
	IE_Field* converter = fArea.GetConverter(fRow);
	const int32_t old = fArea.GetRowChars(fRow);
	// The row's pixels hold its padding and the next row's: never more characters than the
	// two columns had, so the record keeps its length.
	const IE_Field* nextConverter = hasNext ? fArea.GetConverter(fRow + 1) : nullptr;
	int32_t chars = fArea.CharsOfPixelWidth(pixels);
	// With 10 characters here and 5 in the next column, the most this one can take is 15. Beside a
	// newly appended column of zero width it can therefore shrink but not grow.
	if (nextConverter)
		chars = std::min(chars, old + nextConverter->GetWidth());
	fArea.SetRowWidth(fRow, pixels);
	if (converter && chars != old) {
		const int32_t delta = chars - old;
		converter->SetWidth(sWORD(chars));
		// Set to 0 directly, since PixelWidthOfChars(0) would still leave the 8 pixels of padding.
		if (chars < 1) {
			fArea.SetRowWidth(fRow, 0);
		} else {
			const int32_t snapped = fArea.PixelWidthOfChars(chars);
			fPending += pixels - snapped;
			fArea.SetRowWidth(fRow, snapped);
		}
		if (IE_Field* next = hasNext ? fArea.GetConverter(fRow + 1) : nullptr) {
			// The next column gives up what this one gained: from 10 and 5, growing to 12 leaves
			// it 3, and the sum stays 15.
			const int32_t left = std::max(0, next->GetWidth() - delta);
			next->SetWidth(sWORD(left));
			fArea.SetRowWidth(fRow + 1, left > 0 ? fArea.PixelWidthOfChars(left) : 0);
		}
	}
	fArea.PlaceRowsFrom(fRow + 1);
	fArea.RewindEngine();
}

// Removes a column that the drag left at zero width, including one appended for dragging the last
// edge that was not used. If the dragged column itself collapsed, it goes and its neighbour moves
// up into its place.
void IE_ImportFxFrameDragger::End()
{
	const IE_Field* converter = fArea.GetConverter(fRow);
	if (converter && converter->GetWidth() > 0) {
		fArea.SetRowWidth(fRow, fArea.PixelWidthOfChars(converter->GetWidth()));
		const IE_Field* next = fArea.GetConverter(fRow + 1);
		if (next && next->GetWidth() == 0)
			fArea.RemoveColumn(fRow + 1);
		else
			fArea.PlaceRowsFrom(fRow + 1);
	} else if (converter) {
		fArea.RemoveColumn(fRow);
	}
	fArea.RewindEngine();
}
