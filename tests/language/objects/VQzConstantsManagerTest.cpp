/*
 * Fills lists of named constants from XLIFF groups, from raw resource bytes and one by one, then
 * looks the constants up by name, token, id and value. A list answers for its own themes; the
 * manager asks its registered lists in order and the first match wins. The manager is shared by
 * the whole program, so the test that registers lists has to remove them again. Lists are counted,
 * and ListHolder drops the test's reference when it leaves scope.
 */
#include "language/objects/VQzConstantsManager.h"

#include "values/LanguageValue.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

namespace {

using ulmo::VString;
using ulmo::VValueBag;

// Adds a trans-unit with the given attributes (null ones are left out).
void AddUnit(VValueBag& ioGroup, const char* inTarget, const char* inValue = nullptr, const char* inValueName = nullptr)
{
	// The target is set even when it is empty, because an empty target has a meaning of its own:
	// it takes up an index without making a constant.
	VValueBag* unit = ioGroup.AddNewElement("trans-unit");
	unit->SetString("target", inTarget);
	if (inValue)
		unit->SetString("zq:value", inValue);
	if (inValueName)
		unit->SetString("zq:valueName", inValueName);
}

// Owns the reference that comes with new. It must not be copied, or both copies would release the
// same reference.
struct ListHolder {
	ListHolder()
		: fList(new VQzConstantList)
	{}
	~ListHolder() { fList->Release(); }
	VQzConstantList* fList;
};

// Puts the kind before the text, so one comparison checks both: 12 read as a number and "12" read
// as text differ. A constant that isn't found and one without a value both give "none".
std::string ValueText(const VQzConstant* inConstant)
{
	if (!inConstant || !inConstant->GetValue())
		return "none";
	VString text;
	inConstant->GetValue()->GetString(text);
	return std::to_string(inConstant->GetValue()->GetValueKind()) + ":" + text.ToUTF8();
}

} // namespace

TEST(Constants, XliffThemes)
{
	ListHolder holder;
	// Knows a single name. Returning false makes the list put a "!! resname ..." text in place of
	// what was asked for.
	auto resolver = [](const VString& inName, VString& outText) {
		if (inName == "themeName") {
			outText = "Localized theme";
			return true;
		}
		return false;
	};
	// No group name: the first target without a value names the theme; no group id: 15000.
	VValueBag first;
	AddUnit(first, "Colours");
	AddUnit(first, "Red", "1:L");
	AddUnit(first, "");
	AddUnit(first, "Blue", "3:L");
	// There is a value name but no value, so the constant's value has to come from the resolver,
	// which doesn't know "nowhere".
	AddUnit(first, "Missing", nullptr, "nowhere");
	holder.fList->LoadXliffTheme(first, resolver);
	VValueBag second;
	second.SetString("zq:groupName", "themeName");
	AddUnit(second, "Green", "2,5:R");
	holder.fList->LoadXliffTheme(second, resolver);
	VValueBag numbered;
	numbered.SetString("zq:groupName", "unknownName");
	// A group id given here becomes the theme's id and replaces the numbering from 15000.
	numbered.SetLong("zq:groupID", 12);
	AddUnit(numbered, "Is text", "2:L");
	holder.fList->LoadXliffTheme(numbered, resolver);

	const VQzConstant* red = holder.fList->FindConstantByName("Red");
	const VQzConstant* blue = holder.fList->FindConstantByName("Blue");
	const VQzConstant* green = holder.fList->FindConstantByName("Green");
	ASSERT_TRUE(red && blue && green);
	// Indexes count the units after the one that names the theme: Red 1, the empty one 2, Blue 3.
	// Ids count only real constants: Red 1, Blue 2, Missing 3, then Green 4 in the next theme.
	EXPECT_EQ(red->GetIndex(), 1);
	EXPECT_EQ(blue->GetIndex(), 3); // the empty target leaves a gap
	EXPECT_EQ(red->GetThemeId(), kFirstNamedThemeId);
	EXPECT_EQ(red->GetId(), 1);
	EXPECT_EQ(blue->GetId(), 2);
	EXPECT_EQ(green->GetId(), 4); // ids count across the named themes of the list
	EXPECT_EQ(ValueText(holder.fList->FindConstantByName("Missing")), std::to_string(ulmo::VK_STRING) + ":!! resname 'nowhere' unfound !!");
	EXPECT_NE(holder.fList->FindThemeByName("Colours"), nullptr);
	EXPECT_NE(holder.fList->FindThemeByName("Localized theme"), nullptr);
	EXPECT_NE(holder.fList->FindThemeByName("!! resname 'unknownName' not found !!"), nullptr);
	EXPECT_EQ(holder.fList->FindThemeById(12)->size(), 1u);

	TokenRecord token;
	red->MakeToken(token);
	EXPECT_EQ(token.Kind(), TokenConstant);
	EXPECT_EQ(token.fBytes[2], 3); // the name form
	holder.fList->FindConstantByName("Is text")->MakeToken(token);
	EXPECT_EQ(token.Get<int16_t>(2), 517); // the binary form
	// The token leads back to the constant it was made from.
	EXPECT_EQ(holder.fList->FindConstantByToken(token)->GetName().ToUTF8(), "Is text");
}

TEST(Constants, ValueTexts)
{
	struct Case {
		const char* fText;
		bool fFromResource;
		std::string fValue;
	};
	const std::string kLong = std::to_string(ulmo::VK_LONG) + ":";
	const std::string kReal = std::to_string(ulmo::VK_REAL) + ":";
	const std::string kText = std::to_string(ulmo::VK_STRING) + ":";
	// The part after the last colon is a type only when it is one letter, so "a:b:cd" stays whole
	// as text, and "x:y:L" is "x:y" read as a long, which gives 0. An unknown letter, as in "7:Q",
	// leaves the constant without a value. With no type, the look of the text decides. Reals take
	// a comma or a point.
	const Case cases[] = {
		{ "3,5:R", false, kReal + "3.5" },
		{ "12:L", false, kLong + "12" },
		{ "abc:S", false, kText + "abc" },
		{ "a:b:cd", false, kText + "a:b:cd" },
		{ "7:Q", false, "none" },
		{ "42", false, kLong + "42" },
		{ "2.25", false, kReal + "2.25" },
		{ "plain", false, kText + "plain" },
		{ "3,14159:R", true, kReal + "3.14159" },
		{ "5", true, kLong + "5" },
		{ "x:y:L", true, kLong + "0" },
	};
	int16_t index = 0;
	for (const Case& c : cases) {
		// A new list for each case, since all of them use the name "c". The theme is never added
		// to the list; AddConstant alone makes the name known.
		ListHolder holder;
		VQzConstantTheme theme;
		holder.fList->AddConstant(theme, 1, ++index, "c", c.fText, c.fFromResource);
		EXPECT_EQ(ValueText(holder.fList->FindConstantByName("c")), c.fValue) << c.fText;
	}
}

TEST(Constants, ResourceThemesAndTheManager)
{
	ListHolder holder;
	// count 3: "Alpha:1", "no colon" (skipped, takes index 2), "Gamma:2,5:R"; then a string
	// that runs past the resource's end is not read.
	std::vector<uBYTE> data = { 4, 0 };
	for (std::string s : { "Alpha:1", "no colon", "Gamma:2,5:R" }) {
		// Each string is stored as a length byte followed by its bytes.
		data.push_back(uBYTE(s.size()));
		data.insert(data.end(), s.begin(), s.end());
	}
	// This is the fourth string that the leading 4 announces: a length of 200 with nothing behind
	// it. The load answers false, but what was read before it stays in the list, as Gamma shows.
	data.push_back(200);
	EXPECT_FALSE(holder.fList->LoadResourceTheme(1200, "Resource theme", data.data(), int32_t(data.size())));
	const VQzConstant* gamma = holder.fList->FindConstantByName("Gamma");
	ASSERT_NE(gamma, nullptr);
	EXPECT_EQ(gamma->GetIndex(), 3);

	VQzConstantsManager* manager = GetConstantsManager();
	ListHolder second;
	auto theme = std::make_unique<VQzConstantTheme>();
	second.fList->AddConstant(*theme, 1300, 1, "Alpha", "99", true);
	second.fList->AddConstant(*theme, 1300, 2, "Alphabet", "98", true);
	second.fList->AddConstant(*theme, 1300, 3, "Alpine", "97", true);
	// The constants are added before the theme is moved into the list, since theme is null
	// afterwards.
	second.fList->AddTheme(std::move(theme), "Second", 1300);
	manager->AddConstantList(holder.fList);
	manager->AddConstantList(second.fList);
	manager->AddConstantList(holder.fList); // once only

	TokenRecord token;
	ASSERT_TRUE(manager->FindConstantToken("Alpha", token));
	// Alpha is in both lists. The theme id in the token tells them apart: 1200 for the resource
	// theme, 1300 for the second list.
	EXPECT_EQ(token.Get<int16_t>(4), 1200); // the first registered list answers
	VString name;
	EXPECT_TRUE(manager->GetConstantNameById(1300, 2, name));
	EXPECT_EQ(name.ToUTF8(), "Alphabet");
	// When nothing is found, the name is still filled, with a text made of the theme and index
	// asked for.
	EXPECT_FALSE(manager->GetConstantNameById(1200, 7, name));
	EXPECT_EQ(name.ToUTF8(), "\xE2\x80\x98k1200;7\xE2\x80\x98");
	LanguageValue cell;
	manager->GetConstantValueCell(token, cell);
	EXPECT_EQ(GetLanguageValueAsLong(cell), 1);
	// A theme no list holds (the program's own themes, which other tests may have registered,
	// are numbered from 1).
	MakeBinaryConstantToken(1250, 1, token);
	manager->GetConstantValueCell(token, cell);
	EXPECT_EQ(cell.fKind, lkUndefined);
	EXPECT_TRUE(manager->FindConstantNameByValue(1300, 97, name));
	EXPECT_EQ(name.ToUTF8(), "Alpine");

	// After a list that gives more than 2 names the next is asked only when all are wanted.
	std::vector<VString> names;
	manager->CompleteConstantNames("alp", names, false);
	// The case of letters doesn't matter. The first list gives only Alpha, which isn't more than
	// 2, so the second is asked too and adds its three; the two Alphas both stay.
	EXPECT_EQ(names.size(), 4u);
	// Removing and adding again moves this list behind the second one, which now answers first and
	// stops the search with its 3 names.
	manager->RemoveConstantList(holder.fList);
	manager->AddConstantList(holder.fList);
	names.clear();
	manager->CompleteConstantNames("alp", names, false);
	EXPECT_EQ(names.size(), 3u);
	names.clear();
	manager->CompleteConstantNames("alp", names, true);
	EXPECT_EQ(names.size(), 4u);

	// Duplicates are reported, nothing changes.
	ListHolder third;
	auto more = std::make_unique<VQzConstantTheme>();
	// The theme in a constant's id is the one given to AddConstant, not the 1400 under which the
	// theme is added below.
	third.fList->AddConstant(*more, 1300, 1, "Fresh", "1", true); // id of "Alpha" in theme 1300
	third.fList->AddConstant(*more, 1400, 1, "Alpine", "1", true);
	third.fList->AddConstant(*more, 1400, 2, "Unique", "1", true);
	third.fList->AddTheme(std::move(more), "Third", 1400);
	// The third list is checked without being registered. Fresh collides by id, Alpine by name,
	// and Unique by neither.
	std::vector<VString> messages = manager->CheckConstantList(*third.fList);
	ASSERT_EQ(messages.size(), 2u);
	EXPECT_EQ(messages[0].ToUTF8(), "Duplicate constant id: Fresh, QzK# 1300,1\n");
	EXPECT_EQ(messages[1].ToUTF8(), "Duplicate constant name: Alpine, QzK# 1400,1\n");

	// Room for a length byte and up to 255 characters.
	uBYTE tag[256];
	MakeBinaryConstantToken(1300, 2, token);
	FormatConstantTag(token, tag);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(tag + 1), tag[0]), "%%K1300;2:Alphabet%%");
	const uBYTE alphaName[] = { 5, 'A', 'l', 'p', 'h', 'a' };
	manager->GetConstantValueCellByName(alphaName, cell);
	EXPECT_EQ(GetLanguageValueAsLong(cell), 99); // the second list is registered first now

	// Both lists leave the shared manager before their holders release them, and the failed search
	// shows that no entry for Alpha is left.
	manager->RemoveConstantList(holder.fList);
	manager->RemoveConstantList(second.fList);
	EXPECT_FALSE(manager->FindConstantToken("Alpha", token));
}
