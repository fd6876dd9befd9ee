// The graph data document built from a data bag: the axis bounds and grid points it
// computes, the x values kept within limits, percentages and positions, and the bags it
// refuses.

#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "platform/markup/IXMLDomWrapper.h"
#include "xml/graphs/GraphDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The bag adopts the value, so callers pass a new object and do not release it. The value becomes
// the character data of a new "v" element, after those already there.
void AddValue(VValueBag& ioParent, VValueSingle* inValue)
{
	ioParent.AddNewElement("v")->SetAndAdoptAttribute(VValueBag::CDataAttributeName, inValue);
}

// Makes the settings element on first use. A name set twice is added twice rather than replaced,
// so a test that needs another x_type or y_type than MakeBag gives first removes the whole
// settings element.
void SetSetting(VValueBag& ioBag, const char* inName, VValueSingle* inValue)
{
	VValueBag* settings = ioBag.GetUniqueElement("settings");
	if (!settings)
		settings = ioBag.AddNewElement("settings");
	settings->AddNewElement(inName)->SetAndAdoptAttribute(VValueBag::CDataAttributeName, inValue);
}

// A bag of the type with the number series and number x values, or the text labels x1, x2 ...
// when no x values are given.
VRefPtr<VValueBag> MakeBag(int32_t inType, const std::vector<std::vector<double>>& inSeries, const std::vector<double>& inX = {})
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	bag->AddNewElement("type")->SetAndAdoptAttribute(VValueBag::CDataAttributeName, new VReal(inType));
	VValueBag* x = bag->AddNewElement("x_values");
	// The first series decides how many x values are made. Without a series the given x values do,
	// which lets a test build a bag that lacks only its y values.
	const size_t count = inSeries.empty() ? inX.size() : inSeries[0].size();
	for (size_t i = 0; i < count; ++i) {
		if (inX.empty())
			AddValue(*x, new VString(VString(("x" + std::to_string(i + 1)).c_str())));
		else
			AddValue(*x, new VReal(inX[i]));
	}
	for (const auto& values : inSeries) {
		VValueBag* series = bag->AddNewElement("y_values");
		for (double value : values)
			AddValue(*series, new VReal(value));
	}
	SetSetting(*bag, "x_type", new VLong(inX.empty() ? kGraphText : kGraphNumber));
	SetSetting(*bag, "y_type", new VLong(kGraphNumber));
	return bag;
}

// Gives the document as UTF-8 text, or an empty string when BuildGraphDocument returns null, so a
// refused bag can be told by "" alone.
std::string Build(const VValueBag& inBag)
{
	std::unique_ptr<IXMLDomDocument> document(BuildGraphDocument(inBag));
	if (!document)
		return "";
	std::string bytes;
	EXPECT_TRUE(document->Serialize(document->GetDocumentNode(), VString("UTF-8"), false, false, bytes));
	return bytes;
}

// Returns the text from the opening tag up to the closing one, for the occurrence inNth counted
// from 0, or "" if there are too few. The search includes the ">", so an element with attributes
// is not found.
std::string Section(const std::string& inXml, const std::string& inName, size_t inNth = 0)
{
	size_t at = 0;
	for (size_t n = 0; n <= inNth; ++n) {
		at = inXml.find("<" + inName + ">", n == 0 ? 0 : at + 1);
		if (at == std::string::npos)
			return "";
	}
	const size_t end = inXml.find("</" + inName + ">", at);
	return end == std::string::npos ? "" : inXml.substr(at, end - at);
}

// The texts of the child elements of that name, in order.
std::vector<std::string> Texts(const std::string& inSection, const std::string& inChild)
{
	std::vector<std::string> texts;
	// An element that holds child elements, or is written as an empty tag, does not match.
	const std::regex pattern("<" + inChild + ">([^<]*)</" + inChild + ">");
	for (std::sregex_iterator it(inSection.begin(), inSection.end(), pattern), end; it != end; ++it)
		texts.push_back((*it)[1]);
	return texts;
}

std::string Setting(const std::string& inXml, const std::string& inName)
{
	const std::vector<std::string> found = Texts(Section(inXml, "settings"), inName);
	// "(none)" keeps a setting that is absent apart from one that is present but empty.
	return found.empty() ? "(none)" : found[0];
}

} // namespace

TEST(GraphDocument, NumberAxesAreRoundedToGridSteps)
{
	struct Case {
		const char* fName;
		std::vector<double> fValues;
		const char* fMin;
		const char* fMax;
		std::vector<std::string> fGrid; // first, second and last grid values
		size_t fPoints;
	};
	// Bounds move outwards to whole steps: 0 to 137 has step 10, so the maximum becomes 140 and
	// there are 15 points, and -3.2 to 41 has step 5, which gives -5 to 45 with 11 points. An axis
	// of positive values starts at 0, but one of negatives alone keeps its own maximum, here -3.
	const Case cases[] = {
		{ "3 7 12", { 3, 7, 12 }, "0", "12", { "0", "1", "12" }, 13 },
		{ "all 5", { 5, 5, 5 }, "0", "5", { "0", "0.5", "5" }, 11 },
		{ "0 to 137", { 0, 60, 137 }, "0", "140", { "0", "10", "140" }, 15 },
		{ "-3.2 to 41", { -3.2, 12, 41 }, "-5", "45", { "-5", "0", "45" }, 11 },
		{ "negatives only", { -17, -3 }, "-17", "-3", { "-17", "-16", "-3" }, 15 },
		{ "raw step 10", { 0, 90, 200 }, "0", "200", { "0", "20", "200" }, 11 },
		{ "all 0", { 0, 0 }, "0", "0", { "0" }, 1 },
	};
	for (const Case& c : cases) {
		const std::string xml = Build(*MakeBag(1, { c.fValues }));
		ASSERT_FALSE(xml.empty()) << c.fName;
		EXPECT_EQ(Setting(xml, "y_min"), c.fMin) << c.fName;
		EXPECT_EQ(Setting(xml, "y_max"), c.fMax) << c.fName;
		const std::vector<std::string> grid = Texts(Section(xml, "y_grid_values"), "v");
		ASSERT_EQ(grid.size(), c.fPoints) << c.fName << xml;
		EXPECT_EQ(grid.front(), c.fGrid.front()) << c.fName;
		// The axis for all 0 has a single point, so there is no second one to read.
		if (c.fGrid.size() > 1) {
			EXPECT_EQ(grid[1], c.fGrid[1]) << c.fName;
			EXPECT_EQ(grid.back(), c.fGrid.back()) << c.fName;
		}
		// Positions of a number y axis are the values themselves.
		EXPECT_EQ(Texts(Section(xml, "y_grid_values"), "s"), grid) << c.fName;
	}
}

TEST(GraphDocument, AGridPointNearZeroIsWrittenAsZero)
{
	// Stepping up from -0.3 by tenths in binary floating point leaves a remainder of about 1e-17
	// where 0 belongs. It has to be written as "0" and not in exponent form.
	const std::string xml = Build(*MakeBag(1, { { -0.3, 0.7 } }));
	const std::vector<std::string> grid = Texts(Section(xml, "y_grid_values"), "v");
	ASSERT_GE(grid.size(), 5u) << xml;
	EXPECT_NE(std::find(grid.begin(), grid.end(), "0"), grid.end()) << xml;
	for (const std::string& value : grid)
		EXPECT_EQ(value.find("e-"), std::string::npos) << value;
}

TEST(GraphDocument, PercentagesStacksAndPieValues)
{
	// Type 2: each value is its share of the column, and the axis goes from -100 to 100 by 10.
	std::string xml = Build(*MakeBag(2, { { 1 }, { -3 } }));
	// The column holds 1 and -3, whose sizes add up to 4. The shares are 1/4 and -3/4, and each
	// keeps its sign.
	EXPECT_EQ(Texts(Section(xml, "y_values", 0), "s"), std::vector<std::string>{ "25" }) << xml;
	EXPECT_EQ(Texts(Section(xml, "y_values", 1), "s"), std::vector<std::string>{ "-75" });
	EXPECT_EQ(Setting(xml, "y_min"), "-100");
	EXPECT_EQ(Setting(xml, "y_max"), "100");
	EXPECT_EQ(Texts(Section(xml, "y_grid_values"), "v").size(), 21u);
	// Type 3: the bounds hold the sums of each column's values of each sign.
	xml = Build(*MakeBag(3, { { 3, -2 }, { 5, -4 } }));
	// The first column adds up to 3 + 5 = 8 and the second to -2 - 4 = -6.
	EXPECT_EQ(Setting(xml, "y_min"), "-6") << xml;
	EXPECT_EQ(Setting(xml, "y_max"), "8");
	// Type 1 with the same values would clamp nothing and bound by the values themselves.
	xml = Build(*MakeBag(1, { { 3, -2 }, { 5, -4 } }));
	EXPECT_EQ(Setting(xml, "y_min"), "-4");
	EXPECT_EQ(Setting(xml, "y_max"), "5");
}

TEST(GraphDocument, AProportionalXAxisKeepsOnlyTheValuesWithinItsLimits)
{
	// The extreme values 1000 and -1000 sit at x 5 and 25, outside the limits 10 to 20, so they
	// would show in the y bounds if they still counted.
	VRefPtr<VValueBag> bag = MakeBag(4, { { 1000, 2, 3, 4, -1000 }, { 1, 1, 1, 1, 1 } }, { 5, 10, 15, 20, 25 });
	SetSetting(*bag, "x_prop", new VBoolean(true));
	SetSetting(*bag, "x_min", new VReal(10));
	SetSetting(*bag, "x_max", new VReal(20));
	std::string xml = Build(*bag);
	EXPECT_EQ(Texts(Section(xml, "x_values"), "v"), (std::vector<std::string>{ "10", "15", "20" })) << xml;
	// A position is the place between the limits on a scale of 4096: (15 - 10) / (20 - 10) * 4096
	// = 2048. Both limits are themselves kept.
	EXPECT_EQ(Texts(Section(xml, "x_values"), "s"), (std::vector<std::string>{ "0", "2048", "4096" }));
	EXPECT_EQ(Texts(Section(xml, "y_values", 0), "v"), (std::vector<std::string>{ "2", "3", "4" }));
	// Every series loses the same places as the x values, so the columns still line up.
	EXPECT_EQ(Texts(Section(xml, "y_values", 1), "v").size(), 3u);
	// The dropped values count for no bound.
	EXPECT_EQ(Setting(xml, "y_min"), "0");
	EXPECT_EQ(Setting(xml, "y_max"), "4");
	EXPECT_FALSE(Texts(Section(xml, "x_grid_values"), "s").empty());

	// A single value on a proportional number axis: range 0, position 0.
	bag = MakeBag(4, { { 7 } }, { 3 });
	SetSetting(*bag, "x_prop", new VBoolean(true));
	xml = Build(*bag);
	EXPECT_EQ(Texts(Section(xml, "x_values"), "s"), std::vector<std::string>{ "0" }) << xml;
	// Without the flag the x values have no position.
	xml = Build(*MakeBag(4, { { 7, 8 } }, { 3, 4 }));
	EXPECT_TRUE(Texts(Section(xml, "x_values"), "s").empty()) << xml;
	EXPECT_EQ(xml.find("graph4_xprop.xsl"), std::string::npos);
}

TEST(GraphDocument, ADateYAxisStartsHalfADayEarlyAndStepsByDays)
{
	VRefPtr<VValueBag> bag = MakeBag(1, {});
	// MakeBag has left an empty x_values element and settings for a number axis. Both are removed
	// and built anew, because adding to them would leave the old ones in front.
	bag->RemoveElements("x_values");
	VValueBag* x = bag->AddNewElement("x_values");
	VValueBag* series = bag->AddNewElement("y_values");
	for (int day : { 1, 6, 11 }) {
		AddValue(*x, new VString(VString(std::to_string(day).c_str())));
		auto* time = new VTime;
		time->FromUTCTime(2026, 3, day);
		AddValue(*series, time);
	}
	bag->RemoveElements("settings");
	SetSetting(*bag, "x_type", new VLong(kGraphText));
	SetSetting(*bag, "y_type", new VLong(kGraphDateTime));
	const std::string xml = Build(*bag);
	const std::vector<std::string> grid = Texts(Section(xml, "y_grid_values"), "v");
	ASSERT_GE(grid.size(), 3u) << xml;
	// The first date is midnight on 1 March, so half a day earlier is noon on 28 February. Daily
	// steps to noon on 11 March give 12 points over 11 days.
	EXPECT_EQ(grid[0], "2026-02-28T12:00:00.000Z") << xml;
	EXPECT_EQ(grid[1], "2026-03-01T12:00:00.000Z");
	EXPECT_EQ(grid.back(), "2026-03-11T12:00:00.000Z");
	EXPECT_EQ(grid.size(), 12u);
	// Places on 0 to 4096 over the 11 days from the axis start.
	EXPECT_EQ(Texts(Section(xml, "y_values"), "s"), (std::vector<std::string>{ "186", "2048", "3909" }));
	EXPECT_EQ(Setting(xml, "y_min"), "(none)");
}

TEST(GraphDocument, BagsThatDescribeNoGraphAreRefused)
{
	struct Case {
		const char* fName;
		VRefPtr<VValueBag> fBag;
	};
	std::vector<Case> cases;
	cases.push_back({ "type 9", MakeBag(9, { { 1, 2 } }) });
	cases.push_back({ "type 0", MakeBag(0, { { 1, 2 } }) });
	// The x values are given here, so only the missing series can be the reason for the refusal.
	cases.push_back({ "no series", MakeBag(1, {}, { 1, 2 }) });
	VRefPtr<VValueBag> legend = MakeBag(1, { { 1 }, { 2 }, { 3 } });
	VValueBag* labels = legend->AddNewElement("legend");
	AddValue(*labels, new VString("a"));
	AddValue(*labels, new VString("b"));
	cases.push_back({ "two labels for three series", legend });
	VRefPtr<VValueBag> texts = MakeBag(1, { { 1 } });
	// Only y_type is set again, as text. An added setting would not replace the number type.
	texts->RemoveElements("settings");
	SetSetting(*texts, "y_type", new VLong(kGraphText));
	cases.push_back({ "text y values", texts });
	for (const Case& c : cases)
		EXPECT_EQ(Build(*c.fBag), "") << c.fName;
	// The same legend with three labels is taken.
	AddValue(*labels, new VString("c"));
	EXPECT_NE(Build(*legend), "");
}

TEST(GraphDocument, StylesheetNames)
{
	struct Case {
		int32_t fType;
		bool fProportional;
		const char* fName;
	};
	// The flag changes the name for types 4 and 5 only; types 2 and 8 keep the plain name in spite
	// of it.
	const Case cases[] = {
		{ 1, false, "graph1.xsl" }, { 2, true, "graph2.xsl" }, { 4, true, "graph4_xprop.xsl" }, { 5, true, "graph5_xprop.xsl" },
		{ 6, false, "graph6.xsl" }, { 8, true, "graph8.xsl" }, { 2007, false, "MoniPieGraph.xsl" }, { 9, false, "" }, { 0, false, "" },
	};
	for (const Case& c : cases) {
		VString name;
		// An empty expected name means that the call must return false and leave name empty.
		EXPECT_EQ(GetStylesheetName(c.fType, c.fProportional, name), *c.fName != 0) << c.fType;
		EXPECT_EQ(name.ToUTF8(), c.fName) << c.fType;
	}
}
