// Query lines and the engine queries built from them: operators and conjunctions mapped,
// contains wrapped in the wildcard, null values as null tests, whole dates on object
// attributes as ranges of texts, and every invalid line refusing the whole query.

#include "AccessTestSupport.h"

#include "database/access/EngineQueryBuilding.h"
#include "database/access/StructureAccess.h"
#include "database/access/VQueryLines.h"
#include "values/LanguageConversions.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzQuery.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ulmo;
using namespace accesstest;

namespace {

// Each test gets its own database in its own folder. fFolder is declared before fDB, so the
// database is destroyed first, while its folder still exists. A failed assertion in SetUp keeps
// the test body from running.
class QueryBuilding : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(fDB.Create(fFolder.Path("q.qzs"), fFolder.Path("q.qzd"), true)); }

	TempFolder fFolder;
	HostDatabase fDB;
};

// A cell for a toolkit value (the cell shares nothing with it).
struct Cell {
	// A null pointer becomes an lkNull cell, which is how a Line without a value reaches the query
	// as a null value.
	explicit Cell(const VValueSingle* inValue)
	{
		fCell.fKind = lkNull;
		if (inValue)
			SetLanguageValueFromVValue(*inValue, fCell);
	}
	// A copy would share the contents, and both destructors would free them.
	Cell(const Cell&) = delete;
	Cell& operator=(const Cell&) = delete;
	~Cell() { FreeLanguageValueContents(fCell); }
	LanguageValue fCell{};
};

// The arguments of one AddLine call. The value is a function and not a pointer, so the case tables
// can copy lines freely while Build makes and owns a fresh value on each run.
struct Line {
	sWORD field;
	uBYTE op;
	uBYTE conjunction;
	std::function<VValueSingle*()> value; // null: a null value
	std::vector<const char*> path;
	bool noTable = false;
};

VTime Day(sLONG inYear, sLONG inMonth, sLONG inDay)
{
	VTime time;
	time.FromUTCTime(inYear, inMonth, inDay);
	return time;
}

std::string JSON(const VTime& inTime)
{
	VString text;
	inTime.GetJSONString(text);
	return text.ToUTF8();
}

// Returns the query's description, or "null" when the builder refuses the lines. The two stay
// distinct from an empty query, which describes itself as "".
std::string Build(const std::vector<Line>& inLines, sLONG inDateMode = 0)
{
	VQueryLines lines;
	for (const Line& line : inLines) {
		// The value, cell and path last for one turn of the loop only, while the query is built
		// after it. This works because a line keeps its own copies.
		std::unique_ptr<VValueSingle> value(line.value ? line.value() : nullptr);
		Cell cell(value.get());
		std::vector<VString> path;
		for (const char* component : line.path)
			path.emplace_back(component);
		lines.AddLine(line.noTable ? nullptr : GetTableProxy(2), line.field, line.op, line.conjunction, cell.fCell, path.empty() ? nullptr : &path);
	}
	VRefPtr<CDBQzQuery> query(BuildEngineQueryFromQueryLines(lines, GetTableProxy(2)->GetEngineTable(), inDateMode), false);
	return query ? query->Describe() : "null";
}

// Invoices: 4 Customer (long), 6 Total (real), 10 Code (alpha), 13 Notes (text), 15 Extra (object).
TEST_F(QueryBuilding, LinesBecomeEngineCriteria)
{
	// Each helper returns a function that makes a new value when called. The text one captures
	// only the pointer, so give it string literals or other text that outlives the cases.
	auto text = [](const char* inText) { return [inText] { return static_cast<VValueSingle*>(new VString(inText)); }; };
	auto number = [](sLONG inValue) { return [inValue] { return static_cast<VValueSingle*>(new VLong(inValue)); }; };
	auto date = [](VTime inTime) { return [inTime] { return static_cast<VValueSingle*>(new VTime(inTime)); }; };
	VTime day = Day(2019, 11, 20);
	// The end of the range is the start of the next day, so the whole of the 20th is covered
	// without naming its last instant.
	std::string from = JSON(day), to = JSON(Day(2019, 11, 21));
	struct Case {
		const char* name;
		std::vector<Line> lines;
		// A criterion reads as table.field, an optional [path], the engine operator, then the
		// value's kind and text: "2.4 15 4:5" is field 4 of table 2, operator 15, a long of 5.
		std::string expected;
		sLONG dateMode = 0;
	};
	// Contains and equal share operator 13, and only the added @ signs tell them apart. For a day
	// on a path, equal becomes at or after its start (16) and before the next day's start (17).
	// Not equal also accepts a null attribute (23). After the 20th therefore means 16 with the
	// 21st. A path with an element such as [2] gets no range, just equality with the day's start.
	// The line for the missing field 99 goes together with its "and", so the third line's "or"
	// joins the first.
	const Case cases[] = {
		{ "contains wraps the text", { { 10, kQueryContains, kQueryNone, text("ab") } }, "2.10 13 10:@ab@" },
		{ "does not contain", { { 10, kQueryNotContains, kQueryNone, text("ab") } }, "2.10 14 10:@ab@" },
		{ "equal null is a null test", { { 4, kQueryEqual, kQueryNone, nullptr } }, "2.4 23 4:0" },
		{ "not equal null", { { 4, kQueryNotEqual, kQueryNone, nullptr } }, "2.4 24 4:0" },
		{ "orders and or", { { 4, kQueryGreater, kQueryAnd, number(5) }, { 6, kQueryLessOrEqual, kQueryOr, number(2) } }, "2.4 15 4:5 or 2.6 18 4:2" },
		{ "except and keyword", { { 4, kQueryLess, kQueryNone, number(5) }, { 13, kQueryKeyword, kQueryExcept, text("red") } }, "2.4 17 4:5 except 2.13 19 10:red" },
		{ "a missing field is left out", { { 4, kQueryEqual, kQueryNone, number(1) }, { 99, kQueryEqual, kQueryAnd, number(2) }, { 10, kQueryNotEqual, kQueryOr, text("x") } }, "2.4 13 4:1 or 2.10 14 10:x" },
		{ "whole day on a path", { { 15, kQueryEqual, kQueryNone, date(day), { "when" } } }, "( 2.15[when] 16 10:" + from + " and 2.15[when] 17 10:" + to + " )" },
		{ "not that day on a path", { { 15, kQueryNotEqual, kQueryNone, date(day), { "when" } } }, "( 2.15[when] 17 10:" + from + " or 2.15[when] 16 10:" + to + " or 2.15[when] 23 4:0 )" },
		{ "after that day", { { 15, kQueryGreater, kQueryNone, date(day), { "a", "b" } } }, "2.15[a.b] 16 10:" + to },
		{ "up to that day", { { 15, kQueryLessOrEqual, kQueryNone, date(day), { "a" } } }, "2.15[a] 17 10:" + to },
		{ "before that day", { { 15, kQueryLess, kQueryNone, date(day), { "a" } } }, "2.15[a] 17 10:" + from },
		{ "an element in the path", { { 15, kQueryEqual, kQueryNone, date(day), { "list", "[2]" } } }, "2.15[list.[2]] 13 10:" + from },
		{ "dates kept as dates", { { 15, kQueryEqual, kQueryNone, date(day), { "a" } } }, "2.15[a] 13 8:", kDateStorageAsDate },
		{ "operator 0", { { 4, 0, kQueryNone, number(1) } }, "null" },
		{ "operator 9 on a later line", { { 4, kQueryEqual, kQueryNone, number(1) }, { 4, 9, kQueryAnd, number(1) } }, "null" },
		{ "conjunction 4", { { 4, kQueryEqual, kQueryNone, number(1) }, { 4, kQueryEqual, 4, number(1) } }, "null" },
		{ "a line without table", { { 4, kQueryEqual, kQueryNone, number(1), {}, true } }, "null" },
		{ "no lines", {}, "" },
	};
	for (const Case& c : cases) {
		std::string built = Build(c.lines, c.dateMode);
		if (c.dateMode == kDateStorageAsDate) {
			// Only the start is compared: it proves one equality with a value of kind 8 in place
			// of a range of texts, and leaves the date's own text open.
			EXPECT_EQ(built.rfind(c.expected, 0), 0u) << c.name << ": " << built;
		} else {
			EXPECT_EQ(built, c.expected) << c.name;
		}
	}
}

TEST_F(QueryBuilding, LinesKeepTheirOwnValuesAndTheFormulaExcludesThem)
{
	VQueryLines lines;
	EXPECT_TRUE(lines.IsEmpty());
	{
		VString abc("abc");
		Cell cell(&abc);
		lines.AddLine(GetTableProxy(2), 10, kQueryEqual, kQueryNone, cell.fCell, nullptr);
	} // the caller's cell is gone: the line holds a copy
	VDBQzTableProxy* table = nullptr;
	// Starting values no line here would give, so the check on field below shows that a failed
	// GetLine leaves it alone.
	sWORD field = -1;
	uBYTE op = 0, conjunction = 9;
	VValueSingle* value = nullptr;
	// Lines are numbered from 1, so with one line both 0 and 2 are outside.
	for (sLONG outside : { 0, 2 }) {
		EXPECT_FALSE(lines.GetLine(outside, &table, &field, &op, &conjunction, nullptr, &value));
	}
	EXPECT_EQ(field, -1);
	ASSERT_TRUE(lines.GetLine(1, &table, &field, &op, &conjunction, nullptr, &value));
	// GetLine hands over a value the caller must delete.
	std::unique_ptr<VValueSingle> owned(value);
	VString text;
	owned->GetString(text);
	EXPECT_EQ(text.ToUTF8(), "abc");
	EXPECT_EQ(field, 10);

	// A null object reads as the null value; another object refuses the line.
	LanguageValue object{};
	object.fKind = lkObject;
	SetCellPointer(object, nullptr);
	lines.AddLine(GetTableProxy(2), 15, kQueryEqual, kQueryAnd, object, nullptr);
	ASSERT_TRUE(lines.GetLine(2, &table, &field, &op, &conjunction, nullptr, &value));
	// Frees the first line's value and takes the second's. A null object yields a value of kind
	// VK_EMPTY, not a null pointer.
	owned.reset(value);
	EXPECT_EQ(owned->GetValueKind(), VK_EMPTY);

	// Copied before the formula is set, so the count of 2 checked again below shows that clearing
	// the original leaves the copy's lines alone.
	VQueryLines copy(lines);
	EXPECT_EQ(copy.CountLines(), 2);
	MemHandle formula = NewMemHandle(8);
	// A formula and lines exclude each other: setting it drops both lines, and the handle belongs
	// to lines from here on, so the test does not dispose of it.
	lines.SetFormula(formula);
	EXPECT_EQ(lines.CountLines(), 0);
	lines.SetFormula(formula); // the same handle: kept, not disposed of
	EXPECT_EQ(lines.GetFormula(), formula);
	EXPECT_EQ(copy.CountLines(), 2);
	// Null here, although an object with neither lines nor formula builds an empty query: the
	// formula makes the difference.
	EXPECT_EQ(BuildEngineQueryFromQueryLines(lines, GetTableProxy(2)->GetEngineTable(), 0), nullptr);
	VString x("x");
	// The temporary cell lives until the end of this statement, long enough for the line to copy
	// it. Adding the line drops the formula in turn.
	lines.AddLine(GetTableProxy(2), 10, kQueryEqual, kQueryNone, Cell(&x).fCell, nullptr);
	EXPECT_EQ(lines.GetFormula(), nullptr);
	EXPECT_EQ(lines.CountLines(), 1);
}

} // namespace
