// The buttons beside a cell's text: which a JSON cell asks for (its units, its "..."), the unit
// a toggle press moves to, and the room a button takes from the cell's text.

#include "forms/descriptions/VGridFont.h"
#include "forms/listbox/cells/VGridButtons.h"
#include "forms/listbox/cells/VGridCellDisplayer.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/gridview/VGridListDataProvider.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VString.h"
#include "platform/paint/VFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Parses one JSON object and wraps it as the cell value the tests work on. A failed parse is only
// an EXPECT, since an ASSERT can't be used in a function that returns a value: the failure is
// reported with the JSON and the function goes on.
VGridCellValue CellOf(const char* inJSON)
{
	VJSONValue parsed;
	EXPECT_EQ(VJSONImporter::ParseUTF8(inJSON, parsed), VE_OK) << inJSON;
	return VGridCellValue(parsed.GetObject());
}

// Turned into standard strings so that gtest can compare and print whole lists. The order is kept,
// and an empty list stays empty, which is how a cell without units is matched.
std::vector<std::string> Texts(const std::vector<VString>& inList)
{
	std::vector<std::string> texts;
	for (const VString& text : inList)
		texts.push_back(text.ToUTF8());
	return texts;
}

// A displayer whose units are the texts, as a JSON cell's "unitsList" gives them.
std::unique_ptr<VGridCellDisplayer> UnitsDisplayer(std::initializer_list<const char*> inTexts)
{
	std::string json = R"({"valueType": "real", "value": 1, "unitsList": [)";
	// The last character is '[' only before the first text, so "a" and "b" give ["a", "b"] with no
	// leading comma. The texts go in unescaped: one with a quote or a backslash would break the
	// JSON.
	for (const char* text : inTexts)
		json += std::string(json.back() == '[' ? "" : ", ") + "\"" + text + "\"";
	json += "]}";
	auto displayer = std::make_unique<VGridCellDisplayer>();
	// The cell value is a temporary, gone after this statement; the displayer returned is what the
	// units are read from later.
	CellOf(json.c_str()).ConfigureDisplayer(nullptr, *displayer);
	return displayer;
}

// A toggle button over the units of its displayer.
struct Toggle {
	explicit Toggle(std::initializer_list<const char*> inTexts)
		: fDisplayer(UnitsDisplayer(inTexts))
		, fButton(fDisplayer.get(), nullptr, fDisplayer->GetListProvider())
	{}
	// Must stay declared before fButton: members are built in this order and destroyed in reverse,
	// and the button is given raw pointers to the displayer and to its list provider.
	std::unique_ptr<VGridCellDisplayer> fDisplayer;
	VGridToggleButton fButton;
};

// A button in a cell: sized for it and placed in it, in the cell's parent coordinates.
void PlaceInCell(VGridControl& ioButton, const VRect& inCell, const VGridFont& inFont)
{
	// The font comes first because the computed width depends on the captions measured in it.
	ioButton.SetFont(inFont);
	ioButton.ComputeSize(inCell.GetWidth(), inCell.GetHeight());
	ioButton.SetCoordsBy(inCell.fLeft, inCell.fTop, inCell.GetWidth(), inCell.GetHeight());
}

} // namespace

// Units and the alternate button are asked for by separate keys, so the cases cover each alone,
// both and neither. Every case configures a new displayer, so nothing is left over from the one
// before.
TEST(GridCellButtonTest, AJSONCellNamesItsUnitsAndItsAlternateButton)
{
	struct Case {
		const char* fJSON;
		std::vector<std::string> fUnits;
		bool fAlternate;
		std::vector<std::string> fChoices;
	};
	const Case cases[] = {
		{ R"({"valueType": "real", "value": 1, "unitsList": ["kg", "g"]})", { "kg", "g" }, false, {} },
		{ R"({"valueType": "text", "value": "a", "alternateButton": true})", {}, true, {} },
		{ R"({"valueType": "text", "value": "a", "alternateButton": false})", {}, false, {} },
		{ R"({"valueType": "integer", "value": 1, "unitsList": ["m"], "alternateButton": true})", { "m" }, true, {} },
		// Units that are no array are none.
		{ R"({"valueType": "integer", "value": 1, "unitsList": "m"})", {}, false, {} },
		// Neither.
		{ R"({"valueType": "text", "value": "a"})", {}, false, {} },
	};
	for (const Case& c : cases) {
		const VGridCellValue value = CellOf(c.fJSON);
		VGridCellDisplayer displayer;
		value.ConfigureDisplayer(nullptr, displayer);
		EXPECT_EQ(displayer.HasUnitsList(), !c.fUnits.empty()) << c.fJSON;
		std::vector<VString> units;
		// A displayer may have no provider at all; the list then stays empty, which is what a case
		// without units expects.
		if (const VGridListDataProvider* provider = displayer.GetListProvider())
			provider->GetUnitsItems(nullptr, nullptr, units);
		EXPECT_EQ(Texts(units), c.fUnits) << c.fJSON;
		EXPECT_EQ(displayer.HasAlternateButton(), c.fAlternate) << c.fJSON;
		EXPECT_EQ(displayer.GetAlternateButtonText().ToUTF8(), c.fAlternate ? "..." : "") << c.fJSON;
	}
}

// The expected step is the unit modulo 3, plus 1, for units from 0 up: 1 gives 2, 3 wraps to 1,
// and 7, past the labels, gives 2. A negative unit gives 1.
TEST(GridCellButtonTest, ATogglePressMovesToTheNextUnit)
{
	Toggle made({ "kg", "g", "t" });
	VGridToggleButton& three = made.fButton;
	ASSERT_EQ(three.GetLabels().size(), 3u);
	struct Case {
		int32_t fUnit;
		int32_t fNext;
		const char* fCaption;
	};
	const Case cases[] = {
		{ 1, 2, "kg" },
		{ 2, 3, "g" },
		{ 3, 1, "t" },
		// Outside the labels: no caption, and the first unit next.
		{ 0, 1, "" },
		{ -4, 1, "" },
		{ 7, 2, "" },
	};
	for (const Case& c : cases) {
		// A new value for each case, since the press writes the next unit into it.
		VGridCellValue value = CellOf(R"({"valueType": "real", "value": 2})");
		value.SetUnitReference(c.fUnit);
		three.SetValue(value, false);
		// Read before the press, so this is the caption of the current unit and not of the next.
		EXPECT_EQ(three.GetShownLabel().ToUTF8(), c.fCaption) << c.fUnit;
		EXPECT_TRUE(three.ApplyToValue(value)) << c.fUnit;
		EXPECT_EQ(value.GetUnitReference(), c.fNext) << c.fUnit;
		// The press changes the unit alone: the number isn't converted.
		EXPECT_EQ(value.GetReal(), 2.0) << c.fUnit;
	}
	// Without labels the value is left alone.
	VGridToggleButton none(nullptr, nullptr, nullptr);
	VGridCellValue value = CellOf(R"({"valueType": "real", "value": 2, "unitReference": 2})");
	EXPECT_FALSE(none.ApplyToValue(value));
	EXPECT_EQ(value.GetUnitReference(), 2);
}

// The width is the widest caption plus 6, rounded up, but at least 20 for an alternate button and
// 50 for a toggle. In this cell of 200 by 20 a toggle 50 wide lies from 159 to 209 across and from
// 21 to 39 down, which leaves 10 to 159 for the text.
TEST(GridCellButtonTest, AButtonTakesTheRightOfTheCellAsWideAsItsCaptions)
{
	VGridFont font;
	const VFont measured = font.RetainFont();
	const VRect cell{ 10, 20, 210, 40 };
	const VString longTitle("a longer caption");
	struct Case {
		const char* fName;
		VGridControl* fButton;
		double fWidth;
	};
	VGridAlternateButton dots(nullptr);
	VGridAlternateButton empty(nullptr);
	empty.SetTitle(VString());
	VGridAlternateButton wide(nullptr);
	wide.SetTitle(longTitle);
	Toggle shortMade({ "a", "b" });
	// The short unit comes first, so a width taken from the first caption instead of the widest
	// would fail.
	Toggle longMade({ "a", "metres a second" });
	VGridToggleButton& shortUnits = shortMade.fButton;
	VGridToggleButton& longUnits = longMade.fButton;
	const Case cases[] = {
		{ "three dots (the default title)", &dots, std::max(20.0, std::ceil(measured.GetTextWidth(VString("...")) + 6)) },
		{ "an empty title", &empty, 20 },
		{ "a long title", &wide, std::ceil(measured.GetTextWidth(longTitle) + 6) },
		{ "short units", &shortUnits, 50 },
		{ "the longest unit", &longUnits, std::max(50.0, std::ceil(measured.GetTextWidth(VString("metres a second")) + 6)) },
	};
	for (const Case& c : cases) {
		PlaceInCell(*c.fButton, cell, font);
		int32_t width = 0, height = 0;
		c.fButton->GetPreferredSize(width, height);
		EXPECT_EQ(width, c.fWidth) << c.fName;
		EXPECT_EQ(height, cell.GetHeight()) << c.fName;
		EXPECT_FALSE(c.fButton->IsCellContent()) << c.fName;
		VRect control;
		c.fButton->GetControlRect(control, false);
		EXPECT_EQ(control.fRight, cell.fRight - 1) << c.fName;
		EXPECT_EQ(control.GetWidth(), c.fWidth) << c.fName;
		EXPECT_EQ(control.fTop, cell.fTop + 1) << c.fName;
		EXPECT_EQ(control.fBottom, cell.fBottom - 1) << c.fName;
		// ExcludeAlternateButton trims the rectangle it is given, so it gets a copy; only the
		// right edge may move, to the button's left.
		VRect rest = cell;
		c.fButton->ExcludeAlternateButton(rest);
		EXPECT_EQ(rest.fLeft, cell.fLeft) << c.fName;
		EXPECT_EQ(rest.fRight, control.fLeft) << c.fName;
	}
	// The long title fits the cell, wider than both minimums.
	EXPECT_GT(std::ceil(measured.GetTextWidth(longTitle) + 6), 50);
	// The 2 is the one pixel kept free on each side. A title wider than this couldn't have the
	// full width expected above.
	EXPECT_LT(measured.GetTextWidth(longTitle) + 6, cell.GetWidth() - 2);
	// A cell narrower than the button keeps it inside, the text left no room.
	const VRect narrow{ 0, 0, 30, 20 };
	// The same button placed again: it asks for 50 in a cell of 30, so its left stops at 1 and the
	// text keeps only the pixel from 0 to 1.
	PlaceInCell(shortUnits, narrow, font);
	VRect control;
	shortUnits.GetControlRect(control, false);
	EXPECT_EQ(control.fLeft, 1);
	VRect rest = narrow;
	shortUnits.ExcludeAlternateButton(rest);
	EXPECT_EQ(rest.GetWidth(), 1);
}
