// Action strings read as the routing, the menus and the value lists read them, and the older
// numeric codes converted both ways.

#include "forms/actions/ActionCodes.h"
#include "forms/actions/StandardActions.h"
#include "forms/actions/VQzActionManager.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// One action string with the name and parameter text expected from it. fText counts only when
// fHasText is true; otherwise the caller's string has to keep its earlier content.
struct ParameterCase {
	const char* fAction;
	const char* fName;
	bool fHasText;
	const char* fText;
};

} // namespace

TEST(StandardActionStrings, NamesAndParameters)
{
	// With "value=1&value=2" the first one is taken, and "index" serves when there is no "value".
	// An empty value is still a value: "x?value=" returns true with empty text. Only the first "?"
	// and the first "=" divide, so "x?value=a=b?c" gives "a=b?c".
	const ParameterCase cases[] = {
		{ "fontSize", "fontSize", false, "" },
		{ "fontSize?", "fontSize", false, "" },
		{ "?value=3", "", true, "3" },
		{ "gotoPage?value=1&value=2", "gotoPage", true, "1" },
		{ "gotoPage?index=3", "gotoPage", true, "3" },
		{ "x?value=a&index=3", "x", true, "a" },
		{ "x?value=", "x", true, "" },
		{ "x?=5", "x", false, "" },
		{ "x?flag&value=7", "x", true, "7" },
		{ "x?a=1&&value=2", "x", true, "2" },
		{ "x?value=a=b?c", "x", true, "a=b?c" },
	};
	for (const ParameterCase& c : cases) {
		SCOPED_TRACE(c.fAction);
		const VString action(c.fAction);
		EXPECT_EQ(ParseActionString(action).ToUTF8(), c.fName);
		// The preset text shows whether a call that returns false wrote to its output.
		VString text("untouched");
		EXPECT_EQ(GetActionParameterText(action, text), c.fHasText);
		EXPECT_EQ(text.ToUTF8(), c.fHasText ? c.fText : "untouched");
	}
	ActionParameterMap parameters;
	EXPECT_EQ(ParseActionParameters(VString("fontSize"), parameters), 0u);
	// A parameter without a name is stored under the empty key and counted, although asking for
	// the parameter text of the same string finds none.
	EXPECT_EQ(ParseActionParameters(VString("x?=5"), parameters), 1u);
	EXPECT_EQ(parameters[VString()].ToUTF8(), "5");
	sLONG page = -1;
	EXPECT_TRUE(GetActionParameterLong(VString("gotoPage?index=3"), page));
	EXPECT_EQ(page, 3);
	page = -1;
	EXPECT_FALSE(GetActionParameterLong(VString("fontSize"), page));
	EXPECT_EQ(page, -1);
}

TEST(StandardActionStrings, PathsAndSameNames)
{
	VectorOfVString segments;
	// The last segment is not part of the result and empty ones are skipped: "a//b/c" gives "a"
	// and "b".
	EXPECT_EQ(SplitActionPath(VString("a//b/c"), segments), 2u);
	EXPECT_EQ(segments[0].ToUTF8(), "a");
	EXPECT_EQ(segments[1].ToUTF8(), "b");
	segments.clear();
	EXPECT_EQ(SplitActionPath(VString("paragraph/inside/margin?value=1/2"), segments), 2u);
	// The result is the size of the whole list, not the number added: a name without a path adds
	// nothing, yet 2 comes back for the two segments already there.
	EXPECT_EQ(SplitActionPath(VString("fontSize"), segments), 2u) << "nothing appended";
	EXPECT_TRUE(SameActionName(VString("fontSize?value=12pt"), VString("fontSize?value=9pt")));
	EXPECT_FALSE(SameActionName(VString("fontSize"), VString("FontSize")));
}

TEST(StandardActionCodes, BothWays)
{
	VString name("untouched");
	EXPECT_TRUE(ActionCodeToActionName(28, name));
	EXPECT_EQ(name.ToUTF8(), "addSubrecord");
	EXPECT_TRUE(ActionCodeToActionName(27, name));
	EXPECT_EQ(name.ToUTF8(), "quit");
	EXPECT_TRUE(ActionCodeToActionName(40, name));
	EXPECT_EQ(name.ToUTF8(), "stopLoadingURL");
	// The two refusals differ: code 0 empties the name, while 41, past the last code, leaves it as
	// it was.
	EXPECT_FALSE(ActionCodeToActionName(0, name));
	EXPECT_TRUE(name.IsEmpty());
	name = VString("untouched");
	EXPECT_FALSE(ActionCodeToActionName(41, name));
	EXPECT_EQ(name.ToUTF8(), "untouched");

	uBYTE code = 99;
	EXPECT_TRUE(ActionNameToActionCode(VString("addSubrecord"), code));
	EXPECT_EQ(code, 14);
	EXPECT_TRUE(ActionNameToActionCode(VString("design"), code));
	EXPECT_EQ(code, 24);
	// The empty name is a valid one with code 0. The failure below also reads 0, so only the
	// returned bool tells them apart.
	EXPECT_TRUE(ActionNameToActionCode(VString(), code));
	EXPECT_EQ(code, 0);
	EXPECT_FALSE(ActionNameToActionCode(VString("fontBold"), code));
	EXPECT_EQ(code, 0);
	EXPECT_FALSE(ActionNameToActionCode(VString("gotoPage?value=2"), code));
	// Every code's name goes back to that code or to the smaller one of its name.
	for (int c = 1; c <= 40; ++c) {
		ASSERT_TRUE(ActionCodeToActionName(uBYTE(c), name));
		ASSERT_TRUE(ActionNameToActionCode(name, code));
		// Two names belong to two codes each: 28 comes back as 14 and 35 as 24.
		EXPECT_TRUE(code == c || (c == 28 && code == 14) || (c == 35 && code == 24)) << c;
	}
}

TEST(StandardActionCodes, ActionsOfferedPerKind)
{
	VQzActionManager manager(nullptr);
	// fSecond is the entry expected at index 1, because index 0 holds an empty string. That string
	// is part of fCount, so 23 means 22 names.
	struct KindCase {
		sLONG fKind;
		size_t fCount;
		const char* fSecond;
	};
	const KindCase cases[] = { { 28, 164, "gotoPage" }, { 20, 23, "fontItalic" }, { 19, 2, "gotoPage" }, { -1, 63, "cancel" }, { 16, 64, "automaticSplitter" }, { 30, 163, "fontSize" }, { 3, 63, "cancel" } };
	for (const KindCase& c : cases) {
		SCOPED_TRACE(c.fKind);
		// The list starts with one entry to show that the call appends: it ends one longer than
		// the second list, and the comparison below skips that entry.
		VectorOfVString first{ VString("kept") }, second;
		manager.ListStandardActionsForKind(first, second, c.fKind);
		ASSERT_EQ(second.size(), c.fCount);
		EXPECT_EQ(first.size(), c.fCount + 1);
		EXPECT_TRUE(second[0].IsEmpty());
		EXPECT_EQ(second[1].ToUTF8(), c.fSecond);
		EXPECT_TRUE(std::equal(second.begin(), second.end(), first.begin() + 1));
	}
	VectorOfVString first, second;
	manager.ListStandardActionsForKind(first, second, 28);
	EXPECT_EQ(second.back().ToUTF8(), "anchorPage");
	// A path made of several groups must appear exactly once in the list.
	EXPECT_EQ(std::count(second.begin(), second.end(), VString("paragraph/inside/borderWidth")), 1);
	EXPECT_EQ(std::count(second.begin(), second.end(), VString("footer/borderRadius")), 1);
}
