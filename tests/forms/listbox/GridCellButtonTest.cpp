// The buttons beside a cell's text: which a JSON cell asks for (its units, its "..."), the unit
// a toggle press moves to, and the room a button takes from the cell's text.

#include "forms/descriptions/VGridFont.h"
#include "forms/listbox/cells/VGridCellButton.h"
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
#include <string>
#include <vector>

using namespace ulmo;

namespace {

VGridCellValue CellOf(const char* inJSON)
{
	VJSONValue parsed;
	EXPECT_EQ(VJSONImporter::ParseUTF8(inJSON, parsed), VE_OK) << inJSON;
	return VGridCellValue(parsed.GetObject());
}

std::vector<std::string> Texts(const std::vector<VString>& inList)
{
	std::vector<std::string> texts;
	for (const VString& text : inList)
		texts.push_back(text.ToUTF8());
	return texts;
}

std::vector<VString> Labels(std::initializer_list<const char*> inTexts)
{
	std::vector<VString> labels;
	for (const char* text : inTexts)
		labels.emplace_back(text);
	return labels;
}

} // namespace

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
		if (const VGridListDataProvider* provider = displayer.GetListProvider())
			provider->GetUnitsItems(nullptr, nullptr, units);
		EXPECT_EQ(Texts(units), c.fUnits) << c.fJSON;
		EXPECT_EQ(displayer.HasAlternateButton(), c.fAlternate) << c.fJSON;
		EXPECT_EQ(displayer.GetAlternateButtonText().ToUTF8(), c.fAlternate ? "..." : "") << c.fJSON;
	}
}

TEST(GridCellButtonTest, ATogglePressMovesToTheNextUnit)
{
	const VGridToggleButton three(Labels({ "kg", "g", "t" }));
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
		VGridCellValue value = CellOf(R"({"valueType": "real", "value": 2})");
		value.SetUnitReference(c.fUnit);
		EXPECT_EQ(three.GetCaption(value).ToUTF8(), c.fCaption) << c.fUnit;
		EXPECT_TRUE(three.ApplyToValue(value)) << c.fUnit;
		EXPECT_EQ(value.GetUnitReference(), c.fNext) << c.fUnit;
		EXPECT_EQ(value.GetReal(), 2.0) << c.fUnit;
	}
	// Without labels the value is left alone.
	const VGridToggleButton none({});
	VGridCellValue value = CellOf(R"({"valueType": "real", "value": 2, "unitReference": 2})");
	EXPECT_FALSE(none.ApplyToValue(value));
	EXPECT_EQ(value.GetUnitReference(), 2);
}

TEST(GridCellButtonTest, AButtonTakesTheRightOfTheCellAsWideAsItsCaptions)
{
	VGridFont font;
	const VFont measured = font.RetainFont();
	const VRect cell{ 10, 20, 210, 40 };
	const VString longTitle("a longer caption");
	struct Case {
		const char* fName;
		const VGridCellButton* fButton;
		double fWidth;
	};
	const VGridAlternateButton dots{ VString("...") };
	const VGridAlternateButton empty{ VString() };
	const VGridAlternateButton wide{ longTitle };
	const VGridToggleButton shortUnits(Labels({ "a", "b" }));
	const VGridToggleButton longUnits(Labels({ "a", "metres a second" }));
	const Case cases[] = {
		{ "three dots", &dots, std::max(20.0, std::ceil(measured.GetTextWidth(VString("...")) + 6)) },
		{ "an empty title", &empty, 20 },
		{ "a long title", &wide, std::ceil(measured.GetTextWidth(longTitle) + 6) },
		{ "short units", &shortUnits, 50 },
		{ "the longest unit", &longUnits, std::max(50.0, std::ceil(measured.GetTextWidth(VString("metres a second")) + 6)) },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(c.fButton->ComputeWidth(font), c.fWidth) << c.fName;
		const VRect control = c.fButton->GetControlRect(cell, font);
		EXPECT_EQ(control.fRight, cell.fRight - 1) << c.fName;
		EXPECT_EQ(control.GetWidth(), c.fWidth) << c.fName;
		EXPECT_EQ(control.fTop, cell.fTop + 1) << c.fName;
		EXPECT_EQ(control.fBottom, cell.fBottom - 1) << c.fName;
		const VRect rest = c.fButton->ExcludeButton(cell, font);
		EXPECT_EQ(rest.fLeft, cell.fLeft) << c.fName;
		EXPECT_EQ(rest.fRight, control.fLeft) << c.fName;
	}
	// The long title fits the cell, wider than both minimums.
	EXPECT_GT(std::ceil(measured.GetTextWidth(longTitle) + 6), 50);
	EXPECT_LT(measured.GetTextWidth(longTitle) + 6, cell.GetWidth() - 2);
	// A cell narrower than the button keeps it inside, the text left no room.
	const VRect narrow{ 0, 0, 30, 20 };
	EXPECT_EQ(shortUnits.GetControlRect(narrow, font).fLeft, 1);
	EXPECT_EQ(shortUnits.ExcludeButton(narrow, font).GetWidth(), 1);
}
