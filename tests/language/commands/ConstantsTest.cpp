// The constant themes shipped in share/: methods name the commands' values with them, every
// value a built command takes or answers has a name, and the smart constants propose them.

#include "language/commands/MethodRun.h"
#include "language/objects/ConstantThemes.h"
#include "language/objects/VQzConstantsManager.h"
#include "language/registry/VSmartConstants.h"
#include "platform/base/VFolder.h"
#include "platform/base/VValue.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

using namespace ulmo;

namespace {

constexpr int16_t kTypeTheme = 1;
constexpr int16_t kDateFormatTheme = 2;
constexpr int16_t kTimeFormatTheme = 3;
constexpr int16_t kSortTheme = 4;
constexpr int16_t kSplitTheme = 5;
constexpr int16_t kDayTheme = 6;

// The shipped themes, loaded from share/ as the program loads them.
class ShippedConstants : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		VRefPtr<VFolder> resources(RetainApplicationResourcesFolder(), false);
		VRefPtr<VQzLocalizationManager> english(resources ? CreateLocalizationManager(nullptr, kDialectEnglishUS, resources.Get()) : nullptr, false);
		sList = english ? LoadConstantList(english.Get(), nullptr) : nullptr;
	}
	static void TearDownTestSuite()
	{
		if (sList)
			sList->Release();
		sList = nullptr;
	}
	void SetUp() override { ASSERT_NE(sList, nullptr); }

	// The values of the theme's constants, with their names.
	static std::map<int32_t, std::string> Values(int16_t inTheme)
	{
		std::map<int32_t, std::string> values;
		if (const VQzConstantTheme* theme = sList->FindThemeById(inTheme))
			for (const VQzConstant* constant : *theme)
				if (constant->GetValue())
					values.emplace(constant->GetValue()->GetLong(), constant->GetName().ToUTF8());
		return values;
	}

	static void ExpectNamed(int16_t inTheme, const std::set<int32_t>& inValues, const char* inWhat)
	{
		std::map<int32_t, std::string> named = Values(inTheme);
		for (int32_t value : inValues)
			EXPECT_TRUE(named.count(value)) << inWhat << ": " << value << " has no constant";
	}

	static VQzConstantList* sList;
};

VQzConstantList* ShippedConstants::sList = nullptr;

// The numbers of the lines "$NAME=number" of a run's output whose name starts with inPrefix.
std::set<int32_t> PrintedNumbers(const std::string& inOutput, const std::string& inPrefix)
{
	std::set<int32_t> numbers;
	std::istringstream lines(inOutput);
	std::string line;
	while (std::getline(lines, line)) {
		size_t equal = line.find('=');
		if (line.compare(0, inPrefix.size(), inPrefix) == 0 && equal != std::string::npos && equal + 1 < line.size())
			numbers.insert(std::stoi(line.substr(equal + 1)));
	}
	return numbers;
}

} // namespace

// Every type code that value_type_code answers for a value the built commands make, in both
// text modes.
TEST_F(ShippedConstants, EveryTypeCodeHasAName)
{
	const std::string method =
		"variable_declare_long($v1)\nvariable_declare_text($v2)\nvariable_declare_real($v3)\nvariable_declare_boolean($v4)\nvariable_declare_date($v5)\n"
		"variable_declare_time($v6)\nvariable_declare_picture($v7)\nvariable_declare_pointer($v8)\nvariable_declare_blob($v9)\nvariable_declare_object($v10)\n"
		"variable_declare_integer($v11)\nvariable_declare_fixed_string(10;$v12)\nvariable_declare_collection($v13)\n"
		"array_declare_long($a1;1)\narray_declare_text($a2;1)\narray_declare_real($a3;1)\narray_declare_integer($a4;1)\narray_declare_boolean($a5;1)\n"
		"array_declare_date($a6;1)\narray_declare_picture($a7;1)\narray_declare_pointer($a8;1)\narray_declare_object($a9;1)\narray_declare_blob($a10;1)\n"
		"array_declare_time($a11;1)\narray_declare_fixed_string(10;$a12;1)\narray_declare_long($a13;1;1)\n"
		"$k1:=value_type_code($v1)\n$k2:=value_type_code($v2)\n$k3:=value_type_code($v3)\n$k4:=value_type_code($v4)\n$k5:=value_type_code($v5)\n"
		"$k6:=value_type_code($v6)\n$k7:=value_type_code($v7)\n$k8:=value_type_code($v8)\n$k9:=value_type_code($v9)\n$k10:=value_type_code($v10)\n"
		"$k11:=value_type_code($v11)\n$k12:=value_type_code($v12)\n$k13:=value_type_code($v13)\n"
		"$l1:=value_type_code($a1)\n$l2:=value_type_code($a2)\n$l3:=value_type_code($a3)\n$l4:=value_type_code($a4)\n$l5:=value_type_code($a5)\n"
		"$l6:=value_type_code($a6)\n$l7:=value_type_code($a7)\n$l8:=value_type_code($a8)\n$l9:=value_type_code($a9)\n$l10:=value_type_code($a10)\n"
		"$l11:=value_type_code($a11)\n$l12:=value_type_code($a12)\n$l13:=value_type_code($a13)\n"
		"$m1:=value_type_code($nothing)\n$m2:=value_type_code(object_create)\n$m3:=value_type_code(\"t\")\n";
	for (const char* options : { "", "--mac" }) {
		std::string output = qztest::RunMethod(method, {}, options);
		std::set<int32_t> codes = PrintedNumbers(output, "$k");
		std::set<int32_t> arrays = PrintedNumbers(output, "$l");
		std::set<int32_t> others = PrintedNumbers(output, "$m");
		EXPECT_GE(codes.size(), 10u) << output;
		EXPECT_GE(arrays.size(), 10u) << output;
		codes.insert(arrays.begin(), arrays.end());
		codes.insert(others.begin(), others.end());
		ExpectNamed(kTypeTheme, codes, options);
	}
}

// The criteria that array_sort_multilevel takes (any other raises 78) and the days that
// date_day_of_week answers.
TEST_F(ShippedConstants, SortCriteriaAndDaysHaveNames)
{
	std::string method;
	for (int32_t criterion = -3; criterion <= 3; ++criterion) {
		std::string n = std::to_string(criterion + 3);
		method += "<>err:=0\narray_declare_long($a" + n + ";2)\narray_declare_pointer($p" + n + ";1)\n$p" + n + "{1}:=->$a" + n + "\narray_declare_long($c" + n + ";1)\n$c" + n + "{1}:=" + std::to_string(criterion) + "\narray_sort_multilevel($p" + n + ";$c" + n + ")\nIf (<>err=0)\n$taken" + n + ":=" + std::to_string(criterion) + "\nEnd if\n";
	}
	for (int32_t day = 0; day < 7; ++day)
		method += "$day" + std::to_string(day) + ":=date_day_of_week(date_add(!2024-07-14!;0;0;" + std::to_string(day) + "))\n";
	std::string output = qztest::RunMethod(method);
	std::set<int32_t> taken = PrintedNumbers(output, "$taken");
	EXPECT_EQ(taken, (std::set<int32_t>{ -1, 0, 1 })) << output;
	ExpectNamed(kSortTheme, taken, "sort criteria");
	std::set<int32_t> days = PrintedNumbers(output, "$day");
	EXPECT_EQ(days.size(), 7u) << output;
	ExpectNamed(kDayTheme, days, "days");
}

// The display formats that value_to_text writes differently from the default, and the
// options of text_split.
TEST_F(ShippedConstants, FormatsAndOptionsHaveNames)
{
	ExpectNamed(kDateFormatTheme, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 100 }, "date formats");
	ExpectNamed(kTimeFormatTheme, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100 }, "time formats");
	ExpectNamed(kSplitTheme, { 1, 2 }, "split options");
	// Names are unique across the themes and follow one style.
	std::set<std::string> names;
	sList->ForEachConstant([&](const VQzConstant& inConstant) {
		std::string name = inConstant.GetName().ToUTF8();
		EXPECT_TRUE(names.insert(name).second) << name;
		EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos) << name;
		return true;
	});
}

// Methods write the names; the values are the commands' numbers.
TEST(Constants, MethodsUseTheNames)
{
	qztest::RunMethodCases({
		{ "type codes", "$a:=(value_type_code(1.5)=type_real)\n$b:=(value_type_code(\"x\")=type_text)\n$c:=type_long_array", { "$a=True", "$b=True", "$c=16" } },
		{ "options", "$a:=text_split(\"a, ,b\";\",\";split_ignore_empty+split_trim_spaces)", { "$a=[\"a\",\"b\"]" } },
		{ "formats and days", "$a:=value_to_text(!2024-01-02!;date_format_iso)\n$b:=(date_day_of_week(!2024-07-14!)=day_sunday)\n$c:=sort_descending", { "$a=2024-01-02T00:00:00", "$b=True", "$c=-1" } },
	});
}

// Registers the shipped themes with the constants manager for the test's scope: the smart
// constants take the names from it.
class StRegisteredList {
public:
	explicit StRegisteredList(VQzConstantList* inList)
		: fList(inList)
	{
		GetConstantsManager()->AddConstantList(fList);
	}
	~StRegisteredList() { GetConstantsManager()->RemoveConstantList(fList); }
	StRegisteredList(const StRegisteredList&) = delete;
	StRegisteredList& operator=(const StRegisteredList&) = delete;

private:
	VQzConstantList* fList;
};

// Smart constants: the walk of the file and the lookups.
TEST_F(ShippedConstants, SmartConstantProposals)
{
	VSmartConstants constants;
	ASSERT_TRUE(constants.LoadXML(VString(
		"<root><command topic=\"1554\"><param position=\"3\" theme=\"5\"/><param position=\"-1\" theme=\"5\"/></command>"
		"<command topic=\"10\"><param position=\"2\"><item theme=\"6\" constant=\"2\"/><item theme=\"6\" constant=\"1\"/><item theme=\"6\" constant=\"99\"/></param>"
		"<param position=\"2\" theme=\"5\"/>"
		"<param position=\"4\" previoustheme=\"6\" previousconstant=\"1\"><item theme=\"4\" constant=\"3\"/></param>"
		"<param position=\"5\"/></command><item theme=\"6\" constant=\"1\"/></root>")));
	EXPECT_FALSE(constants.LoadXML(VString("<root><command")));
	EXPECT_EQ(constants.GetCount(), 4u);
	StRegisteredList registered(sList);
	VString text("unchanged");
	EXPECT_TRUE(constants.GetConstantNames(nullptr, 1554, 3, 0, 0, text));
	EXPECT_EQ(text.ToUTF8(), "split_ignore_empty|split_trim_spaces|");
	// Items in file order, unknown ones skipped, sorted; the second param of the key dropped.
	EXPECT_TRUE(constants.GetConstantNames(nullptr, 10, 2, 0, 0, text));
	EXPECT_EQ(text.ToUTF8(), "day_monday|day_sunday|");
	// A previous constant without an entry falls back to the entry without one.
	EXPECT_TRUE(constants.GetConstantNames(nullptr, 10, 2, 6, 3, text));
	EXPECT_EQ(text.ToUTF8(), "day_monday|day_sunday|");
	EXPECT_TRUE(constants.GetConstantNames(nullptr, 10, 4, 6, 1, text));
	EXPECT_EQ(text.ToUTF8(), "sort_ascending|");
	// No theme and no items: the empty text; position -1 and unknown keys: nothing written.
	EXPECT_TRUE(constants.GetConstantNames(nullptr, 10, 5, 0, 0, text));
	EXPECT_EQ(text.ToUTF8(), "");
	text = "unchanged";
	EXPECT_FALSE(constants.GetConstantNames(nullptr, 1554, -1, 0, 0, text));
	EXPECT_FALSE(constants.GetConstantNames(nullptr, 11, 1, 0, 0, text));
	EXPECT_EQ(text.ToUTF8(), "unchanged");
}

// The file shipped in share/ loads and proposes the split options and the formats.
TEST_F(ShippedConstants, SmartConstantsFile)
{
	ASSERT_TRUE(LoadProgramSmartConstants());
	StRegisteredList registered(sList);
	VString text;
	EXPECT_TRUE(GetSmartConstantNames(nullptr, 1554, 3, 0, 0, text));
	EXPECT_EQ(text.ToUTF8(), "split_ignore_empty|split_trim_spaces|");
	EXPECT_TRUE(GetSmartConstantNames(nullptr, 10, 2, 0, 0, text));
	EXPECT_NE(text.ToUTF8().find("date_format_iso|"), std::string::npos) << text.ToUTF8();
	EXPECT_NE(text.ToUTF8().find("time_format_hh_mm|"), std::string::npos) << text.ToUTF8();
}
