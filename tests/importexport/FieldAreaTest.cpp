// The field area of the editors: rows laid out from left to right at the widths of their
// columns, drags of their edges (on screen only, or moving the characters of fixed-width
// columns), splits of a fixed-width column, and the preview drawn cell by cell under the rows.

#include "IEFixture.h"
#include "../runtime/RuntimeTestSupport.h"

#include "importexport/editor/FieldArea.h"
#include "importexport/editor/FieldMenu.h"
#include "importexport/editor/ValueTypeIcons.h"
#include "importexport/editor/ImportExportDelegate.h"
#include "importexport/engine/IE.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VWindow.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "widgets/hierlist/VTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace ulmo;
using namespace ietest;

namespace {

// Drives the field area as a user would and checks the result in two places: the columns held by
// the settings and the draw calls recorded by a graphic context. A test builds settings, puts an
// import or export controller over them, takes the controller's area, and then presses, moves and
// releases the mouse or sends keys. Plain MouseDown and MouseMove calls use the area's own
// coordinates, while the Area... calls take window coordinates with the rectangle where the area
// lies. The controllers hold plain pointers to their settings, so the settings are declared first
// and outlive them. Tests that inject input into the shared window server reset it at their end,
// so that no held key or button reaches the next test.
const std::vector<FakeField> kCustomer = { { 0, 40, "Name" }, { 2, 0, "Notes" }, { 1, 0, "Balance" } };

// Reads the widths in characters from the controller's rows rather than from the area's views, so
// a test can tell a change of the columns from one of the pixels on screen.
std::vector<sWORD> Widths(const ImportExportDelegate& inController)
{
	std::vector<sWORD> widths;
	for (const auto& row : inController.GetRows())
		widths.push_back(row->GetWidth());
	return widths;
}

// Each row starts where the one before it ends.
void ExpectRowsSideBySide(const IE_PlugIn& inArea)
{
	const auto& rows = inArea.GetItemViews();
	// Starts at the second row, so an area with one row or none passes without a check.
	for (size_t i = 1; i < rows.size(); ++i)
		EXPECT_EQ(rows[i]->GetLeft(), rows[i - 1]->GetRight()) << "row " << i;
}

// The pixels a drag moves to take a fixed-width row of 5 characters to that many: the
// widths snap to whole characters, so the move ends inside the character aimed at.
int32_t MoveToChars(const IE_PlugIn& inArea, int32_t inFrom, int32_t inTo)
{
	// Aims half a character past the wanted count, so rounding to whole pixels cannot fall back to
	// the count below. With characters 6 pixels wide, 8 characters aim at 8.5 * 6 + 8 = 59 pixels.
	const double target = (inTo + 0.5) * inArea.GetCharWidth() + 8;
	// The result is a distance from the row's present right edge, negative when the row gets
	// narrower.
	return int32_t(std::lround(target)) - inArea.PixelWidthOfChars(inFrom);
}

// Fixture of the tests that need files or a table: FixedImport makes the settings of a fixed-width
// import, and the structure offers the table that the settings and the tips refer to. GoogleTest
// builds a new fixture for each test, so a table added to the structure in one test is gone in the
// next.
class FieldArea : public IEFiles {
protected:
	// A fixed-width import of the file, in columns of those widths.
	std::unique_ptr<IE_Settings> FixedImport(const std::vector<sWORD>& inWidths)
	{
		// Two records of 15 characters, a different letter in each run of five, so a cell of the
		// preview shows by its text which record and which characters it was cut from.
		WriteBytes(fFolder.GetPath() / "fixed.txt", "AAAAABBBBBCCCCC\r\nDDDDDEEEEEFFFFF\r\n");
		// The settings keep a pointer to the fixture's structure, which lives until the test is
		// over.
		auto settings = std::make_unique<IE_Settings>(1, true, nullptr, &fStructure);
		settings->fRecordDelimiter = "\r\n";
		// EXPECT and not ASSERT: a GoogleTest ASSERT returns without a value and does not compile
		// in a function that returns one.
		EXPECT_TRUE(settings->SetFileAndFormat(PathOf("fixed.txt"), kIEFormatFixedText));
		// The columns are added by hand in the order given, and callers may pass widths that do
		// not add up to the 15 characters of a record.
		for (sWORD width : inWidths)
			(void)settings->AddImportItem(kIEKindAlpha, VString(), width);
		return settings;
	}

	FakeStructure fStructure{ kCustomer, "Customers" };
};

} // namespace

// Checks that dragging an edge in a fixed-width import only shares out the record's 15 characters
// again: what one column gains its neighbour loses, a column left with none disappears, and what
// the last column gives up becomes a new column.
TEST_F(FieldArea, FixedWidthImportDragsMoveCharactersBetweenNeighbours)
{
	struct DragCase {
		const char* fWhat;
		int fPressRow; // the row whose right edge is pressed; -1: the left edge of row 1
		int fToChars; // the characters of the dragged row the move aims at
		std::vector<sWORD> fWidths;
	};
	// Starting from 5, 5, 5: widening the first column to 8 leaves 2 of the second's 5 characters.
	// Aiming at 12 goes past the 10 characters the two columns share, so the first stops at 10 and
	// the second is gone. Dragging the first onto its own left edge gives its 5 characters to the
	// second, which makes 10 and 5.
	const DragCase kCases[] = {
		{ "three characters wider", 0, 8, { 8, 2, 5 } },
		{ "three characters narrower", 0, 2, { 2, 8, 5 } },
		{ "past the next column's last character", 0, 12, { 10, 5 } },
		{ "onto its own left edge", 0, -1, { 10, 5 } },
		{ "the left edge of row 2 moves row 1's", -1, 7, { 7, 3, 5 } },
		{ "the last column narrower: the rest a new column", 2, 3, { 5, 5, 3, 2 } },
		{ "the last column cannot grow", 2, 9, { 5, 5, 5 } },
	};
	for (const DragCase& c : kCases) {
		// New settings for each case, since a drag rewrites the columns and the next case must
		// start from 5, 5, 5 again.
		auto settings = FixedImport({ 5, 5, 5 });
		IE_ImportDelegate controller(true, settings.get(), true);
		IE_PlugIn& area = controller.GetFieldArea();
		area.SyncRows();
		// The pixel checks below rest on this: a fixed-width row is as wide on screen as its
		// characters measure.
		ASSERT_EQ(area.GetItemView(0).GetWidth(), area.PixelWidthOfChars(5));
		// The left edge of the second row and the right edge of the first lie at the same x, and a
		// press there is expected to resize the first row in both cases.
		const int32_t x = c.fPressRow < 0 ? area.GetItemView(1).GetLeft() : area.GetItemView(size_t(c.fPressRow)).GetRight();
		// A negative aim moves left by the row's whole width, which puts its right edge on its
		// left one and leaves it no characters.
		const int32_t move = c.fToChars < 0 ? -area.PixelWidthOfChars(5) : MoveToChars(area, 5, c.fToChars);
		area.MouseDown(x, 5, 1);
		// Without this check a press that missed the edge would show up later as a wrong width,
		// which says less about the cause.
		ASSERT_TRUE(area.IsDragging()) << c.fWhat;
		// The mouse moves a pixel at a time, as a hand does.
		for (int32_t step = 1; step <= std::abs(move); ++step)
			area.MouseMove(x + (move < 0 ? -step : step));
		area.MouseUp();
		EXPECT_EQ(Widths(controller), c.fWidths) << c.fWhat;
		// Adds the widths up again from the controller, so a character lost or counted twice is
		// caught apart from the list compared above.
		sWORD total = 0;
		for (sWORD width : Widths(controller))
			total += width;
		EXPECT_EQ(total, 15) << c.fWhat << ": the columns keep the record's length";
		// ASSERT, because the loop below indexes the expected widths by row, and a row too many
		// would read past their end.
		ASSERT_EQ(area.CountRows(), c.fWidths.size()) << c.fWhat;
		for (size_t i = 0; i < area.CountRows(); ++i)
			EXPECT_EQ(area.GetItemView(i).GetWidth(), area.PixelWidthOfChars(c.fWidths[i])) << c.fWhat << ", row " << i;
		ExpectRowsSideBySide(area);
	}
}

// Contrasts two kinds of export drag: in a delimited format the pixels change and the column's
// width in characters stays, while in a fixed-width format the row snaps to whole characters and
// the column takes them.
TEST_F(FieldArea, ExportDragsSnapToCharactersOrStopAtTheNarrowestRow)
{
	struct DragCase {
		sLONG fFormat;
		int32_t fMove;
		int32_t fPixels; // the first row's width after the drag; -1: snapped to its characters
	};
	// A row of the delimited export starts 100 pixels wide, so a move of 24 ends at 124, and a
	// move of -90 would leave 10 and stops at the narrowest width instead.
	const DragCase kCases[] = {
		{ kIEFormatText, 24, 124 },
		{ kIEFormatText, -90, kIEMinRowWidth },
		{ kIEFormatFixedText, 24, -1 },
		{ kIEFormatFixedText, -40, -1 },
	};
	for (const DragCase& c : kCases) {
		auto settings = ExportSettings(fStructure, c.fFormat, "out.txt");
		IE_ExportDelegate controller(true, settings.get(), true);
		IE_PlugIn& area = controller.GetFieldArea();
		area.SyncRows();
		const int32_t before = area.GetItemView(0).GetWidth();
		// Kept so the delimited cases can show that the column's own width did not follow the
		// screen.
		const sWORD charsBefore = settings->GetExportItems()[0]->GetWidth();
		const int32_t x = area.GetItemView(0).GetRight();
		area.MouseDown(x, 5, 1);
		area.MouseMove(x + c.fMove);
		area.MouseUp();
		const int32_t after = area.GetItemView(0).GetWidth();
		if (c.fPixels >= 0) {
			EXPECT_EQ(after, c.fPixels) << "format " << c.fFormat << " moved " << c.fMove;
			EXPECT_EQ(settings->GetExportItems()[0]->GetWidth(), charsBefore) << "a variable-width drag changes only the screen";
		} else {
			// The expected count comes from the width the mouse asked for, before any snapping.
			// The row must then be as wide as that many characters, not as wide as the mouse left
			// it.
			const int32_t chars = area.CharsOfPixelWidth(before + c.fMove);
			EXPECT_EQ(settings->GetExportItems()[0]->GetWidth(), chars) << "moved " << c.fMove;
			EXPECT_EQ(after, area.PixelWidthOfChars(chars));
		}
		ExpectRowsSideBySide(area);
	}
	// A drag in two moves with the area drawn between them: the characters of the whole move.
	{
		auto fixed = ExportSettings(fStructure, kIEFormatFixedText, "out.txt");
		IE_ExportDelegate controller(true, fixed.get(), true);
		IE_PlugIn& area = controller.GetFieldArea();
		area.SyncRows();
		const int32_t before = area.GetItemView(0).GetWidth();
		const int32_t x = area.GetItemView(0).GetRight();
		// Measuring a snapped row must give back its own count. If the two conversions did not
		// agree, a row would change its width by being measured again.
		const int32_t old = area.GetRowChars(0);
		EXPECT_EQ(area.CharsOfPixelWidth(before), old) << "a snapped row measures its characters again";
		// Two moves of under a character each, together past the next one.
		int32_t boundary = before;
		// Walks pixel by pixel to the first width that measures as one character more, so the test
		// does not depend on the font's character width.
		while (area.CharsOfPixelWidth(boundary) <= area.CharsOfPixelWidth(before))
			++boundary;
		// Half the distance, rounded up, so that two moves together reach the boundary. For a
		// distance of 7 pixels each move is 4, and the second ends 8 pixels from the start.
		const int32_t half = (boundary - before + 1) / 2;
		VRecordingGraphicContext context;
		area.MouseDown(x, 5, 1);
		area.MouseMove(x + half);
		// The draw between the moves is the point of this block: drawing may place the rows again
		// from their characters, and the pixels of the first move, too few for a character, must
		// survive that.
		area.Draw(context, { 0, 0, 800, 200 });
		area.MouseMove(x + 2 * half);
		area.MouseUp();
		EXPECT_EQ(fixed->GetExportItems()[0]->GetWidth(), old + 1) << "a redraw during the drag lost its first move";
	}
	// A row at the narrowest width is not narrowed further.
	auto settings = ExportSettings(fStructure, kIEFormatText, "out.txt");
	IE_ExportDelegate controller(true, settings.get(), true);
	IE_PlugIn& area = controller.GetFieldArea();
	area.SyncRows();
	// The first pass brings the row down to the narrowest width; the second starts a new drag from
	// there and must leave it as it is.
	for (int pass = 0; pass < 2; ++pass) {
		const int32_t x = area.GetItemView(0).GetRight();
		area.MouseDown(x, 5, 1);
		area.MouseMove(x - 90);
		area.MouseUp();
	}
	EXPECT_EQ(area.GetItemView(0).GetWidth(), kIEMinRowWidth);
}

// Checks which columns can be split: the two parts together hold the old column's characters, the
// new column comes right after it, and a column of 2 characters is refused.
TEST_F(FieldArea, SplittingAFixedWidthColumn)
{
	struct SplitCase {
		sWORD fWidth;
		bool fSplit;
		std::vector<sWORD> fWidths;
	};
	// The first column is always 3 wide and is not touched. The second splits 12 into 10 and 2, 7
	// into 4 and 3, and 3 into 2 and 1, so the parts need not be equal.
	const SplitCase kCases[] = {
		{ 12, true, { 3, 10, 2 } },
		{ 7, true, { 3, 4, 3 } },
		{ 3, true, { 3, 2, 1 } },
		{ 2, false, { 3, 2 } },
	};
	for (const SplitCase& c : kCases) {
		auto settings = FixedImport({ 3, c.fWidth });
		IE_ImportDelegate controller(true, settings.get(), true);
		IE_PlugIn& area = controller.GetFieldArea();
		// The split works on the current row, which is set here without any press and therefore
		// without a selection.
		controller.SetCurrentRow(1);
		EXPECT_EQ(area.SplitCurrentRow(), c.fSplit) << c.fWidth;
		EXPECT_EQ(Widths(controller), c.fWidths) << c.fWidth;
		ASSERT_EQ(area.CountRows(), c.fWidths.size());
		if (c.fSplit) {
			// Rows count from 0: the split column stays at 1 and the part cut off it sits at 2,
			// which also becomes the selected row.
			EXPECT_EQ(controller.GetCurrentRow(), 2u) << "the new column becomes current";
			EXPECT_TRUE(area.GetItemView(2).IsSelected());
		}
		ExpectRowsSideBySide(area);
	}
}

// Widens a row, draws 80 records and sorts the recorded texts into names and balances, to show
// that the preview stops after 50 lines and places its cells by the rows' present positions rather
// than their original ones.
TEST_F(FieldArea, ThePreviewDrawsAtMost50LinesEachValueUnderItsRow)
{
	auto settings = ExportSettings(fStructure, kIEFormatText, "out.txt");
	MemoryRecords records;
	// More records than the preview shows. Each has its own number in the name and in the balance,
	// so the first and last lines drawn can be recognized.
	for (int r = 1; r <= 80; ++r)
		records.fRows.push_back({ Text(("n" + std::to_string(r)).c_str()), Text("note"), RealValue(r) });
	IE_ExportDelegate controller(true, settings.get(), true);
	controller.SetRecordSource(&records);
	IE_PlugIn& area = controller.GetFieldArea();
	// The first row widened on screen: the cells follow it.
	area.MouseDown(area.GetItemView(0).GetRight(), 5, 1);
	// The row's right edge is read before the move takes effect, so it is still at 100 and the
	// drag ends at 130, where the second row must then start.
	area.MouseMove(area.GetItemView(0).GetRight() + 30);
	area.MouseUp();

	IE_FileView& preview = area.GetFileView();
	preview.UpdateExtent();
	// A preview line is the font's line height rounded to whole pixels plus one more pixel; the
	// extent is 50 such lines although there are 80 records.
	const int32_t lineHeight = int32_t(std::lround(preview.GetFont().GetLineHeight())) + 1;
	EXPECT_EQ(preview.GetExtentHeight(), 50 * lineHeight);

	VRecordingGraphicContext context;
	// Room for 100 lines, so it is the preview's own limit and not the bottom of the drawing that
	// ends the lines at 50.
	area.Draw(context, { 0, 0, 1000, double(area.GetHeaderHeight() + 100 * lineHeight) });
	std::vector<std::string> names;
	std::vector<std::string> balances;
	for (const VDrawCall& call : context.GetCalls()) {
		if (call.fOperation != "DrawText" || call.fArguments.empty())
			continue;
		const double x = call.fArguments[0];
		// A digit after the n tells the names n1 to n80 from the cells of the second column, which
		// all read "note".
		if (call.fText.size() > 1 && call.fText[0] == 'n' && std::isdigit(static_cast<unsigned char>(call.fText[1]))) {
			// A cell's text starts 4 pixels right of its row's left edge; the balances below
			// follow the same rule under the third row.
			EXPECT_EQ(x, area.GetItemView(0).GetLeft() + 4);
			names.push_back(call.fText);
		} else if (!call.fText.empty() && std::isdigit(static_cast<unsigned char>(call.fText[0]))) {
			EXPECT_EQ(x, area.GetItemView(2).GetLeft() + 4) << call.fText;
			balances.push_back(call.fText);
		}
	}
	ASSERT_EQ(names.size(), 50u) << "one line per record, 50 at most";
	EXPECT_EQ(names.front(), "n1");
	EXPECT_EQ(names.back(), "n50");
	EXPECT_EQ(balances.size(), 50u);
	EXPECT_EQ(area.GetItemView(1).GetLeft(), 130);

	// A press in the preview deselects the rows.
	area.MouseDown(50, 5, 1);
	ASSERT_TRUE(area.GetItemView(0).IsSelected());
	// The same x as the press before, but below the header: the y alone decides between selecting
	// a row and clearing the selection.
	area.MouseDown(50, area.GetHeaderHeight() + 20, 1);
	EXPECT_FALSE(area.GetItemView(0).IsSelected());
}

// A fixed-width export previews each value as the file holds it: in the row's characters,
// cut or padded with the padding of its kind.
TEST_F(FieldArea, AFixedWidthExportPreviewsTheValuesInTheirWidths)
{
	auto settings = ExportSettings(fStructure, kIEFormatFixedText, "out.txt");
	settings->fPaddingAlpha = '.';
	settings->fPaddingNumeric = '0';
	IE_FieldList& items = settings->GetExportItems();
	// The widths are chosen against the values: "Ann" is shorter than 6 and is filled up with
	// dots, "notes" is longer than 3 and is cut to "not".
	items[0]->SetWidth(6);
	items[1]->SetWidth(3);
	items[2]->SetWidth(5);
	MemoryRecords records;
	records.fRows.push_back({ Text("Ann"), Text("notes"), RealValue(7) });
	IE_ExportDelegate controller(true, settings.get(), true);
	controller.SetRecordSource(&records);
	IE_PlugIn& area = controller.GetFieldArea();
	area.SyncRows();
	// Works out the preview's size before it is drawn, once the records are in place.
	area.GetFileView().UpdateExtent();
	VRecordingGraphicContext context;
	area.Draw(context, { 0, 0, 1000, double(area.GetHeaderHeight() + 100) });
	std::vector<std::string> texts;
	// The first two arguments of a DrawText call are its x and y, so comparing the second with the
	// header's height leaves out the names and widths drawn in the header.
	for (const VDrawCall& call : context.GetCalls())
		if (call.fOperation == "DrawText" && call.fArguments.size() > 1 && call.fArguments[1] > area.GetHeaderHeight())
			texts.push_back(call.fText);
	EXPECT_EQ(texts, (std::vector<std::string>{ "Ann...", "not", "70000" }));
}

// Joins the drag to the engine: after the first column grows to 7 characters, the preview must cut
// the file's lines at the new places, not at those it was analyzed with.
TEST_F(FieldArea, TheImportPreviewShowsEachColumnsCharacters)
{
	auto settings = FixedImport({ 5, 5, 5 });
	ASSERT_TRUE(settings->GetEngine());
	// The engine has to open the file before it can analyze it, and both come before the
	// controller is made, so the preview has lines to show.
	ASSERT_NE(settings->GetEngine()->OpenInput(), -1) << "a short file of even lines is fixed-width text";
	ASSERT_EQ(settings->GetEngine()->Analyze(), kIEOK);
	IE_ImportDelegate controller(true, settings.get(), true);
	IE_PlugIn& area = controller.GetFieldArea();
	const int32_t x = area.GetItemView(0).GetRight();
	area.MouseDown(x, 5, 1);
	area.MouseMove(x + MoveToChars(area, 5, 7));
	area.MouseUp();
	ASSERT_EQ(Widths(controller), (std::vector<sWORD>{ 7, 3, 5 }));
	VRecordingGraphicContext context;
	area.Draw(context, { 0, 0, 600, 300 });
	std::vector<std::string> texts;
	for (const VDrawCall& call : context.GetCalls())
		if (call.fOperation == "DrawText" && call.fArguments.size() >= 2 && call.fArguments[1] > area.GetHeaderHeight())
			texts.push_back(call.fText);
	// With 7, 3 and 5 the first record AAAAABBBBBCCCCC reads as its characters 1 to 7, 8 to 10 and
	// 11 to 15. The cells come line by line, from left to right.
	EXPECT_EQ(texts, (std::vector<std::string>{ "AAAAABB", "BBB", "CCCCC", "DDDDDEE", "EEE", "FFFFF" }));
}

// Checks that a name that fits comes back whole, and that a longer one is cut to a beginning of
// itself plus three dots, the dots counted in the width allowed.
TEST(FitTextWithEllipsis, LongNamesEndInDotsWithinTheirBox)
{
	const VFont font(VString("Sans"), 9);
	const VString name("A_very_long_field_name_for_a_row");
	EXPECT_EQ(FitTextWithEllipsis(name, font, 1000).ToUTF8(), name.ToUTF8());
	for (double width : { 40.0, 80.0 }) {
		const VString fitted = FitTextWithEllipsis(name, font, width);
		EXPECT_LE(font.GetTextWidth(fitted), width);
		EXPECT_EQ(fitted.ToUTF8().substr(fitted.ToUTF8().size() - 3), "...");
		// Searching backwards from position 0 can match only at the start, so a result of 0 proves
		// that what stands before the dots is the beginning of the name.
		EXPECT_EQ(name.ToUTF8().rfind(fitted.ToUTF8().substr(0, fitted.ToUTF8().size() - 3), 0), 0u);
	}
}

// Builds the menu of fields from a list and turns a chosen command back into a table and a field.
// The menu's commands carry the position in the list, and the resolver looks the field up at that
// position.
TEST(FieldMenu, TheListsFieldsWithTheNoFieldEntryOfAnImport)
{
	// Each entry of the list carries its field number as its reference and its table, 4 here, as
	// its data; these are the two numbers the resolver must give back further down.
	VRefPtr<VTree> list(new VTree(), false);
	for (sWORD field : { 1, 2, 3 })
		(void)list->InsertNewItem(VString(("f" + std::to_string(field)).c_str()), field, 0, reinterpret_cast<void*>(intptr_t(4)), list->GetCount() + 1);
	struct MenuCase {
		bool fWithNone;
		bool fForExport;
		std::vector<std::string> fCommands; // the shown items' commands, "-" a separator
	};
	// The first flag adds the entry for no field with a separator under it. The second flag only
	// chooses which command that entry has, so it makes no difference to the last case.
	const MenuCase kCases[] = {
		{ true, false, { "NoImport", "-", "ieItem1", "ieItem2", "ieItem3" } },
		{ true, true, { "NoExport", "-", "ieItem1", "ieItem2", "ieItem3" } },
		{ false, true, { "ieItem1", "ieItem2", "ieItem3" } },
	};
	for (const MenuCase& c : kCases) {
		std::unique_ptr<VContextualMenu> menu = MakeFieldMenu(list.Get(), c.fWithNone, c.fForExport);
		ASSERT_TRUE(menu);
		EXPECT_EQ(menu->GetName().ToUTF8(), "ImportExportContextualMenu");
		std::vector<std::string> commands;
		// Menu items are counted from 1, so the loop runs up to and including the count.
		for (sLONG i = 1; i <= menu->GetMainMenu()->CountItems(); ++i) {
			const VMenuItem* item = menu->GetMainMenu()->GetItem(i);
			commands.push_back(item->IsSeparator() ? "-" : item->GetCommandID().ToUTF8());
		}
		EXPECT_EQ(commands, c.fCommands);
		if (c.fWithNone) {
			EXPECT_FALSE(menu->GetMainMenu()->GetItem(1)->GetTitle().IsEmpty()) << "the no-field entry has its text";
		}
	}
	struct ChoiceCase {
		const char* fCommand;
		sLONG fPosition;
		sWORD fField;
	};
	// ieItem2 gives position 2 and field 2. ieItem9 lies past the three entries and NoImport is
	// not a list entry, so both give position 0 with field and table 0.
	const ChoiceCase kChoices[] = { { "ieItem2", 2, 2 }, { "ieItem3", 3, 3 }, { "ieItem9", 0, 0 }, { "NoImport", 0, 0 }, { "", 0, 0 } };
	for (const ChoiceCase& c : kChoices) {
		// Both start at -1, so a resolver that left them alone for an unknown command would be
		// noticed: they must be set to 0.
		sWORD table = -1;
		sWORD field = -1;
		EXPECT_EQ(ResolveFieldMenuCommand(list.Get(), VString(c.fCommand), table, field), c.fPosition) << c.fCommand;
		EXPECT_EQ(field, c.fField) << c.fCommand;
		EXPECT_EQ(table, c.fField ? 4 : 0) << c.fCommand;
	}
	VRefPtr<VTree> empty(new VTree(), false);
	EXPECT_FALSE(MakeFieldMenu(empty.Get(), true, false)) << "no menu over an empty list";
}

// Checks what lies under a point of a row, then the text of the tip, which depends on the row's
// target and not on its column's own name.
TEST(FieldMenu, PartsOfARowAndItsTip)
{
	struct PartCase {
		double fX;
		double fY;
		EIERowPart fPart;
	};
	// A row 100 wide, its name line 12 high.
	const PartCase kParts[] = {
		{ 2, 10, kIERowLeftEdge }, { 98, 10, kIERowRightEdge }, { 40, 8, kIERowName }, { 85, 10, kIERowMenuButton }, { 10, 10, kIERowElsewhere }, { 40, 30, kIERowElsewhere },
	};
	for (const PartCase& c : kParts)
		EXPECT_EQ(HitTestRowPart(100, 12, { c.fX, c.fY }), c.fPart) << c.fX << "," << c.fY;

	// The item's name with its table, and the length of an alpha field.
	const FakeStructure structure({ { 0, 40, "Name" }, { 2, 0, "Notes" }, { 0, 0, "Code" } }, "Customers");
	struct TipCase {
		IE_Item fItem;
		const char* fTip;
	};
	// A field's tip is its table in brackets and its name; the length follows only for an alpha
	// field that has one, so Code, an alpha field of length 0, shows no number. A variable shows
	// its bare name, and an item without a target the text passed in for that case.
	const TipCase kTips[] = {
		{ IE_Item(1, 1, VString()), "[Customers]Name (40)" },
		{ IE_Item(1, 2, VString()), "[Customers]Notes" },
		{ IE_Item(1, 3, VString()), "[Customers]Code" },
		{ IE_Item(0, 0, VString("vTotal")), "vTotal" },
		{ IE_Item(), "none" },
	};
	for (const TipCase& c : kTips) {
		// The row is titled "Column" on purpose: that word appears in none of the expected tips,
		// so a tip taken from the title would fail.
		IE_Field row(kIEKindAlpha, VString("Column"), 0);
		row.SetItem(c.fItem);
		EXPECT_EQ(GetFullNameTip(row, &structure, VString("none")).ToUTF8(), c.fTip);
	}
}

// The name a row draws is its target's: a field, with its table when it is not the settings'
// table, or a variable; a column imported into no field says so, one that makes a field of a
// new table shows its title, the name of that field.
TEST_F(FieldArea, EachRowShowsTheNameOfItsTarget)
{
	// Returns the rows' names in order and marks one that no DrawText call drew exactly. A name
	// shortened with dots would count as not drawn, so rows that cut their names would fail the
	// comparison as well.
	auto drawnNames = [](IE_PlugIn& ioArea) {
		VRecordingGraphicContext context;
		ioArea.Draw(context, { 0, 0, 2000, 300 });
		std::vector<std::string> names;
		for (size_t i = 0; i < ioArea.CountRows(); ++i) {
			const std::string name = ioArea.GetItemView(i).GetRowName().ToUTF8();
			const bool drawn = std::any_of(context.GetCalls().begin(), context.GetCalls().end(), [&](const VDrawCall& inCall) { return inCall.fOperation == "DrawText" && inCall.fText == name; });
			names.push_back(drawn ? name : "(not drawn) " + name);
		}
		return names;
	};
	// The added table is number 2, the number the inserted row below refers to.
	fStructure.SetSecondTable({ { 0, 12, "Ref" } }, "Orders");
	auto exported = ExportSettings(fStructure, kIEFormatText, "out.txt");
	IE_ExportDelegate exporter(true, exported.get(), true);
	IE_PlugIn& exportArea = exporter.GetFieldArea();
	exportArea.SyncRows();
	// A new row goes in after the current one: with row 0 current the field of Orders lands
	// second, and with row 3 current, by then Balance, the variable lands last.
	exporter.SetCurrentRow(0);
	ASSERT_TRUE(exportArea.InsertRow(2, 1, VString()));
	exporter.SetCurrentRow(3);
	ASSERT_TRUE(exportArea.InsertRow(0, 0, VString("vTotal")));
	exportArea.SyncRows();
	EXPECT_EQ(drawnNames(exportArea), (std::vector<std::string>{ "Name", "[Orders]Ref", "Notes", "Balance", "vTotal" }));
	EXPECT_EQ(exportArea.GetTipAt(exportArea.GetItemView(1).GetLeft() + 30, 6).ToUTF8(), "[Orders]Ref (12)");

	WriteBytes(fFolder.GetPath() / "in.txt", "name\tnote\tcity\r\nAda\tx\tParis\r\n");
	// The same file is read twice: once into the existing table, where the targets' names must
	// hide the file's titles, and once into a new table, where the titles are the fields' names.
	for (const bool newTable : { false, true }) {
		IE_Settings imported(1, true, nullptr, &fStructure);
		imported.fFieldDelimiter = "\t";
		imported.fRecordDelimiter = "\r\n";
		imported.fWithColumnTitles = true;
		imported.fCreateTable = newTable;
		imported.SetFilePath(PathOf("in.txt"));
		ASSERT_TRUE(imported.CreateImportEngine(false));
		ASSERT_EQ(imported.GetEngine()->Analyze(), kIEOK);
		IE_ImportDelegate importer(true, &imported, true);
		IE_PlugIn& importArea = importer.GetFieldArea();
		importArea.SyncRows();
		ASSERT_EQ(importArea.CountRows(), 3u);
		if (newTable) {
			EXPECT_EQ(drawnNames(importArea), (std::vector<std::string>{ "name", "note", "city" })) << "the fields the table gets";
			continue;
		}
		// The targets are set on the rows themselves, so the area must be synchronized again
		// before it is drawn. The third column is left without a target.
		MapListItem(importer.GetRows(), 0, IE_Item(1, 1, VString()));
		MapListItem(importer.GetRows(), 1, IE_Item(1, 2, VString()));
		MapListItem(importer.GetRows(), 2, IE_Item());
		importArea.SyncRows();
		// The text is fetched from the same string source instead of being spelled out, so the
		// test holds whatever the wording is.
		VString notImported;
		(void)GetListStringOrId(440, 10, notImported);
		EXPECT_EQ(drawnNames(importArea), (std::vector<std::string>{ "Name", "Notes", notImported.ToUTF8() })) << "the fields, not the file's titles";
		EXPECT_EQ(importArea.GetTipAt(importArea.GetItemView(0).GetLeft() + 30, 6).ToUTF8(), "[Customers]Name (40)");
	}
}

// Selects backwards: a press on the last row followed by a Shift press on the first must take the
// rows in between as well, and the row pressed last becomes the current one.
TEST_F(FieldArea, AShiftPressSelectsTheRowsFromTheFirstSelected)
{
	auto settings = ExportSettings(fStructure, kIEFormatText, "out.txt");
	IE_ExportDelegate controller(true, settings.get(), true);
	IE_PlugIn& area = controller.GetFieldArea();
	area.SyncRows();
	auto selected = [&] {
		std::vector<bool> flags;
		for (const auto& row : area.GetItemViews())
			flags.push_back(row->IsSelected());
		return flags;
	};
	area.MouseDown(area.GetItemView(2).GetLeft() + 30, 10, 1);
	area.MouseDown(area.GetItemView(0).GetLeft() + 30, 10, 1, true);
	EXPECT_EQ(selected(), (std::vector<bool>{ true, true, true }));
	EXPECT_EQ(controller.GetCurrentRow(), 0u);
	area.MouseDown(area.GetItemView(1).GetLeft() + 30, 10, 1);
	EXPECT_EQ(selected(), (std::vector<bool>{ false, true, false })) << "a plain press selects its row alone";
}

// While a key is held a press selects only with Shift or Control: the area's own press
// carries them from the form, the window server holds the keys; another key held leaves the
// selection as it is.
TEST_F(FieldArea, APressWithAKeyHeldSelectsOnlyWithShiftOrControl)
{
	auto settings = ExportSettings(fStructure, kIEFormatText, "out.txt");
	IE_ExportDelegate controller(true, settings.get(), true);
	IE_PlugIn& area = controller.GetFieldArea();
	area.SyncRows();
	// A MacRect is top, left, bottom, right, so the area is 300 wide and 200 high at x 30, y 40.
	const MacRect where{ 40, 30, 240, 330 };
	VRecordingGraphicContext context;
	// Drawing tells the area its size, which its window-coordinate presses rely on.
	area.DrawArea(context, where);
	auto selected = [&] {
		std::vector<bool> flags;
		for (const auto& row : area.GetItemViews())
			flags.push_back(row->IsSelected());
		return flags;
	};
	// A press has two sides here: the server is given the button and the modifiers, and the area
	// gets the press itself, 30 pixels into the row and 10 down from the area's top. The server's
	// own position plays no part in which row is hit.
	auto press = [&](size_t inRow, uint32_t inModifiers) {
		VWindowMgr::Get().InjectMouseDown({ 5, 5 }, VMouseButton::kLeft, inModifiers);
		area.AreaMouseDown(where, int16_t(30 + area.GetItemView(inRow).GetLeft() + 30), 40 + 10, inModifiers, 1);
		VWindowMgr::Get().InjectMouseUp({ 5, 5 }, VMouseButton::kLeft, inModifiers);
	};
	VWindowMgr& server = VWindowMgr::Get();
	// A plain press and a Shift press select rows 0 to 2; the Control press then takes row 1 out
	// and leaves its neighbours selected.
	press(0, 0);
	press(2, kShiftKey);
	EXPECT_EQ(selected(), (std::vector<bool>{ true, true, true }));
	press(1, kControlKey);
	EXPECT_EQ(selected(), (std::vector<bool>{ true, false, true })) << "Control toggles the row";

	// The key is pressed in the server alone and not passed to the area, so the area must ask the
	// server to learn that a key is down.
	server.InjectKey('a', 0, true);
	press(1, 0);
	EXPECT_EQ(selected(), (std::vector<bool>{ true, false, true })) << "another key held";
	server.InjectKey('a', 0, false);
	press(1, 0);
	EXPECT_EQ(selected(), (std::vector<bool>{ false, true, false })) << "the key released";
	// The window server is one object shared by the whole process, so what was injected here would
	// otherwise stay for later tests.
	server.Reset();
}

// Checks the order in which a path gets shorter: folders go first, from the left, replaced by one
// "...", and the file's name is cut only when that is still too wide.
TEST(FitTextWithEllipsis, PathsLoseTheirFoldersFromTheLeftThenTheirEnd)
{
	const VFont font(VString("Sans"), 12);
	const VString path("/home/someone/exports/2027/customers.txt");
	// The widths are measured with the font the function gets, so the cases hold for any metrics
	// of that font.
	auto width = [&](const char* inText) { return font.GetTextWidth(VString(inText)); };
	struct PathCase {
		double fWidth;
		const char* fShown;
	};
	// A width exactly equal to a form's own is enough to show that form; a pixel or two more is
	// not enough for the next longer one.
	const PathCase kCases[] = {
		{ width("/home/someone/exports/2027/customers.txt"), "/home/someone/exports/2027/customers.txt" },
		{ width("/.../exports/2027/customers.txt") + 1, "/.../exports/2027/customers.txt" },
		{ width("/.../2027/customers.txt"), "/.../2027/customers.txt" },
		{ width("/.../customers.txt") + 2, "/.../customers.txt" },
	};
	for (const PathCase& c : kCases)
		EXPECT_EQ(ShortenPathToWidth(path, font, c.fWidth).ToUTF8(), c.fShown) << c.fWidth;
	// Narrower than the file's name: its end goes, two characters at least kept.
	const std::string cut = ShortenPathToWidth(path, font, width("/.../customers")).ToUTF8();
	EXPECT_EQ(cut.substr(cut.size() - 3), "...");
	EXPECT_LE(font.GetTextWidth(VString(cut.c_str())), width("/.../customers"));
	// A width of 1 fits nothing, and the result still has 5 characters: the two that are kept and
	// the three dots.
	EXPECT_EQ(ShortenPathToWidth(path, font, 1).ToUTF8().size(), 5u);
}

// Removal depends on what is being edited: an export loses the rows, a fixed-width import merges
// their characters into a neighbour, and a delimited import keeps its columns and clears their
// targets.
TEST_F(FieldArea, RemovingTheSelectedRows)
{
	// Selects a range with a plain press and a Shift press. When both ends are the same row, that
	// row alone is selected.
	auto pressRange = [](IE_PlugIn& ioArea, size_t inFrom, size_t inTo) {
		ioArea.SyncRows();
		ioArea.MouseDown(ioArea.GetItemView(inFrom).GetLeft() + 10, 10, 1);
		ioArea.MouseDown(ioArea.GetItemView(inTo).GetLeft() + 10, 10, 1, true);
	};
	{
		auto settings = ExportSettings(fStructure, kIEFormatText, "out.txt");
		IE_ExportDelegate controller(true, settings.get(), true);
		pressRange(controller.GetFieldArea(), 1, 2);
		controller.DeleteSelectedRows();
		ASSERT_EQ(controller.GetRows().size(), 1u) << "an export's selected rows go";
		EXPECT_EQ(controller.GetRows()[0]->GetItem().GetField(), 1);
		// The selection is cleared and the current row set by hand, to reach the case where the
		// current row is removed because nothing is selected.
		controller.GetFieldArea().DeselectAll();
		controller.SetCurrentRow(0);
		controller.DeleteSelectedRows();
		EXPECT_TRUE(controller.GetRows().empty()) << "none selected: the current row goes";
	}
	struct FixedCase {
		size_t fFrom;
		size_t fTo;
		std::vector<sWORD> fWidths;
	};
	// Removing rows 1 and 2 gives their 10 characters to row 0, which makes 15. Row 0 has nothing
	// before it, so its 5 go to the next row. With all three selected one column of 15 is left,
	// since the record must still be covered.
	const FixedCase kFixed[] = { { 1, 2, { 15 } }, { 0, 0, { 10, 5 } }, { 0, 2, { 15 } } };
	for (const FixedCase& c : kFixed) {
		auto settings = FixedImport({ 5, 5, 5 });
		IE_ImportDelegate controller(true, settings.get(), true);
		pressRange(controller.GetFieldArea(), c.fFrom, c.fTo);
		controller.DeleteSelectedRows();
		EXPECT_EQ(Widths(controller), c.fWidths) << "rows " << c.fFrom << " to " << c.fTo << ": their characters stay in the record, one column left";
		ExpectRowsSideBySide(controller.GetFieldArea());
	}
	// A delimited import keeps its columns, without their fields.
	auto settings = FixedImport({ 5, 5 });
	// Changing the format on settings made for fixed width gives a delimited import with two
	// columns, without another file; removal goes by the format.
	settings->fFormat = kIEFormatText;
	// Every column gets a target first, so that the check at the end has something that must have
	// been cleared.
	for (auto& column : settings->GetImportItems())
		column->SetItem(IE_Item(1, 1, VString()));
	IE_ImportDelegate controller(true, settings.get(), true);
	pressRange(controller.GetFieldArea(), 0, 1);
	controller.DeleteSelectedRows();
	ASSERT_EQ(controller.GetRows().size(), 2u);
	EXPECT_FALSE(controller.GetRows()[0]->GetItem().IsMapped() || controller.GetRows()[1]->GetItem().IsMapped());
}

// Checks that a fixed-width header has a second line with each column's width in a box, and that
// the boxes, their commands and the extra height go away in another format.
TEST_F(FieldArea, FixedWidthRowsShowTheirWidthsInNumberedBoxes)
{
	auto settings = FixedImport({ 5, 12, 5 });
	IE_ImportDelegate controller(true, settings.get(), true);
	IE_PlugIn& area = controller.GetFieldArea();
	area.SyncRows();
	// Tells the box texts from the names by height: they lie below the name line and its 8 pixels
	// and above the bottom of the header, which leaves out the preview too.
	auto boxTexts = [&] {
		VRecordingGraphicContext context;
		area.Draw(context, { 0, 0, 600, 200 });
		std::vector<std::string> texts;
		for (const VDrawCall& call : context.GetCalls())
			if (call.fOperation == "DrawText" && call.fArguments.size() >= 2 && call.fArguments[1] > area.GetLineHeight() + 8 && call.fArguments[1] < area.GetHeaderHeight())
				texts.push_back(call.fText);
		return texts;
	};
	// Two lines of text and 24 pixels here, against one line and 8 pixels for the formats without
	// boxes, as checked at the end.
	EXPECT_EQ(area.GetHeaderHeight(), 2 * area.GetLineHeight() + 24);
	std::vector<int32_t> commands;
	for (const auto& row : area.GetItemViews())
		commands.push_back(row->GetWidthBoxCommand());
	// The commands count up from the first row's, so a command tells which row's box it came from.
	EXPECT_EQ(commands, (std::vector<int32_t>{ 1000, 1001, 1002 }));
	EXPECT_EQ(boxTexts(), (std::vector<std::string>{ "5", "12", "5" }));
	// The box grows with its number: 15 pixels for the one digit of 5, 30 for the two digits of
	// 12.
	EXPECT_EQ(area.GetWidthBoxRect(0).GetWidth(), 15);
	EXPECT_EQ(area.GetWidthBoxRect(1).GetWidth(), 30);
	// The boxes follow a drag.
	const int32_t x = area.GetItemView(0).GetRight();
	area.MouseDown(x, 5, 1);
	area.MouseMove(x + MoveToChars(area, 5, 8));
	area.MouseUp();
	// The first column grew from 5 to 8, so the second gave 3 of its 12 characters and shows 9,
	// while the third is untouched.
	EXPECT_EQ(boxTexts(), (std::vector<std::string>{ "8", "9", "5" }));

	// Other formats have no boxes.
	settings->fFormat = kIEFormatText;
	// The format was changed behind the area's back; synchronizing the rows is what drops the
	// boxes and the header's second line.
	area.SyncRows();
	EXPECT_EQ(area.GetItemView(0).GetWidthBoxCommand(), 0);
	EXPECT_EQ(area.GetHeaderHeight(), area.GetLineHeight() + 8);
	EXPECT_TRUE(boxTexts().empty());
}

// Types into the width boxes of an import and checks when the edit ends, what the columns become
// and that a refused width leaves the old one in the box. An export is checked through Notify,
// without the keyboard.
TEST_F(FieldArea, TypedWidthBoxesShareTheRecordOrBeepAndShowTheOldWidth)
{
	constexpr uint32_t kBackspace = 8;
	constexpr uint32_t kEscape = 27;
	struct TypeCase {
		const char* fWhat;
		size_t fRow;
		std::string fKeys; // '\b' stands for Backspace, '\x1b' for Escape; '\r' ends the box
		bool fPressElsewhere; // a press in the preview ends the box instead
		std::vector<sWORD> fWidths;
	};
	// The box shows 5 when it opens and the first digit replaces it, so typing 8 gives 8 and not
	// 58. Typing 10 in the first box would leave the second column no characters and is refused,
	// although a drag that far swallows that column. Typing 0 is the way to remove a column here.
	const TypeCase kCases[] = {
		{ "the first digit replaces the width shown", 0, "8\r", false, { 8, 2, 5 } },
		{ "narrower: the next column takes the rest", 1, "3\r", false, { 5, 3, 7 } },
		{ "a press elsewhere takes the width", 0, "2", true, { 2, 8, 5 } },
		{ "backspace takes the last digit back", 0, "9\b4\r", false, { 4, 6, 5 } },
		{ "escape keeps the old width", 0, "8\x1b", false, { 5, 5, 5 } },
		{ "0 removes the column, its characters to the one before", 1, "0\r", false, { 10, 5 } },
		{ "past the next column's end: refused", 0, "10\r", false, { 5, 5, 5 } },
		{ "the last column narrower: the rest a new column", 2, "3\r", false, { 5, 5, 3, 2 } },
		{ "the last column cannot grow", 2, "7\r", false, { 5, 5, 5 } },
		{ "an empty box changes nothing", 0, "\b\r", false, { 5, 5, 5 } },
	};
	for (const TypeCase& c : kCases) {
		auto settings = FixedImport({ 5, 5, 5 });
		IE_ImportDelegate controller(true, settings.get(), true);
		IE_PlugIn& area = controller.GetFieldArea();
		area.SyncRows();
		// The box's place is taken from the area and the press goes 3 pixels inside it, so the
		// test does not depend on where the header puts its boxes.
		const VRect box = area.GetWidthBoxRect(c.fRow);
		area.MouseDown(int32_t(box.fLeft + 3), int32_t(box.fTop + 3), 1);
		area.MouseUp();
		ASSERT_EQ(area.GetEditedWidthBox(), c.fRow) << c.fWhat << ": a press in the box edits it";
		EXPECT_EQ(area.GetWidthBoxText(), "5") << c.fWhat;
		// KeyDown must answer true for each key, including the one that ends the edit: the box
		// takes the keys and none goes on to the form.
		for (char key : c.fKeys)
			EXPECT_TRUE(area.KeyDown(key == '\b' ? kBackspace : key == '\x1b' ? kEscape : uint32_t(key), 0)) << c.fWhat;
		if (c.fPressElsewhere)
			area.MouseDown(5, area.GetHeaderHeight() + 5, 1);
		// npos means that no box is being edited: Return, Escape and a press elsewhere must all
		// close it, whether the width was taken or not.
		EXPECT_EQ(area.GetEditedWidthBox(), std::string::npos) << c.fWhat;
		EXPECT_EQ(Widths(controller), c.fWidths) << c.fWhat;
		ASSERT_EQ(area.CountRows(), c.fWidths.size()) << c.fWhat;
		for (size_t i = 0; i < area.CountRows(); ++i)
			EXPECT_EQ(area.GetRowChars(i), c.fWidths[i]) << c.fWhat << ": the box of row " << i << " shows its width";
		ExpectRowsSideBySide(area);
	}

	// An export column takes any width of at least one character; its row follows.
	auto settings = ExportSettings(fStructure, kIEFormatFixedText, "out.txt");
	IE_ExportDelegate controller(true, settings.get(), true);
	IE_PlugIn& area = controller.GetFieldArea();
	area.SyncRows();
	// Sends the first box's command with a width, as an ended edit would. An export has no record
	// length to share, so the first column takes 12 and its neighbours keep their widths.
	EXPECT_TRUE(area.Notify(kIEFirstWidthBoxCommand, 12));
	EXPECT_EQ(controller.GetRows()[0]->GetWidth(), 12);
	EXPECT_EQ(area.GetItemView(0).GetWidth(), area.PixelWidthOfChars(12));
	ExpectRowsSideBySide(area);
	EXPECT_FALSE(area.Notify(kIEFirstWidthBoxCommand, 0)) << "an export column of no characters";
	EXPECT_FALSE(area.Notify(kIEFirstWidthBoxCommand + 1, 40000)) << "wider than a column may be";
	// The count of rows is one past the last row's index, the first command that belongs to no
	// box.
	EXPECT_FALSE(area.Notify(kIEFirstWidthBoxCommand + int32_t(area.CountRows()), 5)) << "no row has that box";
	// The two refused commands for other rows and the one of no characters must have left the 12
	// set before.
	EXPECT_EQ(Widths(controller)[0], 12);
}

// Checks that both deleting keys remove the selected rows, then the current one, and are handed
// back when no row is left, and that an open width box gets the key before the rows do.
TEST_F(FieldArea, TheDeleteKeyRemovesTheSelectedRows)
{
	constexpr uint32_t kDelete = 127;
	constexpr uint32_t kBackspace = 8;
	for (uint32_t key : { kDelete, kBackspace }) {
		auto settings = ExportSettings(fStructure, kIEFormatText, "out.txt");
		IE_ExportDelegate controller(true, settings.get(), true);
		IE_PlugIn& area = controller.GetFieldArea();
		area.SyncRows();
		area.MouseDown(area.GetItemView(1).GetLeft() + 10, 10, 1);
		area.MouseDown(area.GetItemView(2).GetLeft() + 10, 10, 1, true);
		// False tells the caller that the area did not use the key, so it can be passed on;
		// nothing may have been removed.
		EXPECT_FALSE(area.KeyDown('a', 0)) << "other keys go on";
		EXPECT_EQ(controller.GetRows().size(), 3u);
		EXPECT_TRUE(area.KeyDown(key, 0)) << key;
		ASSERT_EQ(controller.GetRows().size(), 1u) << key;
		EXPECT_EQ(controller.GetRows()[0]->GetItem().GetField(), 1);
		EXPECT_EQ(area.CountRows(), 1u);
		// Makes the last row current, so that the key has a row to remove without a press that
		// would select it.
		controller.SetCurrentRow(0);
		EXPECT_TRUE(area.KeyDown(key, 0));
		EXPECT_TRUE(controller.GetRows().empty());
		EXPECT_FALSE(area.KeyDown(key, 0)) << "no row left to remove";
	}
	// While a width box is edited the key edits it and the rows stay.
	auto settings = FixedImport({ 5, 5 });
	IE_ImportDelegate controller(true, settings.get(), true);
	IE_PlugIn& area = controller.GetFieldArea();
	area.SyncRows();
	const VRect box = area.GetWidthBoxRect(0);
	area.MouseDown(int32_t(box.fLeft + 3), int32_t(box.fTop + 3), 1);
	// True again, although no row goes: the open box used the key, and the two columns must still
	// be there afterwards.
	EXPECT_TRUE(area.KeyDown(kDelete, 0));
	EXPECT_EQ(area.GetWidthBoxText(), "");
	EXPECT_EQ(controller.GetRows().size(), 2u);
}

// The names come from the program's localization.
class FieldTypeMenu : public RuntimeServicesTest {};

// Checks the menu's items and the value kinds against each other in both directions, and that a
// menu made for a kind has exactly that kind's item checked.
TEST_F(FieldTypeMenu, TheValueTypesOfANewTablesColumn)
{
	struct TypeCase {
		int32_t fItem;
		sWORD fKind;
		const char* fName;
	};
	const TypeCase kCases[] = { { 1, kIEKindAlpha, "Alphanumeric" }, { 2, kIEKindText, "Text" }, { 3, kIEKindReal, "Real" }, { 4, kIEKindFloat, "Float" },
		{ 5, kIEKindInteger, "Integer" }, { 6, kIEKindLong, "Long Integer" }, { 7, kIEKindLong64, "Integer 64 bits" }, { 8, kIEKindDate, "Date" },
		{ 9, kIEKindTime, "Time" }, { 10, kIEKindBoolean, "Boolean" }, { 11, kIEKindPicture, "Picture" }, { 12, kIEKindBlob, "BLOB" } };
	for (const TypeCase& c : kCases) {
		EXPECT_EQ(FieldTypeToMenuItem(c.fKind), c.fItem) << c.fName;
		EXPECT_EQ(MenuItemToFieldType(c.fItem), c.fKind) << c.fName;
		std::unique_ptr<VContextualMenu> menu = MakeFieldTypeMenu(c.fKind);
		ASSERT_EQ(menu->GetMainMenu()->CountItems(), kIEFieldTypeMenuItems);
		// Collects every checked item instead of looking at the expected one alone, so a second
		// check mark would fail too.
		std::vector<sLONG> checked;
		for (sLONG i = 1; i <= kIEFieldTypeMenuItems; ++i)
			if (menu->GetMainMenu()->GetItem(i)->IsChecked())
				checked.push_back(i);
		EXPECT_EQ(checked, (std::vector<sLONG>{ c.fItem })) << c.fName << ": its own kind checked";
		EXPECT_EQ(menu->GetMainMenu()->GetItem(c.fItem)->GetTitle().ToUTF8(), c.fName);
	}
	EXPECT_EQ(FieldTypeToMenuItem(kIEKindObject), 0) << "a kind the menu does not offer";
	// The items run from 1 to 12, so 0 and 13 are the first numbers outside on either side; both
	// give -1, which is no kind.
	EXPECT_EQ(MenuItemToFieldType(0), -1);
	EXPECT_EQ(MenuItemToFieldType(13), -1);
}

// Opens the real menu of a column of a new table three times, chooses Date, then nothing, then
// Long Integer, and follows the column's kind and the menu's check mark from one round to the
// next.
TEST_F(FieldTypeMenu, ChoosingInTheMenuOfANewTablesColumnGivesItThatKind)
{
	// A new table of the file's columns: the row's menu offers the field kinds, and the
	// one clicked becomes the column's.
	qztest::TempFolder folder("qz-ie-types");
	WriteBytes(folder.GetPath() / "new.txt", "Ann\t12\r\nBob\t13\r\n");
	FakeStructure structure({ { kIEKindAlpha, 20, "Name" } });
	IE_Settings settings(1, true, nullptr, &structure);
	settings.fFieldDelimiter = "\t";
	settings.fRecordDelimiter = "\r\n";
	settings.fCreateTable = true;
	settings.SetFilePath((folder.GetPath() / "new.txt").string());
	ASSERT_TRUE(settings.CreateImportEngine(false));
	ASSERT_EQ(settings.GetEngine()->Analyze(), kIEOK);
	IE_ImportDelegate controller(true, &settings, true);
	IE_PlugIn& area = controller.GetFieldArea();
	area.SyncRows();
	ASSERT_EQ(area.CountRows(), 2u);
	const sWORD before = area.GetConverter(1)->GetKind();
	// Choosing Date in the first round proves something only if the analysis had not already made
	// the column a date.
	ASSERT_NE(before, kIEKindDate);
	std::unique_ptr<VContextualMenu> first = MakeFieldTypeMenu(before);
	std::string shown = first->GetMainMenu()->GetItem(FieldTypeToMenuItem(before))->GetTitle().ToUTF8();
	// A null choice stands for dismissing the menu. The Date set in the first round must survive
	// it, which is why the second round expects the same kind.
	for (const auto& [choose, kind] : std::vector<std::pair<const char*, sWORD>>{ { "Date", kIEKindDate }, { nullptr, kIEKindDate }, { "Long Integer", kIEKindLong } }) {
		std::vector<std::string> checked;
		// Runs while the menu is open, since ShowFieldMenu below returns only once the menu is
		// closed. The copy made of choose is needed because C++17 does not let a lambda capture a
		// structured binding.
		StModalLoopIdle idle([&, choose = choose] {
			VContextualMenu* menu = VContextualMenu::GetTracking();
			if (!menu)
				return false;
			const VMenu* open = menu->GetOpenMenu(0);
			// The callback may run more than once while the menu is up, so the list is started
			// again each time and holds one look at the menu.
			checked.clear();
			for (sLONG i = 1; i <= CountShownMenuItems(*open); ++i)
				if (GetShownMenuItem(*open, i)->IsChecked())
					checked.push_back(GetShownMenuItem(*open, i)->GetTitle().ToUTF8());
			for (sLONG i = 1; i <= CountShownMenuItems(*open); ++i) {
				const VMenuItem* item = GetShownMenuItem(*open, i);
				if (choose && item->GetTitle().ToUTF8() == choose) {
					// The place of the item is asked from the menu itself, and the click goes 5
					// pixels inside it, through the window server like a real one.
					const VRect row = menu->GetShownItemRect(0, i);
					VWindowMgr::Get().InjectMouseDown({ row.fLeft + 5, row.fTop + 5 });
					VWindowMgr::Get().InjectMouseUp({ row.fLeft + 5, row.fTop + 5 });
					return true;
				}
			}
			menu->Dismiss();
			return true;
		});
		area.ShowFieldMenu(1, area.GetItemView(1).GetLeft() + 10, 10);
		EXPECT_EQ(area.GetConverter(1)->GetKind(), kind) << (choose ? choose : "dismissed: the kind stays");
		EXPECT_EQ(checked, std::vector<std::string>{ shown }) << "the column's kind checked";
		// The next menu must check what was chosen now; after a dismissal the title stays as it
		// was.
		shown = choose ? choose : shown;
	}
	EXPECT_EQ(area.GetConverter(0)->GetKind(), kIEKindAlpha) << "the other column keeps its kind";
	VWindowMgr::Get().Reset();
}

// A press held on a row opens its menu; a short one, or one released within the wait, only
// selects the row, and the release goes on to the form.
TEST_F(FieldTypeMenu, APressHeldOnARowOpensItsMenu)
{
	qztest::TempFolder folder("qz-ie-held");
	WriteBytes(folder.GetPath() / "new.txt", "Ann\t12\r\nBob\t13\r\n");
	FakeStructure structure({ { kIEKindAlpha, 20, "Name" } });
	IE_Settings settings(1, true, nullptr, &structure);
	settings.fFieldDelimiter = "\t";
	settings.fRecordDelimiter = "\r\n";
	settings.fCreateTable = true;
	settings.SetFilePath((folder.GetPath() / "new.txt").string());
	ASSERT_TRUE(settings.CreateImportEngine(false));
	ASSERT_EQ(settings.GetEngine()->Analyze(), kIEOK);
	IE_ImportDelegate controller(true, &settings, true);
	IE_PlugIn& area = controller.GetFieldArea();
	area.SyncRows();
	ASSERT_EQ(area.CountRows(), 2u);

	// Takes the place of the form and notes the types of the events it is sent, to see whether a
	// release met during the wait still arrives there.
	struct FormInput : IPaneEventSink {
		std::vector<OsType> fTypes;
		void PostPaneEvent(const VPaneEvent& inEvent) override { fTypes.push_back(inEvent.fType); }
	} form;
	VWindowMgr& server = VWindowMgr::Get();
	server.SetEventSink(&form);
	int menus = 0;
	bool releaseWhileWaiting = false;
	// Plays the user while the area waits: it closes a menu as soon as one opens and counts it, or
	// lets go of the button when the test asks for that. Without the dismissal the held press
	// would not come back.
	StModalLoopIdle idle([&] {
		if (VContextualMenu* menu = VContextualMenu::GetTracking()) {
			++menus;
			menu->Dismiss();
		} else if (releaseWhileWaiting && server.IsButtonDown(VMouseButton::kLeft)) {
			server.InjectMouseUp({ 5, 5 });
		}
		return true;
	});
	const int32_t x = area.GetItemView(1).GetLeft() + 30;
	// No press was injected into the server, so its button is up and the area has nothing to wait
	// for.
	area.MouseDown(x, 10, 1);
	EXPECT_EQ(menus, 0) << "a click whose button is up already";
	EXPECT_TRUE(area.GetItemView(1).IsSelected());

	server.InjectMouseDown({ 5, 5 });
	area.MouseDown(x, 10, 1);
	EXPECT_EQ(menus, 1) << "the button held past the wait";
	server.InjectMouseUp({ 5, 5 });

	releaseWhileWaiting = true;
	server.InjectMouseDown({ 5, 5 });
	// Cleared after the injected press, so the list holds only what reaches the form during the
	// area's own press.
	form.fTypes.clear();
	area.MouseDown(area.GetItemView(0).GetLeft() + 30, 10, 1);
	EXPECT_EQ(menus, 1) << "released within the wait";
	EXPECT_TRUE(area.GetItemView(0).IsSelected());
	EXPECT_EQ(form.fTypes, std::vector<OsType>{ kMouseUpEvent }) << "the release handed on";
	server.Reset();
}

// An edge dragged past the visible rows scrolls them, by a line or, over 32 pixels past, a page,
// the row widening by what they scrolled; past the left end they scroll back.
TEST_F(FieldArea, AnEdgeDraggedPastTheVisibleRowsScrollsThem)
{
	auto settings = ExportSettings(fStructure, kIEFormatText, "out.txt");
	IE_ExportDelegate controller(true, settings.get(), true);
	IE_PlugIn& area = controller.GetFieldArea();
	area.SyncRows();
	const MacRect where{ 40, 30, 240, 230 }; // 200 by 200 at (30, 40)
	VRecordingGraphicContext context;
	area.DrawArea(context, where);
	ASSERT_EQ(area.GetItemView(0).GetRight(), 100);
	area.AreaMouseDown(where, 30 + 100, 40 + 10, 0, 1);
	ASSERT_TRUE(area.IsDragging());
	// 30 pixels past the right end: the edge follows the mouse, then the rows scroll by a
	// line (16) and the row takes them.
	area.AreaMouseMove(where, 30 + 230, 40 + 10);
	// The mouse is at 230 in an area 200 wide: the row first becomes 230, then the scroll of 16
	// makes it 246.
	EXPECT_EQ(area.GetScrollOrigin(), 16);
	EXPECT_EQ(area.GetItemView(0).GetWidth(), 246);
	// The same position as before, but with the origin at 16 it now means 246 in the rows; one
	// more line gives 262.
	area.AreaMouseMove(where, 30 + 230, 40 + 10);
	EXPECT_EQ(area.GetScrollOrigin(), 32) << "each move past the end scrolls again";
	EXPECT_EQ(area.GetItemView(0).GetWidth(), 262);
	// More than 32 past it: a page, the area's width.
	area.AreaMouseMove(where, 30 + 233, 40 + 10);
	// 233 plus the origin of 32 is 265; the page of 200 brings the origin to 232 and the row to
	// 465.
	EXPECT_EQ(area.GetScrollOrigin(), 232);
	EXPECT_EQ(area.GetItemView(0).GetWidth(), 465);
	ExpectRowsSideBySide(area);
	// Back inside: no scroll, the edge under the mouse.
	area.AreaMouseMove(where, 30 + 150, 40 + 10);
	EXPECT_EQ(area.GetScrollOrigin(), 232);
	EXPECT_EQ(area.GetItemView(0).GetRight(), 150 + 232);
	// Past the left end: the rows narrower than the area's end scroll back with them (to
	// 222), then by a line.
	area.AreaMouseMove(where, 30 - 10, 40 + 10);
	// The mouse at -10 plus the origin of 232 puts the edge at 222. With the two other rows the
	// rows end at 422, so an area of 200 can be scrolled no further than 222; the line back then
	// takes 16 from both.
	EXPECT_EQ(area.GetScrollOrigin(), 206);
	EXPECT_EQ(area.GetItemView(0).GetWidth(), 206);
	area.AreaMouseUp(where, 30 - 10, 40 + 10);
	EXPECT_EQ(area.GetScrollOrigin(), 206) << "the release scrolls nothing";
	EXPECT_FALSE(area.IsDragging());
	EXPECT_EQ(area.GetItemView(0).GetWidth(), 206);
}

// Checks the tip and also the rectangle it is valid for, which is given in window coordinates and
// covers the row's part of the header.
TEST_F(FieldArea, ARestingMouseShowsTheFullNameOfTheRowUnderIt)
{
	auto settings = ExportSettings(fStructure, kIEFormatText, "out.txt");
	IE_ExportDelegate controller(true, settings.get(), true);
	IE_PlugIn& area = controller.GetFieldArea();
	area.SyncRows();
	// 500 pixels wide, so the three rows fit without scrolling and there is free room after the
	// last one for the final check.
	const MacRect where{ 40, 30, 240, 530 };
	VString tip;
	MacRect part;
	ASSERT_TRUE(area.AreaTipAt(where, int16_t(30 + area.GetItemView(0).GetLeft() + 20), 45, tip, part));
	EXPECT_EQ(tip.ToUTF8(), "[Customers]Name (40)") << "an alpha field with its table and length";
	EXPECT_EQ(part, (MacRect{ 40, int16_t(30 + area.GetItemView(0).GetLeft()), int16_t(40 + area.GetHeaderHeight()), int16_t(30 + area.GetItemView(0).GetRight()) }));
	ASSERT_TRUE(area.AreaTipAt(where, int16_t(30 + area.GetItemView(1).GetLeft() + 20), 45, tip, part));
	EXPECT_EQ(tip.ToUTF8(), "[Customers]Notes");
	EXPECT_FALSE(area.AreaTipAt(where, int16_t(30 + area.GetItemView(1).GetLeft() + 20), int16_t(40 + area.GetHeaderHeight() + 5), tip, part)) << "none over the preview";
	EXPECT_FALSE(area.AreaTipAt(where, int16_t(30 + area.GetItemView(2).GetRight() + 5), 45, tip, part)) << "none past the last row";
}

// One icon for each value kind: the twelve differ from each other, each in its family's tile;
// a kind without an icon draws nothing.
TEST(ValueTypeIcons, EachKindHasAnIconOfItsOwn)
{
	const sWORD kinds[] = { kIEKindAlpha, kIEKindText, kIEKindReal, kIEKindFloat, kIEKindInteger, kIEKindLong, kIEKindLong64, kIEKindDate, kIEKindTime, kIEKindBoolean, kIEKindPicture, kIEKindBlob };
	std::vector<std::vector<std::string>> drawn;
	std::vector<VColor> tiles;
	for (sWORD kind : kinds) {
		ASSERT_TRUE(HasValueTypeIcon(kind)) << kind;
		VRefPtr<VImage> image = VImage::CreateFilled(32, 32, kWhiteColor);
		{
			// The context lives in a block of its own, so it is finished before the image's pixels
			// are read.
			VImageGraphicContext context(*image);
			DrawValueTypeIcon(context, { 8, 8, 24, 24 }, kind);
		}
		std::vector<std::string> pixels;
		for (sLONG y = 0; y < 32; ++y)
			for (sLONG x = 0; x < 32; ++x) {
				const VColor pixel = image->GetPixel(x, y);
				pixels.push_back(pixel.ToText());
				// The icon is drawn into the middle 16 by 16 pixels of a white 32 by 32 image, so
				// a pixel that is not white in the border means it left its box.
				if (x < 8 || y < 8 || x >= 24 || y >= 24) {
					ASSERT_EQ(pixel, kWhiteColor) << "kind " << kind << " stays in its box, at " << x << "," << y;
				}
			}
		// A point near the lower left corner of the icon's box, taken as the colour of its tile.
		tiles.push_back(image->GetPixel(10, 22));
		drawn.push_back(std::move(pixels));
	}
	for (size_t i = 0; i < drawn.size(); ++i)
		for (size_t j = i + 1; j < drawn.size(); ++j)
			EXPECT_NE(drawn[i], drawn[j]) << "kinds " << kinds[i] << " and " << kinds[j];
	// The families: texts, numbers, dates and times, booleans, pictures and BLOBs.
	const std::vector<size_t> families = { 0, 0, 1, 1, 1, 1, 1, 2, 2, 3, 4, 4 };
	// Compares both ways: two kinds share a tile colour exactly when they are of the same family,
	// so neither a stray colour nor a shared one passes. The families stand in the order of the
	// kinds above.
	for (size_t i = 0; i < drawn.size(); ++i)
		for (size_t j = 0; j < drawn.size(); ++j)
			EXPECT_EQ(tiles[i] == tiles[j], families[i] == families[j]) << "kinds " << kinds[i] << " and " << kinds[j];

	// A kind without an icon must leave the image as it was, which the loop below checks pixel by
	// pixel.
	EXPECT_FALSE(HasValueTypeIcon(kIEKindObject));
	VRefPtr<VImage> image = VImage::CreateFilled(16, 16, kWhiteColor);
	{
		VImageGraphicContext context(*image);
		DrawValueTypeIcon(context, { 0, 0, 16, 16 }, kIEKindObject);
	}
	for (sLONG y = 0; y < 16; ++y)
		for (sLONG x = 0; x < 16; ++x)
			ASSERT_EQ(image->GetPixel(x, y), kWhiteColor);
}

// The rows are of their area's kind and show the icon of their column's kind; an import row
// going to a field shows the field's kind; the icon and the name lie in their boxes.
TEST_F(FieldArea, RowsOfTheirAreasKindShowTheIconsOfTheirKinds)
{
	auto exported = ExportSettings(fStructure, kIEFormatText, "out.txt");
	IE_ExportDelegate exporting(true, exported.get(), true);
	IE_PlugIn& area = exporting.GetFieldArea();
	area.SyncRows();
	ASSERT_EQ(area.CountRows(), 3u);
	std::vector<sWORD> icons;
	for (const auto& row : area.GetItemViews()) {
		EXPECT_NE(dynamic_cast<const IE_ExportItemView*>(row.get()), nullptr);
		icons.push_back(row->GetTypeIcon());
	}
	EXPECT_EQ(icons, (std::vector<sWORD>{ kIEKindAlpha, kIEKindText, kIEKindReal }));
	VRecordingGraphicContext context;
	area.Draw(context, { 0, 0, 600, 200 });
	std::vector<double> names;
	std::vector<double> tiles;
	for (const VDrawCall& call : context.GetCalls()) {
		// A call's x is relative to the transform in force when it was recorded, so the
		// transform's offset is added to get the place in the area.
		if (call.fOperation == "DrawText" && (call.fText == "Name" || call.fText == "Notes" || call.fText == "Balance"))
			names.push_back(call.fArguments[0] + call.fTransform.fX0);
		// The icons' tiles: their 16-pixel square scaled into the row's icon box, (4, 4) in the
		// row, as high as the header leaves room for.
		if (call.fOperation == "FillPolygon" && call.fTransform.fY0 == 4 && call.fTransform.fXX * 16 <= area.GetHeaderHeight() - 8)
			tiles.push_back(call.fTransform.fX0);
	}
	ASSERT_EQ(names.size(), 3u);
	ASSERT_EQ(tiles.size(), 3u) << "an icon per row";
	// Each row has its icon 4 pixels in and its name 20 pixels in, measured from its own left
	// edge.
	for (size_t i = 0; i < 3; ++i) {
		EXPECT_EQ(names[i], area.GetItemView(i).GetLeft() + 20) << "the name after the icon, row " << i;
		EXPECT_EQ(tiles[i], area.GetItemView(i).GetLeft() + 4) << "row " << i;
	}

	// An import's column going to the real field Balance shows a real's icon; a column going
	// to no field its own kind's.
	WriteBytes(fFolder.GetPath() / "in.txt", "a\tb\r\n1\t2\r\n");
	IE_Settings imported(1, true, nullptr, &fStructure);
	imported.fFieldDelimiter = "\t";
	imported.fRecordDelimiter = "\r\n";
	imported.SetFilePath(PathOf("in.txt"));
	ASSERT_TRUE(imported.CreateImportEngine(false));
	ASSERT_EQ(imported.GetEngine()->Analyze(), kIEOK);
	IE_ImportDelegate importing(true, &imported, true);
	// Sends the second column to field 3, Balance, whose kind is real, so the icon has to come
	// from the field and not from what the file's column looks like.
	importing.AssignFieldToRow(1, 3, 1);
	IE_PlugIn& importArea = importing.GetFieldArea();
	importArea.SyncRows();
	ASSERT_EQ(importArea.CountRows(), 2u);
	EXPECT_NE(dynamic_cast<const IE_ImportItemView*>(&importArea.GetItemView(0)), nullptr);
	EXPECT_EQ(importArea.GetItemView(1).GetTypeIcon(), kIEKindReal);
	// Without a target the row falls back on the kind of its own column, whatever the analysis
	// made of it.
	MapListItem(importing.GetRows(), 1, IE_Item());
	importArea.SyncRows();
	EXPECT_EQ(importArea.GetItemView(1).GetTypeIcon(), importing.GetRows()[1]->GetKind());
}

// Rows wider than the area scroll sideways, the preview with them: a bar along the area's
// bottom pages them or drags them; presses, tips and drawing follow the scroll.
TEST_F(FieldArea, RowsWiderThanTheAreaScrollSidewaysWithThePreview)
{
	auto settings = ExportSettings(fStructure, kIEFormatText, "out.txt");
	IE_ExportDelegate controller(true, settings.get(), true);
	IE_PlugIn& area = controller.GetFieldArea();
	area.SyncRows();
	// Three rows of 100 pixels in an area of 200: the origin can go from 0 to 100, the numbers
	// that come back below.
	ASSERT_EQ(area.GetFileView().GetScrollWidth(), 300) << "the right edge of the last row";
	const MacRect where{ 40, 30, 240, 230 }; // 200 by 200 at (30, 40)
	VRecordingGraphicContext context;
	area.DrawArea(context, where);
	ASSERT_TRUE(area.HasScrollBar());
	EXPECT_EQ(area.GetScrollOrigin(), 0);
	auto click = [&](int32_t inX, int32_t inY) {
		area.AreaMouseDown(where, int16_t(30 + inX), int16_t(40 + inY), 0, 1);
		area.AreaMouseUp(where, int16_t(30 + inX), int16_t(40 + inY));
	};
	// A press at the bottom, where the bar lies, right of the thumb. A page would be more than the
	// 100 pixels left, so the origin stops there.
	click(170, 195);
	EXPECT_EQ(area.GetScrollOrigin(), 100) << "a page right, up to the rows' end";
	// x 150 plus the origin of 100 is 250 in the rows, which belongs to the third row.
	click(150, 8);
	EXPECT_TRUE(area.GetItemView(2).IsSelected()) << "the row under the press once scrolled";
	VString tip;
	MacRect part;
	ASSERT_TRUE(area.AreaTipAt(where, 30 + 150, 45, tip, part));
	EXPECT_EQ(tip.ToUTF8(), "[Customers]Balance");
	// In window coordinates: the area's left at 30 plus the row's 200, less the 100 scrolled.
	EXPECT_EQ(part.fLeft, 30 + 200 - 100);
	// Drops the calls of the first drawing, in which the rows were not scrolled.
	context.ClearCalls();
	area.DrawArea(context, where);
	bool drawn = false;
	for (const VDrawCall& call : context.GetCalls())
		if (call.fOperation == "DrawText" && call.fText == "Balance") {
			EXPECT_EQ(call.fArguments[0] + call.fTransform.fX0, 30 + 200 + 20 - 100);
			drawn = true;
		}
	EXPECT_TRUE(drawn);

	// The thumb dragged back to the left end.
	const VRect thumb = area.GetScrollBar(false).GetThumbRect();
	// Takes hold of the thumb's middle. The drag of -300 is longer than the whole bar, so the
	// origin must stop at 0 and not go below it.
	const int32_t x = int32_t((thumb.fLeft + thumb.fRight) / 2);
	area.AreaMouseDown(where, int16_t(30 + x), int16_t(40 + 195), 0, 1);
	area.AreaMouseMove(where, int16_t(30 + x - 300), int16_t(40 + 195));
	area.AreaMouseUp(where, int16_t(30 + x - 300), int16_t(40 + 195));
	EXPECT_EQ(area.GetScrollOrigin(), 0);
	EXPECT_TRUE(area.GetItemView(2).IsSelected()) << "a press in the bar selects nothing";

	// Rows that fit: no bar, nothing scrolled.
	controller.GetFieldArea().ScrollTo(100);
	// 400 pixels hold all 300 of the rows, so the widening itself must bring the origin back from
	// 100 to 0.
	area.SetVisibleWidth(400);
	EXPECT_FALSE(area.HasScrollBar());
	EXPECT_EQ(area.GetScrollOrigin(), 0);
}

// The cursor over the area: the horizontal resize over a row's edge, in the header or under
// it in the preview, the arrow elsewhere; the first row's left edge moves nothing.
TEST_F(FieldArea, TheCursorShowsWhereAnEdgeCanBeDragged)
{
	auto settings = ExportSettings(fStructure, kIEFormatText, "out.txt");
	IE_ExportDelegate controller(true, settings.get(), true);
	IE_PlugIn& area = controller.GetFieldArea();
	area.SyncRows();
	// The point 2 pixels left of this x is in the first row and the one 2 pixels right of it in
	// the second, and both must count as the same edge.
	const int32_t edge = area.GetItemView(0).GetRight();
	const int32_t below = area.GetHeaderHeight() + 30;
	EXPECT_EQ(area.MouseHover(edge - 2, 8), kIEResizeCursor) << "the right edge";
	EXPECT_EQ(area.MouseHover(edge + 2, 8), kIEResizeCursor) << "the next row's left edge";
	EXPECT_EQ(area.MouseHover(1, 8), -1) << "the first row's left edge";
	EXPECT_EQ(area.MouseHover(40, 8), kIEArrowCursor) << "the name";
	EXPECT_EQ(area.MouseHover(edge + 1, below), kIEResizeCursor) << "an edge in the preview";
	EXPECT_EQ(area.MouseHover(50, below), kIEArrowCursor);
}

// A preview taller than the area scrolls its lines up and down under the rows, the header
// staying put: the wheel anywhere in the area, the bar along the preview's right side (its
// arrows a line, its track a page, its thumb dragged) reach the last of the 50 lines and
// back; the lines drawn are those from the origin. An export loads the records shown, an
// import reads the file's lines from its first.
TEST_F(FieldArea, APreviewTallerThanTheAreaScrollsItsLinesUpAndDown)
{
	std::string file;
	for (int i = 1; i <= 60; ++i) {
		char line[16];
		// Ten characters and a line end: the first column of 5 holds the line's number, such as
		// L0001, the second the x characters. The 12 bytes and the closing zero fit in the 16 of
		// the buffer.
		std::snprintf(line, sizeof line, "L%04dxxxxx\r\n", i);
		file += line;
	}
	WriteBytes(fFolder.GetPath() / "tall.txt", file);
	MemoryRecords records;
	// Builds the same numbers as the file without padding by hand: 10000 + 1 is 10001, and
	// dropping its first digit leaves 0001.
	for (int i = 1; i <= 60; ++i)
		records.fRows.push_back({ Text(("L" + std::to_string(10000 + i).substr(1)).c_str()) });
	for (const bool import : { false, true }) {
		SCOPED_TRACE(import ? "import" : "export");
		std::unique_ptr<IE_Settings> settings;
		if (import) {
			settings = std::make_unique<IE_Settings>(1, true, nullptr, &fStructure);
			settings->fRecordDelimiter = "\r\n";
			ASSERT_TRUE(settings->SetFileAndFormat(PathOf("tall.txt"), kIEFormatFixedText));
			(void)settings->AddImportItem(kIEKindAlpha, VString(), 5);
			(void)settings->AddImportItem(kIEKindAlpha, VString(), 5);
			ASSERT_NE(settings->GetEngine()->OpenInput(), -1);
			ASSERT_EQ(settings->GetEngine()->Analyze(), kIEOK);
		} else {
			settings = ExportSettings(fStructure, kIEFormatText, "out.txt");
		}
		std::unique_ptr<ImportExportDelegate> controller;
		if (import)
			controller = std::make_unique<IE_ImportDelegate>(true, settings.get(), true);
		else
			controller = std::make_unique<IE_ExportDelegate>(true, settings.get(), true);
		if (!import)
			controller->SetRecordSource(&records);
		IE_PlugIn& area = controller->GetFieldArea();
		area.SyncRows();
		const MacRect where{ 40, 30, 280, 430 }; // 400 by 240 at (30, 40)
		const IE_FileView& preview = area.GetFileView();
		// The preview's texts drawn, top to bottom (the first may lie partly under the
		// header), and the header's first name with its height.
		std::pair<std::string, double> header;
		// Draws the area and returns the line numbers in drawing order. The second column's cells
		// do not begin with L and a digit, so they are left out and each line counts once.
		auto drawn = [&] {
			VRecordingGraphicContext context;
			area.DrawArea(context, where);
			std::vector<std::string> texts;
			// Emptied for each drawing, since the header's text is noted only while none has been
			// found.
			header = {};
			for (const VDrawCall& call : context.GetCalls()) {
				if (call.fOperation != "DrawText" || call.fArguments.size() < 2)
					continue;
				// The y is taken through the transform to its final place, so a header that moved
				// with the lines would be noticed.
				const double y = call.fTransform.TransformPoint({ call.fArguments[0], call.fArguments[1] }).fY;
				if (call.fText.size() == 5 && call.fText[0] == 'L' && std::isdigit(static_cast<unsigned char>(call.fText[1])))
					texts.push_back(call.fText);
				else if (header.first.empty())
					header = { call.fText, y };
			}
			return texts;
		};
		const std::vector<std::string> first = drawn();
		const double step = preview.GetLineStep();
		// The preview's height comes from its 50 lines and not from the 60 there are, which also
		// sets how far it can scroll.
		ASSERT_EQ(preview.GetDocumentHeight(), int32_t(50 * step)) << "50 lines of the 60";
		ASSERT_TRUE(area.HasVerticalScrollBar());
		EXPECT_FALSE(area.HasScrollBar());
		ASSERT_FALSE(first.empty());
		EXPECT_EQ(first.front(), "L0001");
		const auto wholeHeader = header;
		const VRect bar = area.GetScrollBar(true).GetRect();
		// The vertical bar takes the right 12 pixels and starts under the header; the preview gets
		// the 388 that are left.
		EXPECT_EQ((std::vector<double>{ bar.fLeft, bar.fTop, bar.fBottom }), (std::vector<double>{ 400 - 12, double(area.GetHeaderHeight()), 240 })) << "beside the lines, under the header";
		EXPECT_EQ(preview.GetWidth(), 400 - 12);

		// The wheel, over the lines and over the header, to the end: line 50 the last drawn.
		const int16_t x = int16_t(30 + 50), overLines = int16_t(40 + area.GetHeaderHeight() + 30);
		// A negative wheel step moves towards the end, and true says that the area did scroll.
		ASSERT_TRUE(area.AreaMouseWheel(where, x, overLines, 0, -1));
		EXPECT_EQ(area.GetVerticalOrigin(), 3 * int32_t(step)) << "a notch: three lines";
		EXPECT_EQ(drawn().front(), "L0004");
		// Over the header this time, and by far more than there is: the wheel works there too, and
		// the origin stops at the end.
		ASSERT_TRUE(area.AreaMouseWheel(where, x, int16_t(40 + 5), 0, -100));
		const int32_t end = preview.GetDocumentHeight() - preview.GetHeight();
		EXPECT_EQ(area.GetVerticalOrigin(), end);
		const std::vector<std::string> last = drawn();
		ASSERT_FALSE(last.empty());
		EXPECT_EQ(last.back(), "L0050");
		// The line at the origin is the number of whole line steps above it, plus one. If 37 lines
		// are scrolled off, 10001 + 37 gives L0038.
		EXPECT_EQ(last.front(), "L" + std::to_string(10001 + int(end / step)).substr(1)) << "from the origin's line";
		EXPECT_EQ(header, wholeHeader) << "the header stays";
		EXPECT_FALSE(area.AreaMouseWheel(where, x, overLines, 0, -1)) << "at the end";
		// At the end the thumb touches the down arrow, which takes the bar's last 12 pixels.
		EXPECT_EQ(area.GetScrollBar(true).GetThumbRect().fBottom, 240 - 12);

		// The bar: its up arrow a line, its track above the thumb a page, the thumb dragged
		// back to the top; a press in it selects no row.
		auto press = [&](double inX, double inY) {
			area.AreaMouseDown(where, int16_t(30 + inX), int16_t(40 + inY), 0, 1);
			area.AreaMouseUp(where, int16_t(30 + inX), int16_t(40 + inY));
		};
		// 4 pixels into the bar is its up arrow; 14 pixels, in the next press, is just past the
		// arrow's 12 and on the track above the thumb.
		press(400 - 6, bar.fTop + 4);
		EXPECT_EQ(area.GetVerticalOrigin(), end - int32_t(step));
		press(400 - 6, bar.fTop + 14);
		// A page is the preview's height less one line, so one line of the old view stays visible.
		EXPECT_EQ(area.GetVerticalOrigin(), end - int32_t(step) - (preview.GetHeight() - int32_t(step)));
		const VRect thumb = area.GetScrollBar(true).GetThumbRect();
		const int16_t middle = int16_t(40 + (thumb.fTop + thumb.fBottom) / 2);
		area.AreaMouseDown(where, int16_t(30 + 400 - 6), middle, 0, 1);
		// 500 pixels up is more than the area is high, so the thumb runs into its upper end and
		// the origin stops at 0.
		area.AreaMouseMove(where, int16_t(30 + 400 - 6), int16_t(middle - 500));
		area.AreaMouseUp(where, int16_t(30 + 400 - 6), int16_t(middle - 500));
		EXPECT_EQ(area.GetVerticalOrigin(), 0);
		EXPECT_EQ(drawn().front(), "L0001");
		press(400 - 6, 240 - 4);
		EXPECT_EQ(area.GetVerticalOrigin(), int32_t(step)) << "the down arrow";
		// None of the presses in the bar may have reached the rows.
		for (size_t i = 0; i < area.CountRows(); ++i)
			EXPECT_FALSE(area.GetItemView(i).IsSelected());

		// Beside the header, over the bar's column, lies no row: a press there selects none
		// of the rows that reach under it, the mouse there shows the arrow and no tip.
		if (import)
			area.GetConverter(area.CountRows() - 1)->SetWidth(60); // a fixed-width row is its characters
		else
			area.SetRowWidth(area.CountRows() - 1, 400);
		// A changed width does not move the rows after it by itself, so they are placed again, and
		// the drawing that follows works out the bars anew.
		area.PlaceRowsFrom(0);
		(void)drawn();
		ASSERT_TRUE(area.HasScrollBar() && area.HasVerticalScrollBar());
		// The last row now reaches past the area's right side and so lies under the bar's column,
		// which is what the next press is about.
		ASSERT_GT(area.GetItemViews().back()->GetRight(), 400);
		press(400 - 6, 5);
		for (size_t i = 0; i < area.CountRows(); ++i)
			EXPECT_FALSE(area.GetItemView(i).IsSelected()) << i;
		EXPECT_EQ(area.AreaMouseHover(where, int16_t(30 + 400 - 6), int16_t(40 + 5)), kIEArrowCursor);
		VString tip;
		MacRect part;
		EXPECT_FALSE(area.AreaTipAt(where, int16_t(30 + 400 - 6), int16_t(40 + 5), tip, part));
		// 30 pixels from the right is left of the 12 of the bar, so the same row is hit there.
		press(400 - 30, 5);
		EXPECT_TRUE(area.GetItemViews().back()->IsSelected()) << "left of the bar's column";

		// A taller area shows every line: no bar, the origin back to the top.
		area.DrawArea(*std::make_unique<VRecordingGraphicContext>(), { 40, 30, 1040, 430 });
		EXPECT_FALSE(area.HasVerticalScrollBar());
		EXPECT_EQ(area.GetVerticalOrigin(), 0);
		// With every line in view there is nothing to scroll, and the wheel is handed back unused.
		EXPECT_FALSE(area.AreaMouseWheel({ 40, 30, 1040, 430 }, x, overLines, 0, -1));
	}
}
