/*
 * Edits cell borders in three stages: a pass over the selected cells merges their borders, a
 * dialog edits the merged set, and a second pass writes the result back. The delegate holds two
 * sets: fInitial, which a restore returns to, and fWorking, which buttons and boxes change and
 * callers read after an accept. Border sets, box names, button tables and preview places share one
 * index order. Object rectangles may still be empty when the dialog is first shown, so an idle
 * tick can measure and draw again.
 */
#include "forms/quickreport/VQRDelegate_CellBorder.h"

#include "forms/context/VFormContext.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/panes/VPaneEvent.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr const char* kChooser = "vChooser";
constexpr const char* kPreview = "vPreview";
constexpr const char* kColors = "arColors";
constexpr const char* kColorPopup = "Pop-up/Drop-down List3";
constexpr int32_t kColorNamesList = 14909;
constexpr int32_t kChooserLabelsList = 14910;
// The check box of each line, in the order of a border set.
constexpr const char* kSideBoxes[6] = { "chkLeft", "chkVInner", "chkRight", "chkTop", "chkHInner", "chkBottom" };
// These indexes must match the order of kSideBoxes, of each fSides row and of the places in the
// preview, since the same index is used for all of them.
enum : size_t { kLeft = 0, kInnerVertical = 1, kRight = 2, kTop = 3, kInnerHorizontal = 4, kBottom = 5 };
// The sides each button puts the current line on (in the order of a border set); the others
// get none.
struct ButtonSides {
	const char* fName;
	std::array<bool, 6> fSides;
};
constexpr ButtonSides kButtonSides[] = {
	{ "bNone", { false, false, false, false, false, false } },
	{ "bBottom", { false, false, false, false, false, true } },
	{ "bBorder", { true, false, true, true, false, true } },
	{ "bAll", { true, true, true, true, true, true } },
	{ "bColumn", { true, true, true, true, false, true } },
	{ "bRow", { true, false, true, true, true, true } },
};
// The colours of items 1 to 8 of the colour list (black, blue, green, yellow, red, magenta,
// cyan, white), packed as the report keeps them: red in the lowest byte.
constexpr int32_t kItemColors[8] = { 0x000000, 0xFF0000, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFF00, 0xFFFFFF };
// Undefined lines and guide marks.
constexpr VColor kGuideColor = VColor::FromRGB(0x808080);
constexpr sLONG kDottedPattern = 3;
constexpr double kPreviewMargin = 10;

// Unpacks red from the lowest byte, then green, then blue: 0x00FFFF gives red 255, green 255, blue
// 0, which is yellow. The value -1 is drawn as black.
VColor ToColor(int32_t inPacked)
{
	const uint32_t packed = inPacked == -1 ? 0 : uint32_t(inPacked);
	return VColor { uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16), 255 };
}

// A missing object gives an empty rectangle, which the delegate treats the same as a form whose
// objects have no place yet.
MacRect WindowRectOf(VQzDialog* inDialog, const char* inName)
{
	VFormObject* object = inDialog->FindFormObject(inName);
	return object ? object->GetWindowQDRect() : MacRect {};
}

// A white picture of the rectangle's size drawn by inDraw, stored into the variable.
template <class Draw>
void StorePicture(VQzDialog* inDialog, const char* inName, const MacRect& inRect, Draw&& inDraw)
{
	// An empty rectangle still gives a picture of one pixel by one, so the image never has a zero
	// or negative size.
	const sLONG width = std::max<sLONG>(1, inRect.fRight - inRect.fLeft);
	const sLONG height = std::max<sLONG>(1, inRect.fBottom - inRect.fTop);
	VRefPtr<VImage> image = VImage::CreateFilled(width, height, kWhiteColor);
	if (!image)
		return;
	{
		// The inner block ends the drawing context before the image is encoded into the picture
		// below.
		VImageGraphicContext context(*image);
		inDraw(context, double(width), double(height));
	}
	VPicture picture;
	if (picture.SetImage(*image, VPictureCodec::GetPNGCodec()) == VE_OK)
		inDialog->SetPictureVariable(inName, picture);
	inDialog->RefreshIfChanged();
}

// A line of a border set across (inHorizontal) or down, from inFrom to inTo at inAt: nothing
// for kinds 0 and 255; kind 1 solid and kind 2 dotted one pixel wide, kinds 3 and 4 solid one
// and two pixels wide. Two-pixel lines reach one pixel past both ends, so corners close.
void DrawBorderLine(VGraphicContext& ioContext, const VQRBorderLine& inLine, bool inHorizontal, double inAt, double inFrom, double inTo)
{
	if (inLine.fKind < 1 || inLine.fKind > 4)
		return;
	const double width = inLine.fKind == 4 ? 2 : 1;
	const double reach = width == 2 ? 1 : 0;
	// Saving the state keeps the dotted pattern, width and colour of this line from leaking into
	// the next one drawn.
	ioContext.SaveState();
	ioContext.SetAntiAliasing(false);
	ioContext.SetLineColor(ToColor(inLine.fColor));
	ioContext.SetLineWidth(width);
	if (inLine.fKind == 2)
		ioContext.SetLineStdPattern(kDottedPattern);
	if (inHorizontal)
		ioContext.DrawLine(VPoint { inFrom - reach, inAt }, VPoint { inTo + reach, inAt });
	else
		ioContext.DrawLine(VPoint { inAt, inFrom - reach }, VPoint { inAt, inTo + reach });
	ioContext.RestoreState();
}

void DrawBorderLineH(VGraphicContext& ioContext, const VQRBorderLine& inLine, double inY, double inLeft, double inRight)
{
	DrawBorderLine(ioContext, inLine, true, inY, inLeft, inRight);
}

void DrawBorderLineV(VGraphicContext& ioContext, const VQRBorderLine& inLine, double inX, double inTop, double inBottom)
{
	DrawBorderLine(ioContext, inLine, false, inX, inTop, inBottom);
}

} // namespace

// --- Cell actions

void CommonBordersAccumulatorAction::DoCellAction(VQRController& ioController, int32_t inColumn, int16_t inSelector)
{
	VQRCellBorders borders;
	if (!ioController.GetDocument().GetCellBorders(inColumn, inSelector, borders))
		return;
	// The first readable cell is copied whole rather than merged, because merging it with the
	// default set could make lines look different that no cell disagrees on. Cells whose borders
	// can't be read are left out and don't count as the first.
	if (fFirstCellSeen == 0) {
		fBorders = borders;
		fFirstCellSeen = 1;
	} else {
		MergeCellBorders(fBorders, borders);
	}
}

void ApplyBordersAction::DoCellAction(VQRController& ioController, int32_t inColumn, int16_t inSelector)
{
	VQRCellBorders borders;
	if (!ioController.GetDocument().GetCellBorders(inColumn, inSelector, borders))
		return;
	// Starting from the cell's own borders keeps its lines wherever the edited set is undefined.
	// If only the top line was defined in the dialog, the other five lines go back as they were
	// read.
	for (size_t line = 0; line < 6; ++line)
		if (fBorders.fLines[line].fKind != kQRBorderUndefined)
			borders.fLines[line] = fBorders.fLines[line];
	ioController.SetCellBorders(inColumn, inSelector, borders);
}

// --- Delegate

VQRDelegate_CellBorder::VQRDelegate_CellBorder(VQRController* inController, const VQRCellBorders& inBorders)
	: fInitial(inBorders)
	, fWorking(inBorders)
	, fController(inController)
{
}

// With no controller there is no selection to ask, so the inner line flags given here stay in
// force each time the dialog is shown or restored.
VQRDelegate_CellBorder::VQRDelegate_CellBorder(const VQRCellBorders& inBorders, bool inVerticalInner, bool inHorizontalInner)
	: fInitial(inBorders)
	, fWorking(inBorders)
	, fController(nullptr)
	, fVerticalInner(inVerticalInner ? 1 : 0)
	, fHorizontalInner(inHorizontalInner ? 1 : 0)
{
}

void VQRDelegate_CellBorder::OnDialogCreated(VQzDialog* inDialog)
{
	inDialog->SetPictureVariable(kChooser, VPicture());
	inDialog->SetPictureVariable(kPreview, VPicture());
	FillDialogArrayFromStringList(inDialog->GetDialogRecord(), kColors, kColorNamesList, true);
}

// Also serves as the restore command, so everything the user can change, including kind and
// colour, must be reset here.
void VQRDelegate_CellBorder::OnDialogShown(VQzDialog* inDialog)
{
	TakeObjectRects(inDialog);
	fWorking = fInitial;
	if (fController) {
		const VQRControllerSelection& selection = fController->GetSelection();
		fVerticalInner = selection.HasVerticalInner() ? 1 : 0;
		fHorizontalInner = selection.HasHorizontalInner() ? 1 : 0;
	}
	// Boxes and buttons that need an inner line are enabled only when that line exists; bAll needs
	// both.
	inDialog->SetObjectsEnabled("chkVInner", false, fVerticalInner != 0);
	inDialog->SetObjectsEnabled("bColumn", false, fVerticalInner != 0);
	inDialog->SetObjectsEnabled("chkHInner", false, fHorizontalInner != 0);
	inDialog->SetObjectsEnabled("bRow", false, fHorizontalInner != 0);
	inDialog->SetObjectsEnabled("bAll", false, fVerticalInner != 0 && fHorizontalInner != 0);
	// Item 1 of the popup and the first entry of kItemColors are both black, so the list and the
	// current colour agree.
	SetDialogArrayCurrentElement(inDialog->GetDialogRecord(), kColors, 1);
	fCurrentColor = kItemColors[0];
	fCurrentKind = 2;
	// Before the form runs its objects have no place: the first idle pass takes them.
	if (IsMacRectEmpty(fChooserRect))
		inDialog->SetIdlePeriod(-1, 0);
	DrawBorderPreview(inDialog);
	DrawLineChooser(inDialog);
}

void VQRDelegate_CellBorder::OnIdleTick(VQzDialog* inDialog)
{
	// The timer stops at the first tick, whatever follows, so the measuring is retried once and
	// not on every idle pass.
	inDialog->StopIdleTimer();
	if (!IsMacRectEmpty(fChooserRect))
		return;
	TakeObjectRects(inDialog);
	DrawBorderPreview(inDialog);
	DrawLineChooser(inDialog);
}

// Divides the chooser into two columns and three rows, numbered across and then down. For a
// chooser 100 wide and 60 high, cell 3 is column 1, row 1: top 20, left 50, bottom 39, right 99.
// An empty chooser gives cells that no point can fall inside.
void VQRDelegate_CellBorder::TakeObjectRects(VQzDialog* inDialog)
{
	fPreviewRect = WindowRectOf(inDialog, kPreview);
	fChooserRect = WindowRectOf(inDialog, kChooser);
	const int16_t w = int16_t(fChooserRect.fRight - fChooserRect.fLeft);
	const int16_t h = int16_t(fChooserRect.fBottom - fChooserRect.fTop);
	const int16_t columns[3] = { 0, int16_t(w / 2), w };
	const int16_t rows[4] = { 0, int16_t(h / 3), int16_t(2 * h / 3), h };
	for (size_t cell = 0; cell < 6; ++cell) {
		const size_t column = cell % 2, row = cell / 2;
		fChooserCells[cell] = MacRect { rows[row], columns[column], int16_t(rows[row + 1] - 1), int16_t(columns[column + 1] - 1) };
	}
}

void VQRDelegate_CellBorder::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	// Acting on mouse up alone makes one click count once.
	if (!inObject || inEvent.fType != kMouseUpEvent)
		return;
	if (inObject->GetName() == VString(kChooser)) {
		// Cells are relative to the chooser's top left, so the chooser's window position is
		// subtracted from the mouse point before the test.
		const VPoint local = inObject->GetContext() ? inObject->GetContext()->GetLocalMousePosition(inEvent) : inEvent.fWhere;
		(void)SelectChooserCell(inDialog, VPoint { local.fX - fChooserRect.fLeft, local.fY - fChooserRect.fTop });
		return;
	}
	OnObjectCommand(inDialog, inObject, inObject->GetName());
}

bool VQRDelegate_CellBorder::SelectChooserCell(VQzDialog* inDialog, const VPoint& inPoint)
{
	for (size_t cell = 0; cell < 6; ++cell) {
		const MacRect& r = fChooserCells[cell];
		// All four comparisons are strict, so a click on a cell's edge or in the gap between two
		// cells picks nothing and leaves the kind as it was.
		if (inPoint.fX > r.fLeft && inPoint.fX < r.fRight && inPoint.fY > r.fTop && inPoint.fY < r.fBottom) {
			// Cell 0 stands for undefined and the others for their number less one: cell 1 is kind
			// 0, cell 5 is kind 4. DrawLineChooser reverses this mapping and must change with it.
			fCurrentKind = cell == 0 ? kQRBorderUndefined : int32_t(cell) - 1;
			DrawLineChooser(inDialog);
			return true;
		}
	}
	return false;
}

void VQRDelegate_CellBorder::PickBorderColor(int32_t inItem)
{
	// Item 9 would open a colour picker, which the window server has not: the colour stays.
	if (inItem >= 1 && inItem <= 8)
		fCurrentColor = kItemColors[inItem - 1];
}

void VQRDelegate_CellBorder::OnDataChange(VQzDialog* inDialog, VFormObject* inObject)
{
	if (!inObject || inObject->GetName() != VString(kColorPopup))
		return;
	PickBorderColor(GetDialogArrayCurrentElement(inDialog->GetDialogRecord(), kColors));
	DrawLineChooser(inDialog);
}

void VQRDelegate_CellBorder::SetBorderCheckBoxes(VQzDialog* inDialog, const std::array<bool, 6>& inOn)
{
	for (size_t line = 0; line < 6; ++line) {
		// Boxes of inner lines that don't apply are disabled, and their values are left alone.
		if ((line == kInnerVertical && !fVerticalInner) || (line == kInnerHorizontal && !fHorizontalInner))
			continue;
		inDialog->SetLongVariable(kSideBoxes[line], inOn[line] ? 1 : 0);
	}
}

// The sides marked take the current line, the others none; the boxes follow.
void VQRDelegate_CellBorder::ApplyButton(VQzDialog* inDialog, const std::array<bool, 6>& inCurrent)
{
	// All six working lines are overwritten, including inner ones whose boxes are skipped
	// afterwards; an unmarked side becomes kind 0, which is defined and so is written to the
	// cells.
	for (size_t line = 0; line < 6; ++line)
		fWorking.fLines[line] = inCurrent[line] ? CurrentLine() : VQRBorderLine { 0, 0 };
	SetBorderCheckBoxes(inDialog, inCurrent);
}

// Handles buttons and boxes by name. Names that match nothing return without redrawing; the other
// commands end in a new preview, which a restore gets from OnDialogShown.
void VQRDelegate_CellBorder::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	const std::string name = inObjectName.ToUTF8();
	if (name == "bRestore") {
		OnDialogShown(inDialog);
		return;
	}
	const auto button = std::find_if(std::begin(kButtonSides), std::end(kButtonSides), [&](const ButtonSides& inButton) { return name == inButton.fName; });
	if (button != std::end(kButtonSides))
		ApplyButton(inDialog, button->fSides);
	else if (name == "bOK")
		fInitial = fWorking;
	else {
		size_t line = 0;
		while (line < 6 && name != kSideBoxes[line])
			++line;
		if (line == 6)
			return;
		// Clearing a box brings back the line the dialog started with, not an empty one. If the
		// left side began as kind 1 and was ticked with kind 4, unticking it gives kind 1 again.
		fWorking.fLines[line] = inDialog->GetLongVariable(kSideBoxes[line]) == 1 ? CurrentLine() : fInitial.fLines[line];
	}
	DrawBorderPreview(inDialog);
}

void VQRDelegate_CellBorder::OnDialogAccepted(VQzDialog*)
{
	fAccepted = true;
}

void VQRDelegate_CellBorder::DrawLineChooser(VQzDialog* inDialog)
{
	std::vector<VString> labels;
	if (const VQzLocalizationManager* manager = GetApplicationLocalizationManager())
		(void)manager->GetListStrings(kChooserLabelsList, labels);
	// Finds the cell to frame from the kind: undefined gives cell 0, and the starting kind 2 gives
	// cell 3.
	const size_t current = fCurrentKind == kQRBorderUndefined ? 0 : size_t(fCurrentKind + 1);
	StorePicture(inDialog, kChooser, fChooserRect, [&](VGraphicContext& ioContext, double, double) {
		for (size_t cell = 0; cell < 6; ++cell) {
			const MacRect& r = fChooserCells[cell];
			const VRect box { double(r.fLeft), double(r.fTop), double(r.fRight), double(r.fBottom) };
			if (cell < 4) {
				// Cells 0 to 3 use labels 2 to 5 of the list, so the size is checked first; with a
				// short or unloaded list the cell stays blank but can still be framed and clicked.
				if (labels.size() >= cell + 3) {
					ioContext.SetTextColor(ToColor(fCurrentColor));
					ioContext.DrawStyledText(labels[cell + 2], VRect { box.fLeft + 4, box.fTop + 2, box.fRight - 4, box.fBottom - 2 }, VGraphicContext::kStyledTextSingleLine);
				}
			} else {
				const double middle = double(int32_t(box.fTop + box.fBottom) / 2);
				// Cells 4 and 5 show kinds 3 and 4 as real lines, the same kinds a click on them
				// picks. The middle is cut to a whole pixel.
				DrawBorderLineH(ioContext, VQRBorderLine { uint8_t(cell == 4 ? 3 : 4), fCurrentColor }, middle, box.fLeft + 10, box.fRight - 10);
			}
			if (cell == current) {
				ioContext.SetLineColor(kBlackColor);
				ioContext.SetLineWidth(1);
				// The half pixel inset centres the one-pixel frame on pixels inside the cell.
				ioContext.FrameRect(VRect { box.fLeft + 0.5, box.fTop + 0.5, box.fRight - 0.5, box.fBottom - 0.5 });
			}
		}
	});
}

void VQRDelegate_CellBorder::DrawBorderPreview(VQzDialog* inDialog)
{
	StorePicture(inDialog, kPreview, fPreviewRect, [&](VGraphicContext& ioContext, double inWidth, double inHeight) {
		const double left = kPreviewMargin, top = kPreviewMargin;
		// A preview 120 wide has its left edge at 10, its right edge at 109 and its middle at 59,
		// cut to a whole pixel.
		const double right = inWidth - kPreviewMargin - 1, bottom = inHeight - kPreviewMargin - 1;
		const double middleX = double(int32_t(left + right) / 2), middleY = double(int32_t(top + bottom) / 2);
		// Each line's place: across at a height, or down at an abscissa, and whether it applies.
		struct Place {
			bool fHorizontal;
			double fAt, fFrom, fTo;
			bool fApplies;
		};
		// Listed in border set order, because the loops below use one index for both the place and
		// the working line.
		const Place places[6] = {
			{ false, left, top, bottom, true },
			{ false, middleX, top, bottom, fVerticalInner != 0 },
			{ false, right, top, bottom, true },
			{ true, top, left, right, true },
			{ true, middleY, left, right, fHorizontalInner != 0 },
			{ true, bottom, left, right, true },
		};
		// Guide marks at the corners and where the inner lines meet the edges.
		ioContext.SaveState();
		ioContext.SetAntiAliasing(false);
		ioContext.SetLineColor(kGuideColor);
		ioContext.SetLineStdPattern(kDottedPattern);
		ioContext.SetLineWidth(1);
		for (const Place& place : places) {
			if (!place.fApplies)
				continue;
			for (const double end : { place.fFrom, place.fTo }) {
				// Marks run five units outward from each end of a line, into the margin, so they
				// don't cover the border itself.
				const double outward = end == place.fFrom ? -5 : 5;
				if (place.fHorizontal)
					ioContext.DrawLine(VPoint { end, place.fAt }, VPoint { end + outward, place.fAt });
				else
					ioContext.DrawLine(VPoint { place.fAt, end }, VPoint { place.fAt, end + outward });
			}
		}
		// Undefined lines show wide and grey.
		ioContext.SetLineWidth(3);
		// The grey colour and dotted pattern set for the guide marks still hold here; only the
		// width has changed.
		for (size_t line = 0; line < 6; ++line) {
			const Place& place = places[line];
			if (!place.fApplies || fWorking.fLines[line].fKind != kQRBorderUndefined)
				continue;
			if (place.fHorizontal)
				ioContext.DrawLine(VPoint { place.fFrom, place.fAt }, VPoint { place.fTo, place.fAt });
			else
				ioContext.DrawLine(VPoint { place.fAt, place.fFrom }, VPoint { place.fAt, place.fTo });
		}
		ioContext.RestoreState();
		// Undefined lines pass through here too, but DrawBorderLine ignores their kind, so the
		// grey drawn above stays visible.
		for (size_t line = 0; line < 6; ++line) {
			const Place& place = places[line];
			if (!place.fApplies)
				continue;
			if (place.fHorizontal)
				DrawBorderLineH(ioContext, fWorking.fLines[line], place.fAt, place.fFrom, place.fTo);
			else
				DrawBorderLineV(ioContext, fWorking.fLines[line], place.fAt, place.fFrom, place.fTo);
		}
	});
}

// The merged set seeds the delegate's initial and working sets. On a cancel the function returns
// before the second pass, so no cell is written.
bool RunCellBorderDialog(VQRController& ioController)
{
	CommonBordersAccumulatorAction common;
	ioController.ForEachSelectedCell(common);
	VQRDelegate_CellBorder delegate(&ioController, common.GetBorders());
	if (!RunInternalDialog(VString("NQR Borders"), delegate, nullptr) || !delegate.WasAccepted())
		return false;
	// The action keeps a reference to the delegate's working set, not a copy, so the delegate must
	// stay alive until the pass over the cells ends.
	ApplyBordersAction apply(delegate.GetWorkingSet());
	ioController.ForEachSelectedCell(apply);
	return true;
}

// Here the edited set replaces the caller's as a whole, so lines left undefined stay undefined in
// it, with no per-line filter as for report cells. A cancel leaves the set untouched.
bool RunCellBorderDialogForSet(VQRCellBorders& ioSet, bool inVerticalInner, bool inHorizontalInner)
{
	VQRDelegate_CellBorder delegate(ioSet, inVerticalInner, inHorizontalInner);
	if (!RunInternalDialog(VString("NQR Borders"), delegate, nullptr) || !delegate.WasAccepted())
		return false;
	ioSet = delegate.GetWorkingSet();
	return true;
}
