// The contact sheet: every appearance class drawn by the classic painter in five states.

#include "QzForm.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

#include <cstdio>
#include <functional>

using namespace ulmo;

namespace qzform {

namespace {

// Lays out a grid with a row for each appearance class and a column for each state, and has the
// painter draw one temporary widget per cell. MakeSheetWidget fills the widget, DrawSheet places
// the cells and passes each widget to GCVI_Handler::DrawObject, and Sheet repeats that drawing for
// whichever outputs were requested: PNG, PDF or a list of draw calls. These constants set both the
// cell positions and the page size, so the two stay in step.
constexpr double kSheetMargin = 10;
constexpr double kSheetLabelWidth = 110;
constexpr double kSheetCellWidth = 150;
constexpr double kSheetCellHeight = 34;
constexpr int kSheetStates = 5; // enabled, disabled, pressed, focused, default
constexpr int kSheetClasses = 26;

// Indexed by appearance class number, like kKinds in MakeSheetWidget, so a new class needs an
// entry at the same position in both. A short list still compiles and leaves null pointers at the
// end.
const char* const kSheetClassNames[kSheetClasses] = { "plain area", "line", "rectangle", "group box", "push button", "radio button",
	"check box", "boolean field", "framed field", "oval", "rounded rect", "progress", "ruler", "dial", "drop-down", "3D button",
	"button grid", "splitter", "tab control", "combo box", "scroll bar", "highlight", "radio picture", "picture button",
	"stepper", "pop-up menu" };

// One widget's kind, rectangle inside its cell and values, for a state.
struct SheetWidget {
	// After MakeSheetWidget this points into the sibling blocks below, so the struct must stay in
	// place, uncopied, until drawing ends.
	VIObj fObject;
	VI_ThermoRulerInfoBlock fThermo;
	VI_ScrollBarInfoBlock fScroll;
	VI_TabInfoBlock fTabs;
	VI_BevelInfoBlock fBevel;
};

void MakeSheetWidget(int inClass, int inState, const VRect& inCell, SheetWidget& outWidget)
{
	VIObj& object = outWidget.fObject;
	object.fAppearance = sWORD(inClass);
	static constexpr sBYTE kKinds[kSheetClasses] = { 0, 0, 0, 0, 2, 3, 4, 4, 0, 0, 0, 12, 13, 14, 21, 18, 22, 29, 16, 25, 32, 8, 9, 27, 13, 5 };
	object.fWidgetKind = kKinds[inClass];
	VRect rect = inCell.Inset(6, 6);
	object.fTitle = VString(inClass == kVIGroupBox ? "Group" : "Title");
	object.fBorderStyle = 1;
	switch (inClass) {
		case kVILine:
			object.fBorderStyle = short(1 + inState);
			// The middle has to be computed before fTop moves, since GetHeight depends on both
			// edges. The result is a flat rectangle.
			rect.fBottom = rect.fTop + std::floor(rect.GetHeight() / 2);
			rect.fTop = rect.fBottom;
			break;
		case kVIRectangle:
		case kVIOval:
		case kVIRoundRectangle:
			object.fBorderStyle = short(1 + inState);
			object.fCornerRadius = 6;
			break;
		case kVIFieldFrame:
			object.fBorderStyle = short(1 + inState);
			object.fFlags |= kVIObjEnterable;
			break;
		case kVISplitter:
			object.fBorderStyle = short(inState == 0 ? 0 : 5);
			rect.fTop = rect.fBottom = std::floor((rect.fTop + rect.fBottom) / 2);
			break;
		case kVIButtonGrid:
			object.fGridColumns = 4;
			object.fGridRows = 2;
			object.fValue = inState + 1;
			break;
		case kVIStepper:
			rect = VRect::FromSize(rect.fLeft, inCell.fTop + 5, 17, 23);
			// The stepper has its own pressed value, which is why the state switch below skips
			// this class: it would overwrite 5 with 1.
			object.fMouseState = inState == 2 ? 5 : 0;
			break;
		case kVIRadioButton:
		case kVICheckBox: object.fValue = inState % 2 == 0 ? 1 : 0; break;
		case kVIBooleanField:
			object.fFormat = VString(inState % 2 == 0 ? "Yes;No" : "");
			// With the alternating format, the value covers both cases: states 0 and 2 pair
			// "Yes;No" with 1, state 4 pairs it with 0, and the empty format gets 1 in state 1 and
			// 0 in state 3.
			object.fValue = inState < 3 ? 1 : 0;
			break;
		case kVIProgressIndicator:
		case kVIDial:
		case kVIRuler:
			// Gives 0, 25, 50, 75 and 100 across the columns.
			outWidget.fThermo.fValue = 25.0 * inState;
			object.fThermoInfo = &outWidget.fThermo;
			if (inClass == kVIRuler)
				rect = VRect::FromSize(rect.fLeft, inCell.fTop + 8, rect.GetWidth(), 16);
			break;
		default: break;
	}
	if (inClass == kVIBevelButton) {
		// A bevel style a column: push, toolbar (set), help, disclosure, etched.
		static constexpr sLONG kBevelStyles[kSheetStates] = { 2, 3, 11, 6, 1971 };
		// Style and state change together, so style 3 appears only disabled and style 11 only
		// pressed.
		outWidget.fBevel.fBevelStyle = kBevelStyles[inState];
		object.fValue = 1;
		object.fBevelInfo = &outWidget.fBevel;
	}
	if (inClass == kVITabControl) {
		for (const char* label : { "One", "Two", "Three" }) {
			VI_TabInfo tab;
			tab.fLabel = VString(label);
			tab.fEnabled = inState != 1;
			// Appends, so the caller must pass a fresh widget or the tabs would pile up.
			outWidget.fTabs.fTabs.push_back(tab);
		}
		outWidget.fTabs.fSelected = inState % 3;
		object.fTabInfo = &outWidget.fTabs;
		object.fBorderStyle = 0; // tabs at the top
		rect = { inCell.fLeft + 4, inCell.fTop + 2, inCell.fRight - 4, inCell.fBottom };
	}
	// Comes after every class has had its chance to replace rect.
	object.SetFrameFromRect(rect);
	switch (inState) {
		case 1: object.fFlags &= uBYTE(~kVIObjEnabled); break;
		case 2:
			if (inClass != kVIStepper)
				object.fMouseState = 1;
			break;
		// Adds to the flags, keeping the enterable bit that a framed field set earlier.
		case 3: object.fFlags |= kVIObjCurrent | kVIObjShowFocus; break;
		case 4: object.fFlags |= kVIObjDefault; break;
		default: break;
	}
	object.fScrollInfo = &outWidget.fScroll;
}

void DrawSheet(GCVI_Handler& inPainter, VGraphicContext& inContext, double inWidth, double inHeight)
{
	inContext.EraseRect({ 0, 0, inWidth, inHeight }, VColor::FromRGB(0xD4D0C8));
	static const char* const kStateNames[kSheetStates] = { "enabled", "disabled", "pressed", "focused", "default" };
	inContext.SetTextColor(kBlackColor);
	inContext.SetFont(VFont::RetainStdFont(2));
	for (int state = 0; state < kSheetStates; ++state)
		inContext.DrawText(VString(kStateNames[state]), { kSheetMargin + kSheetLabelWidth + state * kSheetCellWidth + 6, kSheetMargin + 14 });
	for (int appearance = 0; appearance < kSheetClasses; ++appearance) {
		const double top = kSheetMargin + 20 + appearance * kSheetCellHeight;
		// Set again for each row, so labels don't depend on what the widget drawing left in the
		// context.
		inContext.SetTextColor(kBlackColor);
		inContext.SetFont(VFont::RetainStdFont(2));
		inContext.DrawText(VString(kSheetClassNames[appearance]), { kSheetMargin, top + 21 });
		for (int state = 0; state < kSheetStates; ++state) {
			// For example, class 3 in state 2 starts at x = 10 + 110 + 300 = 420 and y = 10 + 20 +
			// 102 = 132.
			const VRect cell = VRect::FromSize(kSheetMargin + kSheetLabelWidth + state * kSheetCellWidth, top, kSheetCellWidth, kSheetCellHeight);
			SheetWidget widget;
			MakeSheetWidget(appearance, state, cell, widget);
			GCVI_Handler::DrawObject(inPainter, inContext, widget.fObject, 0);
		}
	}
}

} // namespace

// An empty path skips that output. The first failure returns 1 at once, so later outputs are not
// attempted.
int Sheet(const std::string& inPNG, const std::string& inPDF, bool inCalls, std::ostream& outStream)
{
	GCVI_Handler_WindowsClassic painter;
	painter.Init();
	const double width = 2 * kSheetMargin + kSheetLabelWidth + kSheetStates * kSheetCellWidth;
	// The extra 20 is the header row: 20 + 20 + 26 * 34 = 924, with a width of 880.
	const double height = 2 * kSheetMargin + 20 + kSheetClasses * kSheetCellHeight;
	if (!inPNG.empty()) {
		VRefPtr<VImage> image = VImage::Create(sLONG(width), sLONG(height));
		if (!image) {
			std::fprintf(stderr, "qzform: no image of %g by %g\n", width, height);
			return 1;
		}
		{
			// The inner scope destroys the context before the image is written out.
			VImageGraphicContext context(*image);
			DrawSheet(painter, context, width, height);
		}
		if (image->WritePNGFile(VString(inPNG.c_str())) != VE_OK) {
			std::fprintf(stderr, "qzform: cannot write %s\n", inPNG.c_str());
			return 1;
		}
	}
	if (!inPDF.empty()) {
		VPDFGraphicContext context(VString(inPDF.c_str()), width, height);
		if (!context.IsValid()) {
			std::fprintf(stderr, "qzform: cannot write %s\n", inPDF.c_str());
			return 1;
		}
		DrawSheet(painter, context, width, height);
		// Closed explicitly because a destructor could not report a failed write.
		if (context.Close() != VE_OK) {
			std::fprintf(stderr, "qzform: cannot write %s\n", inPDF.c_str());
			return 1;
		}
	}
	if (inCalls) {
		VRecordingGraphicContext context;
		DrawSheet(painter, context, width, height);
		for (const VDrawCall& call : context.GetCalls())
			outStream << call.ToJSON() << '\n';
	}
	return 0;
}

} // namespace qzform
