// The cell border and the page header and footer dialogs run for real through their shipped
// forms on a headless desk: a responder on the main loop acts on the front dialog as its
// objects would and answers with a key; the report's document shows what an accept wrote and a
// cancel left.

#include "support/AnsweredDialogs.h"

#include "forms/dialogs/DialogVariables.h"
#include "printing/PrintRecords.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "forms/quickreport/VQRDelegate_AutoFormat.h"
#include "forms/quickreport/VQRDelegate_CellBorder.h"
#include "forms/quickreport/VQRDelegate_HeaderFooter.h"
#include "printing/quickreport/VQRController.h"
#include "printing/quickreport/QRFixture.h"
#include "support/PDFChecks.h"
#include "support/TempFolder.h"

#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace ulmo;

namespace {

// Gives each test a controller over a three-column report, with helpers to read and set cell
// borders and to run a dialog. A test hands in an action that works on the open dialog and a key
// that ends it; checks after the call then read the report itself, so both the dialog's state and
// what reached the document are covered.
class QuickReportDialogs : public AnsweredDialogFixture {
protected:
	void SetUp() override
	{
		AnsweredDialogFixture::SetUp();
		fController = fFactory.FindController(fFactory.NewController());
		fController->SetSelectionListener(nullptr);
		// Inserting at the current column count appends, so City becomes column 0, Name column 1
		// and Amount column 2, the numbers the tests pass to Borders and SetLines.
		for (const char* source : { "City", "Name", "Amount" })
			(void)fController->GetDocument().InsertColumn(fController->GetDocument().CountColumns(), source);
	}

	// The cast is unchecked, so this may be called only on a dialog whose delegate is the border
	// one; BandDelegate has the same condition for the header and footer dialog.
	static VQRDelegate_CellBorder& BorderDelegate(VQzDialog* inDialog) { return *static_cast<VQRDelegate_CellBorder*>(inDialog->GetDelegate()); }
	// The border dialog's chooser has its place once the form runs.
	bool RunBorderDialog(std::function<void(VQzDialog*)> inAction, const char* inKey)
	{
		// The right edge of the last chooser cell is the sign that the cells have been placed.
		// Actions click at cell centres worked out from these rectangles, which would mean nothing
		// while the rectangles are still empty.
		return RunAnswered([&] { return RunCellBorderDialog(*fController); }, std::move(inAction), inKey,
			[](VQzDialog* inDialog) { return BorderDelegate(inDialog).GetChooserCells()[5].fRight > 0; });
	}
	static VQRDelegate_HeaderFooter& BandDelegate(VQzDialog* inDialog) { return *static_cast<VQRDelegate_HeaderFooter*>(inDialog->GetDelegate()); }

	// A failed lookup is recorded with EXPECT because the ASSERT macros cannot be used in a
	// function that returns a value; the caller then goes on with the set as it stands.
	VQRCellBorders Borders(int32_t inColumn, int16_t inSelector) const
	{
		VQRCellBorders borders;
		EXPECT_TRUE(fController->GetDocument().GetCellBorders(inColumn, inSelector, borders));
		return borders;
	}
	// The controller takes a whole border set, so the cell's present set is read first and one
	// line replaced. Passing a fresh set instead would overwrite the other five lines.
	void SetLines(int32_t inColumn, int16_t inSelector, size_t inLine, VQRBorderLine inValue)
	{
		VQRCellBorders borders = Borders(inColumn, inSelector);
		borders.fLines[inLine] = inValue;
		fController->SetCellBorders(inColumn, inSelector, borders);
	}

	// Must stay declared before the factory, which is given its address: members are built in this
	// order and destroyed in reverse, so the database outlives the factory.
	QRTestDatabase fDatabase;
	VQRControllerFactory fFactory { &fDatabase };
	// Found through the factory in SetUp and not deleted here.
	VQRController* fController = nullptr;
};

// Indices into a border set's lines, which run left, inner vertical, right, top, inner horizontal,
// bottom. The letters in Marks and the check box names further down follow the same order, so one
// index serves all three.
constexpr size_t kLeft = 0, kTop = 3;
constexpr int32_t kRed = 0x0000FF; // red in the lowest byte

// Whether the letters of the sides name the line of that index of a border set.
bool Marks(const std::string& inSides, size_t inLine) { return inSides.find("LVRTHB"[inLine]) != std::string::npos; }

// A point inside the chooser's cell, relative to the chooser.
VPoint InsideCell(const MacRect& inCell) { return VPoint { double(inCell.fLeft + inCell.fRight) / 2, double(inCell.fTop + inCell.fBottom) / 2 }; }

} // namespace

// The dialog merges the borders of the selected cells: a line they share is shown as it is, a line
// that differs becomes undefined. Accepting without a change must therefore leave the three left
// lines apart instead of levelling them.
TEST_F(QuickReportDialogs, BordersThatDifferOpenUndefinedAndOnlyDefinedLinesAreWrittenBack)
{
	// Three detail cells: left lines of three kinds, one common top line.
	for (int32_t column = 0; column < 3; ++column) {
		// The kinds come out as 1, 2 and 3 for columns 0, 1 and 2, so no two cells agree on the
		// left line.
		SetLines(column, kQRDetailRow, kLeft, VQRBorderLine { uint8_t(column + 1), 0 });
		SetLines(column, kQRDetailRow, kTop, VQRBorderLine { 2, kRed });
	}
	// The selection counts columns from one while the document counts from zero, so 1 to 3 here
	// covers document columns 0 to 2; row 2 is the detail row.
	fController->GetSelection().SetRange(1, 3, 2, 2);
	ASSERT_TRUE(fController->GetSelection().IsValid());
	VQRCellBorders shown;
	// Each flag starts as the opposite of what is expected below, so an action that never ran
	// could not pass as a success.
	bool verticalEnabled = true, allEnabled = true, rowEnabled = false;
	const bool accepted = RunBorderDialog(
		[&](VQzDialog* inDialog) {
			shown = BorderDelegate(inDialog).GetWorkingSet();
			verticalEnabled = inDialog->IsObjectEnabled("chkVInner", false);
			allEnabled = inDialog->IsObjectEnabled("bAll", false);
			rowEnabled = inDialog->IsObjectEnabled("bRow", false);
		},
		"Return");
	EXPECT_TRUE(accepted);
	// An undefined line carries the colour -1 along with its kind, and the comparison covers both
	// fields.
	EXPECT_EQ(shown.fLines[kLeft], (VQRBorderLine { kQRBorderUndefined, -1 }));
	EXPECT_EQ(shown.fLines[kTop], (VQRBorderLine { 2, kRed }));
	// A list report has no inner vertical line; its rows from the second on have the inner
	// horizontal one.
	EXPECT_FALSE(verticalEnabled);
	// "bAll" needs both inner lines, so the absence of the vertical one is enough to disable it.
	EXPECT_FALSE(allEnabled);
	EXPECT_TRUE(rowEnabled);
	for (int32_t column = 0; column < 3; ++column) {
		EXPECT_EQ(Borders(column, kQRDetailRow).fLines[kLeft].fKind, column + 1) << "each cell keeps its own left line";
		EXPECT_EQ(Borders(column, kQRDetailRow).fLines[kTop], (VQRBorderLine { 2, kRed }));
	}
}

// Follows a line through its three stages: the chooser and colour popup set the current line, a
// button puts it into the working set, and accepting copies the working set to the selected cells.
// A cross table is used because all six lines can be edited there.
TEST_F(QuickReportDialogs, ButtonsPutTheChosenLineOnTheirSidesAndACancelWritesNothing)
{
	fController->GetDocument().SetReportKind(kQRCrossTable);
	// Gives the cell a line that could be lost, so the two "nothing changes" checks have something
	// to detect.
	SetLines(1, 2, kTop, VQRBorderLine { 3, 0 });
	fController->GetSelection().SetRange(0, 0, 0, 0);
	ASSERT_TRUE(fController->GetSelection().IsValid());
	const VQRCellBorders before = Borders(1, 2);

	// Chooser cell 0 ("leave unchanged") with "bAll": every line undefined, no cell changes.
	EXPECT_TRUE(RunBorderDialog(
		[&](VQzDialog* inDialog) {
			VQRDelegate_CellBorder& delegate = BorderDelegate(inDialog);
			EXPECT_TRUE(inDialog->IsObjectEnabled("bAll", false)) << "a cross table has both inner lines";
			// A failed ASSERT inside the action leaves just the lambda, not the test, so the
			// statements after RunBorderDialog still run.
			ASSERT_TRUE(delegate.SelectChooserCell(inDialog, InsideCell(delegate.GetChooserCells()[0])));
			delegate.OnObjectCommand(inDialog, nullptr, VString("bAll"));
			for (const VQRBorderLine& line : delegate.GetWorkingSet().fLines)
				EXPECT_EQ(line.fKind, kQRBorderUndefined);
		},
		"Return"));
	// Undefined lines are skipped on writing, so accepting a set made wholly of them equals
	// leaving the cell alone.
	EXPECT_EQ(Borders(1, 2), before);

	// Changes then a cancel: nothing written.
	EXPECT_FALSE(RunBorderDialog(
		[&](VQzDialog* inDialog) { BorderDelegate(inDialog).OnObjectCommand(inDialog, nullptr, VString("bNone")); }, "Escape"));
	EXPECT_EQ(Borders(1, 2), before);

	// Each button over a red kind-4 line: the sides it marks (L left, V inner vertical, R right,
	// T top, H inner horizontal, B bottom) and the boxes after it.
	struct Case {
		const char* fButton;
		const char* fSides;
	};
	// "bColumn" leaves out H and "bRow" leaves out V. For "bBorder" the sides L, R, T and B are
	// marked, which leaves indices 1 and 4, the inner lines, without a line.
	const Case cases[] = { { "bNone", "" }, { "bBottom", "B" }, { "bBorder", "LRTB" }, { "bAll", "LVRTHB" }, { "bColumn", "LVRTB" }, { "bRow", "LRTHB" } };
	const char* boxes[6] = { "chkLeft", "chkVInner", "chkRight", "chkTop", "chkHInner", "chkBottom" };
	// The cases work on the same cell with no reset between them, so a button must also clear what
	// the one before it drew: "bColumn" comes after "bAll" and has to remove the inner horizontal
	// line.
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fButton);
		EXPECT_TRUE(RunBorderDialog(
			[&](VQzDialog* inDialog) {
				VQRDelegate_CellBorder& delegate = BorderDelegate(inDialog);
				ASSERT_TRUE(delegate.SelectChooserCell(inDialog, InsideCell(delegate.GetChooserCells()[5])));
				// The fifth colour is red. Writing the variable does not by itself tell the
				// delegate, so the change is reported next through the popup's object, and both
				// must come before the button that uses the current line.
				inDialog->SetLongVariable("arColors", 5);
				delegate.OnDataChange(inDialog, inDialog->FindFormObject("Pop-up/Drop-down List3"));
				delegate.OnObjectCommand(inDialog, nullptr, VString(test.fButton));
				for (size_t side = 0; side < 6; ++side)
					EXPECT_EQ(inDialog->GetLongVariable(boxes[side]), Marks(test.fSides, side) ? 1 : 0) << boxes[side];
			},
			"Return"));
		// A side the button does not mark is written as kind 0 with colour 0. That is a defined
		// "no line" which replaces the old one, unlike an undefined line, which would have kept
		// it.
		for (size_t side = 0; side < 6; ++side)
			EXPECT_EQ(Borders(1, 2).fLines[side], Marks(test.fSides, side) ? (VQRBorderLine { 4, kRed }) : (VQRBorderLine { 0, 0 })) << side;
	}
}

// Everything here happens in the working set of one dialog that ends with Escape, so the steps
// build on one another and the last check finds the cell as it began.
TEST_F(QuickReportDialogs, ChooserCellsCheckBoxesAndThePreview)
{
	SetLines(0, kQRDetailRow, kTop, VQRBorderLine { 1, 0 });
	fController->GetSelection().SetRange(1, 1, 2, 2);
	const VQRCellBorders initial = Borders(0, kQRDetailRow);
	EXPECT_FALSE(RunBorderDialog([&](VQzDialog* inDialog) {
		VQRDelegate_CellBorder& delegate = BorderDelegate(inDialog);
		EXPECT_EQ(CountDialogArrayElements(inDialog->GetDialogRecord(), "arColors"), 9);
		// Kind 2 is the current one when the dialog opens; "bRestore" has to return to it as well
		// at the end.
		EXPECT_EQ(delegate.GetCurrentKind(), 2);

		// Strictly inside a cell picks its kind; its edges and the line between two cells pick
		// nothing.
		const std::array<MacRect, 6>& cells = delegate.GetChooserCells();
		// Edges are inclusive, hence the added 1. The two checks after this one fix the layout:
		// cell 1 starts one pixel right of cell 0 and cell 2 one pixel below it, giving two
		// columns of three.
		EXPECT_EQ(cells[5].fRight - cells[0].fLeft + 1, 160) << "the chooser's width";
		EXPECT_EQ(cells[1].fLeft, cells[0].fRight + 1);
		EXPECT_EQ(cells[2].fTop, cells[0].fBottom + 1);
		// fKind is the current kind after the click, so a click that picks nothing expects the
		// kind left by the click before it.
		struct Click {
			VPoint fAt;
			bool fPicks;
			int32_t fKind;
		};
		// The order matters. Cell 3 first sets kind 2, then three clicks on the right edge of cell
		// 0, the top edge of cell 4 and the left edge of cell 1 must all leave it at 2. Cell 5
		// comes last because the steps below rely on kind 4.
		const Click clicks[] = {
			{ InsideCell(cells[3]), true, 2 },
			{ VPoint { double(cells[0].fRight), InsideCell(cells[0]).fY }, false, 2 },
			{ VPoint { InsideCell(cells[4]).fX, double(cells[4].fTop) }, false, 2 },
			{ VPoint { double(cells[0].fRight + 1), InsideCell(cells[1]).fY }, false, 2 },
			{ InsideCell(cells[0]), true, kQRBorderUndefined },
			{ InsideCell(cells[5]), true, 4 },
		};
		for (const Click& click : clicks) {
			EXPECT_EQ(delegate.SelectChooserCell(inDialog, click.fAt), click.fPicks) << click.fAt.fX << "," << click.fAt.fY;
			EXPECT_EQ(delegate.GetCurrentKind(), click.fKind);
		}

		// "chkTop" on takes the current line; off again puts back the initial top line, not none.
		delegate.OnObjectCommand(inDialog, nullptr, VString("bAll"));
		// "bAll" has just set the top line to kind 4, while the cell started with kind 1. Turning
		// the box off must bring back 1, which neither clearing the line nor keeping the button's
		// line would give.
		inDialog->SetLongVariable("chkTop", 0);
		delegate.OnObjectCommand(inDialog, nullptr, VString("chkTop"));
		EXPECT_EQ(delegate.GetWorkingSet().fLines[kTop], (VQRBorderLine { 1, 0 }));
		inDialog->SetLongVariable("chkTop", 1);
		delegate.OnObjectCommand(inDialog, nullptr, VString("chkTop"));
		// The colour is still 0 here, since no colour has been chosen yet in this dialog.
		EXPECT_EQ(delegate.GetWorkingSet().fLines[kTop], (VQRBorderLine { 4, 0 }));

		// Red outline: the preview shows the left edge red, the middle white; "bRestore" goes back.
		inDialog->SetLongVariable("arColors", 5);
		delegate.OnDataChange(inDialog, inDialog->FindFormObject("Pop-up/Drop-down List3"));
		EXPECT_EQ(delegate.GetCurrentColor(), kRed);
		delegate.OnObjectCommand(inDialog, nullptr, VString("bBorder"));
		VPicture preview;
		inDialog->GetPictureVariable("vPreview", preview);
		VRefPtr<VImage> image;
		ASSERT_EQ(preview.GetImage(image), VE_OK);
		EXPECT_EQ(image->GetWidth(), 120);
		// Half the height keeps the sample away from the corners and the horizontal lines, so what
		// it meets at x 10 is the left outline.
		const VColor edge = image->GetPixel(10, image->GetHeight() / 2);
		EXPECT_EQ(edge.fRed, 255);
		// Green tells the two samples apart: red and white both have a red component of 255.
		EXPECT_EQ(edge.fGreen, 0);
		const VColor middle = image->GetPixel(image->GetWidth() / 2, image->GetHeight() / 2);
		EXPECT_EQ(middle.fRed, 255);
		EXPECT_EQ(middle.fGreen, 255);
		delegate.OnObjectCommand(inDialog, nullptr, VString("bRestore"));
		EXPECT_EQ(delegate.GetWorkingSet(), initial);
		EXPECT_EQ(delegate.GetCurrentKind(), 2);
	}, "Escape"));
	EXPECT_EQ(Borders(0, kQRDetailRow), initial);
}

// Needs no dialog or fixture, as both conversions depend on their arguments alone: value, unit and
// points per inch.
TEST(QuickReportHeights, PointsShowInTheUnitAndComeBackToTheNearestPoint)
{
	struct Case {
		double fPoints;
		uint8_t fUnit;
		double fShown;
	};
	// Unit 0 is points, 1 centimetres and 2 inches; an unknown unit such as 7 is treated as
	// points. At 72 points per inch, 36 points are 0.5 inch.
	const Case shown[] = { { 25, 0, 25 }, { 25, 1, 25.0 / 72 * 2.54 }, { 36, 2, 0.5 }, { 25, 7, 25 } };
	for (const Case& c : shown)
		EXPECT_DOUBLE_EQ(QRPointsToUnit(c.fPoints, c.fUnit, 72), c.fShown) << c.fUnit;
	struct Back {
		double fValue;
		uint8_t fUnit;
		int16_t fPoints;
	};
	// One centimetre is 72 / 2.54 = 28.35 points, which rounds to 28. Halves round away from zero,
	// so 12.5 gives 13 and -12.5 gives -13. The last row is the rounded display of 25 points,
	// which still returns to 25.
	const Back back[] = { { 1, 1, 28 }, { 0.5, 2, 36 }, { 12.5, 0, 13 }, { -12.5, 0, -13 }, { 40, 9, 40 }, { 0.8819, 1, 25 } };
	for (const Back& c : back)
		EXPECT_EQ(QRUnitToPoints(c.fValue, c.fUnit, 72), c.fPoints) << c.fValue << " in " << int(c.fUnit);
}

// Here the dialog edits a border set in memory, with no cells behind it. An accept replaces the
// whole set, where the dialog for cells would skip undefined lines.
TEST_F(QuickReportDialogs, ABorderSetOfNoCellsOffersTheInnerLinesItIsGivenAndIsReplacedOnlyWhenAccepted)
{
	VQRCellBorders set;
	set.fLines[kLeft] = VQRBorderLine { 3, kRed };
	const VQRCellBorders given = set;
	// The inner lines offered as the caller says; no report's selection decides.
	struct Case {
		bool fVertical, fHorizontal;
	};
	for (const Case inner : { Case { true, false }, Case { false, true }, Case { true, true } }) {
		SCOPED_TRACE(std::to_string(inner.fVertical) + std::to_string(inner.fHorizontal));
		// The first two start as the opposite of the expected value, so they prove that the action
		// ran and read the dialog.
		bool vertical = !inner.fVertical, horizontal = !inner.fHorizontal, all = false;
		VQRCellBorders shown;
		EXPECT_FALSE(RunAnswered([&] { return RunCellBorderDialogForSet(set, inner.fVertical, inner.fHorizontal); },
			[&](VQzDialog* inDialog) {
				shown = BorderDelegate(inDialog).GetWorkingSet();
				vertical = inDialog->IsObjectEnabled("chkVInner", false);
				horizontal = inDialog->IsObjectEnabled("chkHInner", false);
				all = inDialog->IsObjectEnabled("bAll", false);
				// Changes the working set just before Escape, so the cancel has an edit to
				// discard.
				BorderDelegate(inDialog).OnObjectCommand(inDialog, nullptr, VString("bBorder"));
			},
			"Escape", [](VQzDialog* inDialog) { return BorderDelegate(inDialog).GetChooserCells()[5].fRight > 0; }));
		EXPECT_EQ(shown, given);
		EXPECT_EQ(vertical, inner.fVertical);
		EXPECT_EQ(horizontal, inner.fHorizontal);
		EXPECT_EQ(all, inner.fVertical && inner.fHorizontal);
		EXPECT_EQ(set, given) << "a cancel keeps the set";
	}

	// Accepted: the set edited replaces the given one whole, an undefined line included.
	VQRCellBorders edited;
	EXPECT_TRUE(RunAnswered([&] { return RunCellBorderDialogForSet(set, false, false); },
		[&](VQzDialog* inDialog) {
			VQRDelegate_CellBorder& delegate = BorderDelegate(inDialog);
			ASSERT_TRUE(delegate.SelectChooserCell(inDialog, InsideCell(delegate.GetChooserCells()[5])));
			inDialog->SetLongVariable("chkBottom", 1);
			delegate.OnObjectCommand(inDialog, nullptr, VString("chkBottom"));
			// The current line is now the undefined one, so the top box takes an undefined line
			// while the bottom keeps the kind 4 it received before. Reversing the two picks would
			// swap the results.
			ASSERT_TRUE(delegate.SelectChooserCell(inDialog, InsideCell(delegate.GetChooserCells()[0])));
			inDialog->SetLongVariable("chkTop", 1);
			delegate.OnObjectCommand(inDialog, nullptr, VString("chkTop"));
			// Copied while the dialog is open, so the set written by the accept can be compared
			// with what was last on show.
			edited = delegate.GetWorkingSet();
		},
		"Return", [](VQzDialog* inDialog) { return BorderDelegate(inDialog).GetChooserCells()[5].fRight > 0; }));
	EXPECT_EQ(set, edited);
	EXPECT_EQ(set.fLines[5], (VQRBorderLine { 4, 0 }));
	EXPECT_EQ(set.fLines[kLeft], (VQRBorderLine { 3, kRed }));
	EXPECT_EQ(set.fLines[kTop].fKind, kQRBorderUndefined);
}

TEST_F(QuickReportDialogs, HeaderAndFooterEditedInUnitsWithCodesAndWrittenBackOnlyWhenAccepted)
{
	VQRDocument& document = fController->GetDocument();
	// True selects the header and false the footer; texts 0, 1 and 2 are the left, centre and
	// right parts.
	document.HeaderFooter(true).fHeight = 25;
	document.HeaderFooter(true).fTexts[0] = "Left";
	document.HeaderFooter(false).fTexts[2] = "Foot";
	document.HeaderFooter(false).fFont.fSize = 11;
	// The preview depends on a printer destination; the last part of this test switches to a text
	// file and finds the preview empty.
	ASSERT_TRUE(fController->SetDestination(kQRDestinationPrinter, "*"));
	// The setup above changed the document, so the flag is cleared to let later checks speak for
	// the dialogs alone.
	document.ClearModified();
	VQROutput_Printer::PageRect paper, area;
	// The cast relies on the printer destination set above. The output object is a temporary that
	// lasts until the end of this statement, by which time the rectangles have been filled in.
	static_cast<VQROutput_Printer*>(document.GetOutputSettings()->CreateOutput(document).get())->GetPageRectsOld(paper, area);

	// Edited in both bands, then cancelled: the document stays as it was.
	EXPECT_FALSE(RunAnswered([&] { return RunHeaderFooterDialog(*fController); },
		[&](VQzDialog* inDialog) {
			inDialog->SetTextVariable("vLeft", VString("changed"));
			BandDelegate(inDialog).OnDataChange(inDialog, inDialog->FindFormObject("vLeft"));
			inDialog->SetLongVariable("tEditWhat", 2);
			BandDelegate(inDialog).OnDataChange(inDialog, inDialog->FindFormObject("Variable11"));
			inDialog->SetTextVariable("vRight", VString("changed too"));
			BandDelegate(inDialog).OnDataChange(inDialog, inDialog->FindFormObject("vRight"));
		},
		"Escape"));
	EXPECT_EQ(document.HeaderFooter(true).fTexts[0], "Left");
	EXPECT_EQ(document.HeaderFooter(false).fTexts[2], "Foot");
	EXPECT_FALSE(document.IsModified());

	// The height entry's display format: points, then centimetres.
	auto heightFormat = [](VQzDialog* inDialog) {
		// A Pascal string keeps its length in the first byte, so 256 bytes hold the longest
		// possible one. If the entry is not found the length stays 0 and the result is empty,
		// which lets this lambda double as the test for whether the dialog is ready.
		uint8_t format[256] = {};
		if (VFormObject* entry = inDialog->FindFormObject("Variable7"))
			entry->GetFormatPascal(format);
		return std::string(reinterpret_cast<const char*>(format + 1), format[0]);
	};
	double shownHeight = 0;
	std::string afterPopup, afterButton, keptHeader, shownFooterSize, centimetreFormat;
	sLONG plainAfterOff = 0;
	double previewWidth = 0, previewHeight = 0;
	EXPECT_TRUE(RunAnswered([&] { return RunHeaderFooterDialog(*fController); },
		[&](VQzDialog* inDialog) {
			VQRDelegate_HeaderFooter& delegate = BandDelegate(inDialog);
			VPicture preview;
			inDialog->GetPictureVariable("vPreview", preview);
			(void)preview.GetNaturalSize(previewWidth, previewHeight);
			// Centimetres: 25 points show as 0.88; 1 centimetre is 28 points.
			inDialog->SetLongVariable("tUnits", 2);
			// The popup counts from one and the document's unit from zero, so item 2 is stored as
			// unit 1 when the dialog is accepted.
			delegate.OnDataChange(inDialog, inDialog->FindFormObject("Variable10"));
			shownHeight = inDialog->GetRealVariable("vHeight");
			centimetreFormat = heightFormat(inDialog);
			inDialog->SetRealVariable("vHeight", 1);
			delegate.OnDataChange(inDialog, inDialog->FindFormObject("Variable7"));
			// The popup's second code is the time; the third button of a side the page number.
			inDialog->SetLongVariable("tCodeLeft", 2);
			delegate.OnDataChange(inDialog, inDialog->FindFormObject("tCodeLeft"));
			afterPopup = inDialog->GetTextVariable("vLeft").ToUTF8();
			// The code goes after the text already there, so the popup's "#H" and this button's
			// "#P" add up to "Left#H#P".
			delegate.OnObjectCommand(inDialog, nullptr, VString("tCodeLeft3"));
			afterButton = inDialog->GetTextVariable("vLeft").ToUTF8();
			// To the footer and back: the header's edits stay.
			inDialog->SetLongVariable("tEditWhat", 2);
			// Changing band has to put the header's edits aside and load the footer's values, as
			// both share the same entries; the size read next is therefore the footer's 11.
			delegate.OnDataChange(inDialog, inDialog->FindFormObject("Variable11"));
			VString size;
			GetDialogArrayElementString(inDialog->GetDialogRecord(), "arSize403", GetDialogArrayCurrentElement(inDialog->GetDialogRecord(), "arSize403"), size);
			shownFooterSize = size.ToUTF8();
			inDialog->SetLongVariable("cbFace405", 1);
			// Turns on bold while the footer is shown. The checks after the accept find the style
			// on the footer and not on the header, so a style stays with its band.
			delegate.OnObjectCommand(inDialog, nullptr, VString("cbFace405"));
			inDialog->SetLongVariable("tEditWhat", 1);
			delegate.OnDataChange(inDialog, inDialog->FindFormObject("Variable11"));
			keptHeader = inDialog->GetTextVariable("vLeft").ToUTF8();
			// The plain box turned off alone comes back on.
			inDialog->SetLongVariable("cbFace404", 0);
			delegate.OnObjectCommand(inDialog, nullptr, VString("cbFace404"));
			plainAfterOff = inDialog->GetLongVariable("cbFace404");
		},
		"Return", [&](VQzDialog* inDialog) { return heightFormat(inDialog) == "###,##0"; }));
	EXPECT_EQ(centimetreFormat, "###,##0.00");
	// 25 / 72 * 2.54 is 0.88194, hence the tolerance.
	EXPECT_NEAR(shownHeight, 0.8819, 0.0001);
	EXPECT_EQ(afterPopup, "Left#H");
	EXPECT_EQ(afterButton, "Left#H#P");
	EXPECT_EQ(keptHeader, "Left#H#P");
	EXPECT_EQ(shownFooterSize, "11") << "a size the list lacks is offered as it is";
	EXPECT_EQ(plainAfterOff, 1);
	EXPECT_EQ(previewWidth, paper.fWidth) << "the preview is a page of the print record";
	EXPECT_EQ(previewHeight, paper.fHeight);
	// Confirms an upright page, for which a preview with width and height exchanged would fail the
	// two checks above.
	EXPECT_GT(paper.fHeight, paper.fWidth);
	EXPECT_EQ(document.HeaderFooter(true).fHeight, 28);
	EXPECT_EQ(document.HeaderFooter(true).fTexts[0], "Left#H#P");
	EXPECT_EQ(document.HeaderFooter(false).fTexts[2], "Foot");
	EXPECT_EQ(document.HeaderFooter(false).fFont.fSize, 11);
	EXPECT_EQ(document.HeaderFooter(false).fFont.fStyle, kQRStyleBold);
	EXPECT_EQ(document.HeaderFooter(true).fFont.fStyle, 0);
	EXPECT_EQ(document.fUnit, 1);
	EXPECT_TRUE(document.IsModified());

	// Another destination: no preview, the rest works.
	ASSERT_TRUE(fController->SetDestination(kQRDestinationTextFile, "out.txt"));
	bool previewEmpty = false;
	EXPECT_TRUE(RunAnswered([&] { return RunHeaderFooterDialog(*fController); },
		[&](VQzDialog* inDialog) {
			VPicture preview;
			inDialog->GetPictureVariable("vPreview", preview);
			previewEmpty = preview.IsEmpty();
			inDialog->SetTextVariable("vCenter", VString("Middle"));
			BandDelegate(inDialog).OnDataChange(inDialog, inDialog->FindFormObject("vCenter"));
		},
		"Return"));
	EXPECT_TRUE(previewEmpty);
	EXPECT_EQ(document.HeaderFooter(true).fTexts[1], "Middle");
}

TEST_F(QuickReportDialogs, PageSetupOfAPrintedReportChangesThePrintRecordOnlyWhenAccepted)
{
	VQRDocument& document = fController->GetDocument();
	InitDefaultPrintRecord();
	// The bytes are copied because the record can change in place; a kept pointer would compare
	// the record with itself.
	const std::vector<uBYTE> before(reinterpret_cast<const uBYTE*>(*GetCurrentPrintRecord()), reinterpret_cast<const uBYTE*>(*GetCurrentPrintRecord()) + kPrintRecordSize);
	EXPECT_FALSE(fController->RunPageSetup()) << "a text file has no page setup";
	ASSERT_TRUE(fController->SetDestination(kQRDestinationPrinter, "*"));
	document.ClearModified();

	// Cancelled after a choice: the record stays, the report is not changed.
	EXPECT_FALSE(RunAnswered([&] { return fController->RunPageSetup(); }, [](VQzDialog* inDialog) { inDialog->SetLongVariable("rLandscape", 1); }, "Escape"));
	EXPECT_TRUE(std::equal(before.begin(), before.end(), reinterpret_cast<const uBYTE*>(*GetCurrentPrintRecord())));
	EXPECT_FALSE(document.IsModified());

	// Landscape at 5000 percent: the record's settings turn and the scale stops at 1000.
	bool portraitShown = false;
	EXPECT_TRUE(RunAnswered([&] { return fController->RunPageSetup(); },
		[&](VQzDialog* inDialog) {
			portraitShown = inDialog->GetLongVariable("rPortrait") == 1 && CountDialogArrayElements(inDialog->GetDialogRecord(), "arPapers") > 0;
			// The two radio variables are written one by one, so the action clears portrait itself
			// to leave exactly one of them at 1.
			inDialog->SetLongVariable("rPortrait", 0);
			inDialog->SetLongVariable("rLandscape", 1);
			inDialog->SetRealVariable("vScale", 5000);
		},
		"Return"));
	EXPECT_TRUE(portraitShown);
	// The settings are rebuilt from the print record, not taken from the dialog, so they show what
	// the accept stored.
	VRefPtr<VPrintSettings> settings = CreatePrintSettingsFromPrintRecord();
	ASSERT_TRUE(settings);
	EXPECT_TRUE(settings->IsLandscape());
	EXPECT_EQ(settings->GetScale(), 1000);
	EXPECT_GT(settings->GetPageWidth(), settings->GetPageHeight());
	EXPECT_TRUE(document.IsModified());
	// Returns the print record to its default, so a landscape page at 1000 percent is not left
	// behind.
	InitDefaultPrintRecord();
}

TEST_F(QuickReportDialogs, APrintedReportAsksThePrintDialogUnlessItIsToldNotTo)
{
	// Enough rows to fill four pages, which makes a print of the first page alone tell apart from
	// a full one.
	for (int32_t i = 0; i < 150; ++i)
		fDatabase.AddPerson("Person " + std::to_string(i), i % 2 ? "Lyon" : "Paris", 2000 + i % 5, i);
	qztest::TempFolder folder("qz-qr-print-dialog");
	ASSERT_TRUE(SetPrinterName(VString("Document Writer")));
	InitDefaultPrintRecord();
	struct Run {
		const char* fName;
		const char* fDestination;
		bool fDialogs;
		const char* fKey; // the answer to the print dialog; null: none may show
		int fPages; // 0: nothing printed
	};
	// An accepted dialog prints its page range, here the first page alone.
	const Run runs[] = {
		{ "cancelled", "", true, "Escape", 0 },
		{ "the first page", "", true, "Return", 1 },
		{ "no dialogs asked for", "", false, nullptr, 4 },
		{ "\"*\" asks nothing", "*", true, nullptr, 4 },
	};
	for (const Run& run : runs) {
		SCOPED_TRACE(run.fName);
		// Starts each run from the default record, so nothing an accepted dialog left there can
		// shape the next run.
		InitDefaultPrintRecord();
		// The position in the array gives each run its own file name, so a run that prints nothing
		// cannot be mistaken for an earlier one that did.
		const std::string pdf = folder.Path("run" + std::to_string(&run - runs) + ".pdf");
		SetPrintDestinationFile(VString(pdf.c_str()));
		ASSERT_TRUE(fController->SetDestination(kQRDestinationPrinter, run.fDestination));
		fController->SetShowPrintDialogs(run.fDialogs);
		bool printed = false;
		if (run.fKey) {
			printed = RunAnswered([&] { return fController->RunReport(); },
				[](VQzDialog* inDialog) {
					inDialog->SetLongVariable("rRange", 1);
					inDialog->SetLongVariable("rAllPages", 0);
					inDialog->SetRealVariable("vFrom", 1);
					inDialog->SetRealVariable("vTo", 1);
				},
				run.fKey, [](VQzDialog* inDialog) { return IsDialogVariableDefined(inDialog->GetDialogRecord(), "vCopies"); });
		} else {
			// No responder is set up on this path, since no dialog is expected to appear.
			RunInDialogTask([&](VQzTask*) { printed = fController->RunReport(); });
		}
		SetPrintDestinationFile(VString());
		EXPECT_EQ(printed, run.fPages > 0);
		// The reader reports -1 pages when there is no PDF, which is what the cancelled run
		// expects.
		EXPECT_EQ(qztest::ReadPDFInfo(pdf).fPages, run.fPages > 0 ? run.fPages : -1);
	}
	fController->SetShowPrintDialogs(true);
}

TEST_F(QuickReportDialogs, AnAutomaticFormatGivesEveryCellItsLookOnlyWhenAccepted)
{
	VQRDocument& document = fController->GetDocument();
	// Sorting on one column gives the report its break row, which the loop below addresses as
	// selector 1.
	document.SetSortOrder({ 1 });
	// A line that none of the formats would produce: the cancel must keep it and the accepted
	// formats must replace it.
	SetLines(1, kQRDetailRow, kTop, VQRBorderLine { 4, kRed });
	const VQRCellBorders before = Borders(1, kQRDetailRow);
	sLONG area = 0;
	EXPECT_FALSE(RunAnswered([&] { return RunAutoFormatDialog(*fController); },
		[&](VQzDialog* inDialog) {
			area = inDialog->GetLongVariable("Lon_reportArea");
			inDialog->SetLongVariable("rPlain", 0);
			inDialog->SetLongVariable("rGrid", 1);
		},
		"Escape"));
	EXPECT_EQ(area, fController->GetAreaID()) << "the form names the report by its area";
	EXPECT_EQ(Borders(1, kQRDetailRow), before);

	struct Case {
		const char* fChoice;
		uint8_t fKind;
		bool fBoldTitles;
		int32_t fStripe;
	};
	// The formats are applied one after another to the same report, so each must undo the one
	// before: "rPlain" comes last and has to remove the bold titles and the stripe colour set by
	// "rStriped". A stripe of -1 stands for no colour.
	const Case cases[] = { { "rGrid", 1, false, -1 }, { "rStriped", 0, true, 0xE8E8E8 }, { "rPlain", 0, false, -1 } };
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fChoice);
		EXPECT_TRUE(RunAnswered([&] { return RunAutoFormatDialog(*fController); },
			[&](VQzDialog* inDialog) {
				for (const char* choice : { "rPlain", "rGrid", "rStriped" })
					inDialog->SetLongVariable(choice, std::string(choice) == c.fChoice ? 1 : 0);
			},
			"Return"));
		// Every column, every row: titles, details, the break row and the grand total.
		for (int32_t column = 0; column < 3; ++column) {
			// The cast gives the plain 1 the same type as the row constants, which a braced list
			// in a range loop requires.
			for (const int16_t selector : { kQRTitleRow, kQRDetailRow, int16_t(1), kQRGrandTotalRow })
				for (const VQRBorderLine& line : Borders(column, selector).fLines)
					EXPECT_EQ(line.fKind, c.fKind) << column << "," << selector;
			VQRFontInfo title, detail;
			ASSERT_TRUE(document.GetCellFont(title, column, kQRTitleCode));
			ASSERT_TRUE(document.GetCellFont(detail, column, kQRDetailCode));
			EXPECT_EQ((title.fStyle & kQRStyleBold) != 0, c.fBoldTitles);
			EXPECT_EQ(detail.fFrameColor, c.fStripe);
		}
	}
}
