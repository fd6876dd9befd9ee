// The field rows of the field area, by kind, and the panes they lie in.

#include "importexport/editor/FieldArea.h"

#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "importexport/editor/FieldMenu.h"
#include "importexport/editor/ImportExportDelegate.h"
#include "importexport/editor/ValueTypeIcons.h"
#include "importexport/engine/CODBC_IE.h"
#include "importexport/engine/IE_Item.h"
#include "importexport/engine/IE_Settings.h"
#include "platform/paint/VColor.h"
#include "platform/base/VSystem.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VWindow.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace ulmo;

namespace {

// A press held this many ticks (a third of a second) on a row opens its field menu.
constexpr uLONG kIELongPressTicks = 20;

// The input while a press is waited on: kept, and handed on once the wait ends; the release
// ends it.
class LongPressSink final : public VModalEventSink {
public:
	using VModalEventSink::VModalEventSink;
	// Hands the kept events to the previous sink in the order they came. This happens when the
	// sink is destroyed, which is after the modal loop has ended; without a previous sink they are
	// dropped.
	~LongPressSink()
	{
		if (IPaneEventSink* previous = GetPrevious())
			for (const VPaneEvent& event : fKept)
				previous->PostPaneEvent(event);
	}
	// Cleared by the release event here, and by the callbacks IsLongPress gives to the loop.
	bool fRunning = true;

private:
	void HandleModalEvent(const VPaneEvent& inEvent) override
	{
		// Kept before its type is looked at, so the release that ends the wait is handed on as
		// well.
		fKept.push_back(inEvent);
		if (inEvent.fType == kMouseUpEvent)
			fRunning = false;
	}
	std::vector<VPaneEvent> fKept;
};

// Whether the button, down at the press, stays down for the long press's ticks.
bool IsLongPress()
{
	// Waits in a modal loop until the button comes up or the time is reached. A button that is
	// already up returns at once, without a loop.
	VWindowMgr& server = VWindowMgr::Get();
	if (!oldulmo::IsMouseButtonDown())
		return false;
	const uLONG start = VSystem::GetTickCount();
	bool held = false;
	{
		// The braces around the sink end its life before the return, so the input kept during the
		// wait is posted back before the caller opens a menu.
		LongPressSink sink(server.GetEventSink());
		sink.RunModalLoop(
			server, sink.fRunning,
			[&] {
				// The button is tested before the time, so a release noticed on the pass that
				// reaches the limit still counts as a short press.
				if (!oldulmo::IsMouseButtonDown())
					sink.fRunning = false;
				else if (VSystem::GetTickCount() - start >= kIELongPressTicks)
					held = true, sink.fRunning = false;
				return false;
			},
			[&] { sink.fRunning = false; }, 20);
	}
	return held;
}

// A cell's text is cut to this many characters before it is drawn.
constexpr VIndex kMaxCellText = 2048;

constexpr VColor kRowColour = VColor::FromRGB(0xE8E8E8);
constexpr VColor kSelectedRowColour = VColor::FromRGB(0xB5D0F0);
constexpr VColor kRowFrameColour = VColor::FromRGB(0xA0A0A0);
constexpr VColor kBoxColour = VColor::FromRGB(0xFFFFFF);
constexpr VColor kCellLineColour = VColor::FromRGB(0xC8C8C8);
constexpr VColor kLastEdgeColour = VColor::FromRGB(0x000000);
constexpr VColor kTextColour = VColor::FromRGB(0x000000);

// The SQL types of the character columns, whose size the tips show.
constexpr sLONG kSQLChar = 1;
constexpr sLONG kSQLVarChar = 12;

// Turns a position and size into the four edges VRect holds: left 20 and width 60 give a right
// edge of 80.
VRect Box(double inLeft, double inTop, double inWidth, double inHeight) { return { inLeft, inTop, inLeft + inWidth, inTop + inHeight }; }

// A line of text at the top left of its box, clipped to it.
void DrawBoxText(VGraphicContext& inContext, const VFont& inFont, const VString& inText, const VRect& inBox)
{
	// Saved and restored around the drawing, so the clip, font and text colour do not carry over
	// to whatever is drawn next.
	inContext.SaveState();
	inContext.ClipRect(inBox);
	inContext.SetFont(inFont);
	inContext.SetTextColor(kTextColour);
	// The y given to DrawText is the baseline, so the ascent is added to put the top of the text
	// at the top of the box.
	inContext.DrawText(inText, { inBox.fLeft, inBox.fTop + inFont.GetAscent() });
	inContext.RestoreState();
}

// The title of an ODBC column fed by nothing.
VString UnfedColumnTitle()
{
	// The same list entry MakeFieldMenu uses as the title of its "NoExport" item, so row and menu
	// read alike.
	VString text;
	(void)GetListStringOrId(1095, 58, text);
	return text;
}

const VWindow* DialogWindow(const ImportExportDelegate& inController)
{
	// Null when the controller has no dialog, so callers pass on a null window in that case.
	const VQzDialog* dialog = inController.GetDialog();
	return dialog ? dialog->GetWindow() : nullptr;
}

} // namespace

// --- The rows

IE_ItemView::IE_ItemView(IE_PlugIn& inArea)
	: oldulmo::VView(&inArea.GetTopView())
	, fArea(inArea)
{
	// The width of 100 is only a start; AddWidthBox sets it from the row's characters. The height
	// leaves room within the header, as in Draw.
	SetBounds(0, 1, 100, inArea.GetHeaderHeight() - 2);
}

IE_ItemView::~IE_ItemView() = default;

// Looked up by position at each call and not kept, because SetConverter replaces the object in the
// list. The result can be null, so callers test it.
IE_Field* IE_ItemView::GetConverter() const { return fArea.GetConverter(fPosition); }

// 0 means that the row has no width box.
int32_t IE_ItemView::GetWidthBoxCommand() const { return fBox ? fBox->GetCommand().GetNumber() : 0; }

void IE_ItemView::AddWidthBox(int32_t inCommand)
{
	// The row's pixel width follows its width in characters. With none it becomes 0, and Draw then
	// skips the row.
	const int32_t chars = fArea.GetRowChars(fPosition);
	SetSize(chars > 0 ? fArea.PixelWidthOfChars(chars) : 0, GetHeight());
	if (!fBox)
		fBox = std::make_unique<IE_WidthBox>(*this, inCommand);
	// A box that exists already is kept and only gets the new command number and value, so calling
	// this again after a change is enough to refresh it.
	fBox->GetCommand().SetNumber(inCommand);
	VString shown;
	shown.AppendLong(chars);
	fBox->GetCommand().SetValue(std::u16string(shown.View()));
	// Placed last, since the box's own width depends on the number of characters in the row.
	fBox->Place();
}

void IE_ItemView::RemoveWidthBox() { fBox.reset(); }

bool IE_ItemView::Notify(oldulmo::VFrame* inSender, int32_t inCommand, int32_t inValue)
{
	// The width is the value of the box's command, read as a whole number.
	const oldulmo::VCommand* command = fBox && inSender == fBox.get() ? oldulmo::GetCommandOfView(*this, inCommand) : nullptr;
	// Anything not sent by this row's own box, or whose command is not found, goes to the base
	// class unchanged.
	if (!command)
		return oldulmo::VView::Notify(inSender, inCommand, inValue);
	// The area may remove the row with its box: nothing of them is used after.
	IE_PlugIn& area = fArea;
	return area.Notify(inCommand, command->GetLong());
}

IE_WidthBox::IE_WidthBox(IE_ItemView& inRow, int32_t inCommand)
	: oldulmo::VEditBox(&inRow, inCommand, 5) // five digits hold every width a column may have
	, fRow(inRow)
{
}

void IE_WidthBox::Place()
{
	const IE_PlugIn& area = fRow.GetArea();
	const int32_t lineHeight = area.GetLineHeight();
	// The box lies under the name line. With a line height of 12 its top is 21 and its height 16.
	// A width of one digit gets 15 pixels, from 10 characters on it gets 30.
	SetBounds(2, lineHeight + 9, area.GetRowChars(fRow.GetPosition()) <= 9 ? 15 : 30, lineHeight + 4);
}

void IE_WidthBox::Draw(VGraphicContext& ioContext, const VRect& /*inVisible*/)
{
	const IE_PlugIn& area = fRow.GetArea();
	// Placed again at each drawing, because the row may have passed from 9 to 10 characters, or
	// the line height may have changed, since the last one.
	Place();
	const VRect box = Box(GetLeft(), GetTop(), GetWidth(), GetHeight());
	ioContext.EraseRect(box, kBoxColour);
	ioContext.SetLineColor(kRowFrameColour);
	ioContext.FrameRect(box);
	bool edited = false;
	const VString chars = area.GetWidthBoxShown(fRow.GetPosition(), edited);
	// Only a box being edited has a caret. It stops 2 pixels before the right edge, so text wider
	// than the box does not push it out.
	if (edited) {
		// The caret after the text typed.
		const double caret = std::min(box.fRight - 2, box.fLeft + 2 + area.GetRowFont().GetTextWidth(chars) + 1);
		ioContext.SetLineColor(kTextColour);
		ioContext.DrawLine({ caret, box.fTop + 2 }, { caret, box.fBottom - 2 });
	}
	DrawBoxText(ioContext, area.GetRowFont(), chars, { box.fLeft + 2, box.fTop + 2, box.fRight - 2, box.fBottom });
}

std::unique_ptr<IE_SplitFrameDragger> IE_ItemView::TrackEdge()
{
	// A copy, so that fPosition stays as it is whatever is done with the argument. The area makes
	// its own dragger for fixed-width rows; other rows get the plain one.
	size_t row = fPosition;
	return fArea.IsFixedWidth() ? fArea.NewFixedWidthDragger(row) : std::make_unique<IE_SplitFrameDragger>(fArea, row);
}

// The point is in the row's own coordinates, with x counted from its left edge. The ODBC export
// rows refine the result with a part of their own.
int32_t IE_ItemView::HitTestPart(const VPoint& inPoint) const { return HitTestRowPart(GetWidth(), fArea.GetLineHeight(), inPoint); }

// Every path returns true, so a press on a row is taken as handled even when it changes nothing.
bool IE_ItemView::MouseDown(const oldulmo::VMouseClick& inClick)
{
	const bool inToggle = inClick.fControl;
	const bool inExtend = inClick.fShift;
	const VPoint inPoint { double(inClick.fX), double(inClick.fY) };
	// With a key held, Control toggles the row and Shift extends to it; another key held
	// leaves the selection as it is.
	if (inToggle || inExtend || oldulmo::IsAnyKeyDown()) {
		// Control is tested first and wins when Shift is held as well.
		if (inToggle)
			fArea.SelectRow(fPosition, !fSelected);
		else if (inExtend)
			fArea.SelectRowRange(fPosition);
		fArea.SyncFormatControls();
		return true;
	}
	// The row is selected before any waiting, as IsLongPress can hold up this method for the whole
	// press time. A press on the menu button skips that wait, since the part is tested first.
	fArea.SelectOnly(fPosition);
	fArea.SyncFormatControls();
	// The menu button, or a press held on the row, opens the field menu.
	if (HitTestPart(inPoint) == kIERowMenuButton || IsLongPress())
		ShowFieldMenu({ GetLeft() + inPoint.fX, GetTop() + inPoint.fY });
	return true;
}

void IE_ItemView::MouseMoved(const VPoint& inPoint)
{
	switch (HitTestPart(inPoint)) {
		case kIERowLeftEdge:
			// The first row has no row before it to resize from its left edge, so there the cursor
			// is left as it was.
			if (fPosition > 0)
				oldulmo::VCursor::VSetCursor(kIEResizeCursor);
			break;
		case kIERowRightEdge:
			oldulmo::VCursor::VSetCursor(kIEResizeCursor);
			break;
		default:
			oldulmo::VCursor::VSetCursor(kIEArrowCursor);
			break;
	}
}

// The gate in front of the DoShowFieldMenu of each kind of row: rows that come from a form offer
// no other fields. MouseDown goes through here, so those methods need not test it again.
void IE_ItemView::ShowFieldMenu(const VPoint& inWhere)
{
	if (!fArea.GetController().UsesForm())
		DoShowFieldMenu(inWhere);
}

// -1 stands for no kind, as when the position has no converter. Import and ODBC export rows choose
// their kind by other rules.
sWORD IE_ItemView::GetIconKindOfConverter() const
{
	const IE_Field* converter = GetConverter();
	return converter ? converter->GetKind() : sWORD(-1);
}

VString IE_ItemView::GetRowName() const
{
	const IE_Field* converter = GetConverter();
	if (!converter)
		return VString();
	// An unmapped row asks GetUnmappedName, which import rows answer differently from the title
	// used here.
	if (!converter->GetItem().IsMapped())
		return GetUnmappedName(*converter);
	const IE_Settings& settings = fArea.GetSettings();
	VString name;
	// With its table when the field is not one of the settings' table.
	converter->GetItemName(settings.GetStructure(), name, converter->GetItem().GetTableNumber() != settings.fTable, false);
	return name;
}

VString IE_ItemView::GetUnmappedName(const IE_Field& inConverter) const { return inConverter.GetTitle(); }

VString IE_ItemView::GetNameTip() const
{
	const IE_Field* converter = GetConverter();
	// No converter gives an empty tip, which ShowFullNameTip reports as no tip.
	return converter ? GetFullNameTip(*converter, fArea.GetSettings().GetStructure(), GetUnmappedName(*converter)) : VString();
}

bool IE_ItemView::ShowFullNameTip(const VPoint& /*inPoint*/, VString& outTip)
{
	outTip = GetNameTip();
	fTipShown = !outTip.IsEmpty();
	return fTipShown;
}

void IE_ItemView::SetValueKind(sWORD inKind)
{
	if (IE_Field* converter = GetConverter()) {
		converter->SetKind(inKind);
		// The kind is asked for again instead of taking inKind, because an import row mapped to a
		// field shows that field's type and not the converter's kind.
		SetTypeIcon(GetIconKindOfConverter());
	}
}

// Takes ownership of the converter. With a null one, or a position past the end of the list, the
// row stays as it is and the argument is destroyed.
void IE_ItemView::SetConverter(std::unique_ptr<IE_Field> inConverter)
{
	IE_FieldList& rows = fArea.GetController().GetRows();
	if (!inConverter || fPosition >= rows.size())
		return;
	// The old converter is destroyed here, so a pointer obtained earlier from GetConverter must
	// not be used afterwards.
	rows[fPosition] = std::move(inConverter);
	SetTypeIcon(GetIconKindOfConverter());
}

void DrawPopupArrow(VGraphicContext& inContext, double inX, double inY)
{
	const double x = inX + 2;
	const double y = inY + 4;
	inContext.SetFillColor(VColor::FromRGB(0x141414));
	inContext.SetLineColor(VColor::FromRGB(0x141414));
	// A triangle pointing down, 6 wide and 3 high. For inX and inY of 0 its corners are (2, 4),
	// (8, 4) and (5, 7).
	const std::vector<VPoint> mark = { { x, y }, { x + 6, y }, { x + 3, y + 3 } };
	inContext.FillPolygon(mark);
	inContext.FramePolygon(mark, true);
}

void IE_ItemView::DrawHeader(VGraphicContext& inContext, double inHeight) const
{
	const int32_t left = GetLeft();
	const int32_t width = GetWidth();
	const VRect frame = Box(left, GetTop(), width, inHeight);
	inContext.EraseRect(frame, fSelected ? kSelectedRowColour : kRowColour);
	inContext.SetLineColor(kRowFrameColour);
	inContext.FrameRect(frame);
	// The icon in its 16-pixel box, smaller in a header too low for it.
	const double icon = std::min(16.0, inHeight - 6);
	// The icon takes x from 4 to at most 20, so a row no wider than 20 has no room for it. A
	// negative icon means there is none to draw.
	if (width > 20 && fTypeIcon >= 0 && icon > 0)
		DrawValueTypeIcon(inContext, Box(left + 4, 4, icon, icon), fTypeIcon);
	// The menu mark: the row may take another field while the rows come from no form.
	if (!fArea.GetController().UsesForm() && width > 40)
		DrawPopupArrow(inContext, GetRight() - 20, 4);
	const IE_Field* converter = GetConverter();
	// Leaves 20 pixels on the left for the icon and 20 on the right for the menu mark.
	// HitTestRowPart uses the same margins for the name and the button, so a change here needs one
	// there.
	const double nameWidth = width - 40;
	if (converter && nameWidth > 0)
		DrawBoxText(inContext, fArea.GetRowFont(), FitTextWithEllipsis(GetRowName(), fArea.GetRowFont(), nameWidth), Box(left + 20, 4, nameWidth, fArea.GetLineHeight()));
}

void IE_ItemView::Draw(VGraphicContext& ioContext, const VRect& inVisible)
{
	// A row with no width in characters is 0 pixels wide and draws neither its header nor its box.
	if (GetWidth() <= 0)
		return;
	// The header is drawn before the children, because it erases the whole row area the width box
	// lies in.
	DrawHeader(ioContext, fArea.GetHeaderHeight() - 2);
	// The width in characters in its box.
	if (fBox)
		DrawChildren(ioContext, inVisible);
}

bool IE_ItemView::DrawPreviewCell(VGraphicContext& inContext, size_t inLine, double inLineHeight, double inTop, double inClipLeft, double inClipRight) const
{
	const int32_t left = GetLeft();
	const int32_t width = GetWidth();
	// A row wholly left of the clip draws nothing but returns true, as rows after it may still
	// show. One that starts right of the clip returns false.
	if (GetRight() < inClipLeft)
		return true;
	if (left > inClipRight)
		return false;
	const IE_Field* converter = GetConverter();
	// The text has a margin of 4 pixels on each side, so a cell 8 wide or less has no room for
	// any. Its lines are drawn all the same.
	if (converter && width > 8) {
		VString text;
		// An export's values as they are written, an import's as the file holds them; a
		// fixed-width one in its width, padded.
		const bool raw = fArea.GetSettings().IsImport();
		if (fArea.IsFixedWidth())
			converter->GetFixedText(inLine, text, raw, sWORD(fArea.GetRowChars(fPosition)), fArea.GetSettings());
		else
			converter->GetText(inLine, text, raw);
		if (text.GetLength() > kMaxCellText)
			text.Truncate(kMaxCellText);
		DrawBoxText(inContext, fArea.GetFileView().GetFont(), text, Box(left + 4, inTop, width - 8, inLineHeight));
	}
	// The last row's right edge is drawn in black and marks the end of the data. Adding 1 to the
	// position avoids subtracting from an unsigned count.
	const bool last = fPosition + 1 == fArea.CountRows();
	inContext.SetLineColor(kCellLineColour);
	inContext.DrawLine({ double(left), inTop + inLineHeight }, { double(GetRight()), inTop + inLineHeight });
	inContext.SetLineColor(last ? kLastEdgeColour : kCellLineColour);
	inContext.DrawLine({ double(GetRight()), inTop }, { double(GetRight()), inTop + inLineHeight });
	return true;
}

// --- Export rows

void IE_ExportItemView::DoShowFieldMenu(const VPoint& inWhere)
{
	ImportExportDelegate& controller = fArea.GetController();
	sWORD table = 0;
	sWORD field = 0;
	const sLONG chosen = PopUpFieldMenu(controller.GetFieldList(), fArea.AreaToWindow(inWhere), table, field, false, true, DialogWindow(controller));
	// Both tests are needed: a list item whose reference is 0 gives a positive position but field
	// 0, and must not be assigned.
	if (chosen > 0 && field != 0) {
		controller.AssignFieldToRow(table, field, GetPosition());
		fArea.SyncRows();
	}
}

bool IE_ExportItemView::ContextClick(const VPoint& inPoint)
{
	ImportExportDelegate& controller = fArea.GetController();
	VQzDialog* dialog = controller.GetDialog();
	IE_Field* converter = GetConverter();
	// False leaves the click unhandled: for rows from a form, without a dialog, or without a
	// converter to take the format.
	if (fArea.GetController().UsesForm() || !dialog || !converter)
		return false;
	const sWORD kind = converter->GetKind();
	// Null for a kind without a format popup. The click then shows no menu but still counts as
	// handled.
	const char* popup = GetFormatPopupOfKind(kind);
	if (popup) {
		// The formats the popup of the row's kind offers.
		DialQzRec* record = dialog->GetDialogRecord();
		std::vector<VString> formats;
		// The elements of a dialog array count from 1, those of the vector from 0.
		for (sLONG i = 1; i <= CountDialogArrayElements(record, popup); ++i) {
			VString text;
			GetDialogArrayElementString(record, popup, i, text);
			formats.push_back(text);
		}
		sLONG offset = 0;
		const VPoint origin = GetScreenPosition();
		const sLONG chosen = PopUpFormatMenu(kind, formats, { origin.fX + inPoint.fX, origin.fY + inPoint.fY }, DialogWindow(controller), offset);
		if (chosen > 0) {
			// A date or time keeps the item number itself as its format, which works because its
			// menu has nothing before the formats. Other kinds keep the format's text: with an
			// offset of 2, item 3 gives formats[0], and item 1, the entry for no format, gives an
			// empty string.
			if (kind == kIEKindDate || kind == kIEKindTime)
				converter->SetFormat(VString(), sWORD(chosen));
			else
				converter->SetFormat(chosen > offset && size_t(chosen - offset) <= formats.size() ? formats[size_t(chosen - offset - 1)] : VString(), 0);
			fArea.SyncFormatControls();
		}
	}
	controller.UpdateOKButton();
	return true;
}

// --- Import rows

sWORD IE_ImportItemView::GetIconKindOfConverter() const
{
	const IE_Field* converter = GetConverter();
	if (!converter)
		return -1;
	const IE_Item& item = converter->GetItem();
	// A row mapped to a field shows the type that field has in the structure; other rows show the
	// kind held by the converter.
	return item.IsField() ? item.GetFieldType(fArea.GetSettings().GetStructure()) : converter->GetKind();
}

VString IE_ImportItemView::GetUnmappedName(const IE_Field& inConverter) const
{
	// A column of a new table makes the field of its name.
	if (fArea.GetSettings().fCreateTable)
		return inConverter.GetTitle();
	// The same list entry as the title of the "NoImport" item in MakeFieldMenu.
	VString text;
	(void)GetListStringOrId(440, 10, text);
	return text;
}

void IE_ImportItemView::DoShowFieldMenu(const VPoint& inWhere)
{
	ImportExportDelegate& controller = fArea.GetController();
	IE_Field* converter = GetConverter();
	if (!converter)
		return;
	if (fArea.GetSettings().fCreateTable) {
		// A column of the new table: the menu chooses its field's kind.
		const sWORD kind = PopUpFieldTypeMenu(converter->GetKind(), fArea.AreaToWindow(inWhere), DialogWindow(controller));
		// -1 means that the menu was dismissed, and the kind stays. On an ODBC import row
		// SetValueKind also passes the change to the engine.
		if (kind >= 0)
			SetValueKind(kind);
		fArea.SyncFormatControls();
		return;
	}
	sWORD table = 0;
	sWORD field = 0;
	const sLONG chosen = PopUpFieldMenu(controller.GetFieldList(), fArea.AreaToWindow(inWhere), table, field, true, false, DialogWindow(controller));
	// Three outcomes: a positive position with a field assigns it, -1 for the "NoImport" entry
	// maps the row to an empty item, and 0 leaves the mapping alone.
	if (chosen > 0 && field != 0)
		controller.AssignFieldToRow(table, field, GetPosition());
	else if (chosen < 0)
		MapListItem(controller.GetRows(), GetPosition(), IE_Item());
	fArea.SyncRows();
	fArea.SyncFormatControls();
}

void IE_ODBCImportItemView::SetValueKind(sWORD inKind)
{
	// The base class goes first, so that the converter already has its new kind when the engine
	// sets its columns from the items.
	IE_ImportItemView::SetValueKind(inKind);
	// Only the ODBC import's area makes these rows.
	if (CODBC_IE* engine = static_cast<IE_ODBCImportPlugIn&>(fArea).GetODBCEngine())
		engine->SetImportColumnsFromItems();
}

// --- ODBC export rows

int32_t IE_ODBCExportItemView::HitTestPart(const VPoint& inPoint) const
{
	// The edges keep their meaning over the full height, so a column can be resized from its
	// target line too.
	const int32_t part = IE_ExportItemView::HitTestPart(inPoint);
	if (part == kIERowLeftEdge || part == kIERowRightEdge)
		return part;
	const double lineHeight = fArea.GetLineHeight();
	// With a line height of 12 the target line takes y from 16 up to, but not including, 38. Where
	// it overlaps the menu button, which reaches down to 20, the target line wins.
	if (inPoint.fX >= 4 && inPoint.fX < GetWidth() - 4 && inPoint.fY >= lineHeight + 4 && inPoint.fY < 2 * lineHeight + 14)
		return kIERowTargetLine;
	return part;
}

bool IE_ODBCExportItemView::ShowFullNameTip(const VPoint& inPoint, VString& outTip)
{
	// Only the target line has the column's tip; elsewhere the tip is that of the mapped field.
	if (HitTestPart(inPoint) != kIERowTargetLine)
		return IE_ExportItemView::ShowFullNameTip(inPoint, outTip);
	outTip = fColumn.fName;
	// A character column of size 20 named CITY gives "CITY (20)"; other types show the name alone.
	if (fColumn.fSQLType == kSQLChar || fColumn.fSQLType == kSQLVarChar) {
		outTip += " (";
		outTip.AppendLong(fColumn.fSize);
		outTip += ")";
	}
	return !outTip.IsEmpty();
}

void IE_ODBCExportItemView::Draw(VGraphicContext& inContext, const VRect& inVisible)
{
	if (GetWidth() <= 0)
		return;
	// The base class draws first, because its header erases the background the column's name is
	// written on.
	IE_ExportItemView::Draw(inContext, inVisible);
	// The same 20-pixel margins as the field's name above it, so the two lines align.
	const double nameWidth = GetWidth() - 40;
	if (nameWidth > 0)
		DrawBoxText(inContext, fArea.GetRowFont(), FitTextWithEllipsis(fColumn.fName, fArea.GetRowFont(), nameWidth), Box(GetLeft() + 20, 4 + fArea.GetLineHeight() + 2, nameWidth, fArea.GetLineHeight()));
}

sWORD IE_ODBCExportItemView::GetIconKindOfConverter() const
{
	const IE_Field* converter = GetConverter();
	// A column fed by nothing still has a converter with a kind, taken from its SQL type. Testing
	// the mapping as well keeps an icon from showing for it.
	return converter && converter->GetItem().IsMapped() ? converter->GetKind() : sWORD(-1);
}

void IE_ODBCExportItemView::DoShowFieldMenu(const VPoint& inWhere)
{
	ImportExportDelegate& controller = fArea.GetController();
	IE_FieldList& rows = controller.GetRows();
	const size_t position = GetPosition();
	// Checked before the menu opens, since the assignments below need an entry at this position.
	if (position >= rows.size())
		return;
	sWORD table = 0;
	sWORD field = 0;
	const sLONG chosen = PopUpFieldMenu(controller.GetFieldList(), fArea.AreaToWindow(inWhere), table, field, false, true, DialogWindow(controller));
	if (chosen > 0 && field != 0)
		controller.AssignFieldToRow(table, field, position);
	else // the column is fed by nothing
		SetConverter(std::make_unique<IE_ODBCBaseField>(fColumn.fNumber, CODBC_IE::KindOfSQLType(fColumn.fSQLType), UnfedColumnTitle(), 0, IE_Item()));
	fArea.SyncRows();
	// The next column is the one the next field goes to, back to the first after the last.
	const size_t next = (position + 1) % fArea.CountRows();
	fArea.SelectOnly(next);
	fArea.SyncFormatControls();
	controller.UpdateOKButton();
}

// --- The panes

IE_TopView::IE_TopView(oldulmo::VView* inParent, IE_PlugIn& inArea)
	: oldulmo::VScrolledView(inParent)
	, fArea(inArea)
{
}

void IE_TopView::ArrangeRows(const std::vector<std::unique_ptr<IE_ItemView>>& inRows)
{
	const auto& children = GetChildren();
	// When the children are already these rows in this order nothing is attached again. The sizes
	// are compared first, because std::equal walks the second list without checking its end.
	if (children.size() == inRows.size() && std::equal(children.begin(), children.end(), inRows.begin(), [](const oldulmo::VView* inChild, const auto& inRow) { return inChild == inRow.get(); }))
		return;
	// Each row is attached behind the one before it, the first behind null, so the children end up
	// in the order of inRows.
	const oldulmo::VView* previous = nullptr;
	for (const auto& row : inRows) {
		row->AttachTo(*this, previous);
		previous = row.get();
	}
}

void IE_TopView::Draw(VGraphicContext& ioContext, const VRect& inParentVisible)
{
	// The pane's content, moved by the sideways scroll.
	const double height = fArea.GetHeaderHeight();
	// Changes the visible part from the parent's coordinates to those of the scrolled content.
	// With the pane at 10 and a scroll of 50, a visible left edge of 10 becomes 50.
	const VRect inVisible { inParentVisible.fLeft - GetLeft() + GetScrollX(), inParentVisible.fTop, inParentVisible.fRight - GetLeft() + GetScrollX(), inParentVisible.fBottom };
	ioContext.SaveState();
	ioContext.Translate(GetLeft() - GetScrollX(), GetTop());
	ioContext.EraseRect({ inVisible.fLeft, 0, inVisible.fRight, height }, kRowColour);
	// The shift is undone before the rows are drawn, because DrawChildren is given the visible
	// part in the parent's coordinates.
	ioContext.RestoreState();
	DrawChildren(ioContext, inParentVisible);
	// The bottom line comes after the rows, so their erased backgrounds cannot cover it.
	ioContext.SaveState();
	ioContext.Translate(GetLeft() - GetScrollX(), GetTop());
	ioContext.SetLineColor(kRowFrameColour);
	ioContext.DrawLine({ inVisible.fLeft, height - 0.5 }, { inVisible.fRight, height - 0.5 });
	ioContext.RestoreState();
}

// --- The ODBC areas

IE_ODBCImportPlugIn::IE_ODBCImportPlugIn(ImportExportDelegate& inController, CODBC_IE* inEngine)
	: IE_ImportPlugIn(inController)
	, fEngine(inEngine)
{
}

// IE_ODBCImportItemView::SetValueKind casts its area to IE_ODBCImportPlugIn unchecked, so no other
// kind of area may make these rows.
std::unique_ptr<IE_ItemView> IE_ODBCImportPlugIn::NewItemView() { return std::make_unique<IE_ODBCImportItemView>(*this); }

// FillODBCExportRows casts the area's rows to this type unchecked and relies on it being the one
// made here.
std::unique_ptr<IE_ItemView> IE_ODBCExportPlugIn::NewItemView() { return std::make_unique<IE_ODBCExportItemView>(*this); }

IE_Field* IE_ODBCExportPlugIn::InsertRow(sWORD inTable, sWORD inField, const VString& inName)
{
	// The row views are brought up to date first, as both the test for none and the choice of the
	// row go by their number.
	SyncRows();
	if (fRows.empty())
		return nullptr;
	const size_t current = fController.GetCurrentRow();
	// A current row outside the range falls back to the first.
	const size_t row = current < fRows.size() ? current : 0;
	AddMappingRow(row, inTable, inField, inName);
	// Moves on to the next column, so fields inserted one after another fill successive columns.
	// With 3 rows, row 2 is followed by row 0.
	SelectOnly((row + 1) % fRows.size());
	SyncFormatControls();
	// The converter of the row just filled, not of the one now selected.
	return GetConverter(row);
}

void IE_ODBCExportPlugIn::FillODBCExportRows(const std::vector<IE_ODBCTargetColumn>& inColumns)
{
	// The old views are dropped first, so SyncRows starts from none and no view keeps the target
	// column of an earlier table.
	fRows.clear();
	SyncRows();
	// Stops at the shorter of the two lists, so a surplus of rows or of columns is left alone. Row
	// i gets column i, so both must be in the same order.
	for (size_t i = 0; i < fRows.size() && i < inColumns.size(); ++i)
		static_cast<IE_ODBCExportItemView&>(*fRows[i]).SetTargetColumn(inColumns[i]);
	if (!fRows.empty())
		SelectOnly(0);
	SyncFormatControls();
}
