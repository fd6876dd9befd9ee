// The form editor's property themes, filters and synonyms read from the property list, and
// the check of the list: its kinds' properties against the themes' commands and the older
// "XCOM" command lists against them too.

#include "design/forms/PropertyListCheck.h"
#include "design/forms/PropertyThemes.h"

#include "forms/descriptions/FormPropertyLists.h"
#include "language/objects/ConstantThemes.h"
#include "language/objects/VQzConstantsManager.h"
#include "platform/base/VFile.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONValue.h"
#include "runtime/RuntimeTestSupport.h"
#include "runtime/localization/IResourceChain.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// A parse failure is recorded without ending the test, and the value comes back in whatever state
// the importer left it, so later expectations may fail as a consequence of the first one.
VJSONValue Parse(const char* inJSON)
{
	VJSONValue value;
	EXPECT_EQ(VJSONImporter::ParseUTF8(inJSON, value), VE_OK) << inJSON;
	return value;
}

// "XCOM" resources by id.
class VLegacyResources : public IResourceChain {
public:
	std::map<sLONG, std::vector<uBYTE>> fLists;

	// Encodes a list as bytes: a two-byte count, then 36 bytes an entry, made of a four-byte id, a
	// length byte and 31 bytes of name, numbers with the high byte first. The entry { -20, "3000"
	// } becomes FF FF FF EC, 04, the four digits and 27 zero bytes. Names must fit in 31 bytes, as
	// a longer one would be cut while its length byte still gave the full size.
	void Add(sLONG inID, const std::vector<std::pair<sLONG, std::string>>& inEntries)
	{
		std::vector<uBYTE>& data = fLists[inID];
		// Assigning starts the list over, so a second call with the same id replaces the first
		// list. The Reports test relies on this to change its resources halfway.
		data = { uBYTE(inEntries.size() >> 8), uBYTE(inEntries.size()) };
		for (const auto& [id, name] : inEntries) {
			// The id is shifted as an unsigned number, so a negative id is written in two's
			// complement.
			for (int shift = 24; shift >= 0; shift -= 8)
				data.push_back(uBYTE(uint32_t(id) >> shift));
			data.push_back(uBYTE(name.size()));
			data.insert(data.end(), name.begin(), name.end());
			// The name is already in the data, so this adds just the zero bytes that bring its
			// field to 31. Without them the next entry would start at the wrong offset.
			data.resize(data.size() + 31 - name.size());
		}
	}
	// Answers for "XCOM" alone, and leaves outData untouched when it returns false.
	bool GetResourceData(OsType inType, sLONG inID, std::vector<uBYTE>& outData) const override
	{
		const auto found = fLists.find(inID);
		if (inType != MakeOsType("XCOM") || found == fLists.end())
			return false;
		outData = found->second;
		return true;
	}
	bool GetResourceName(OsType, sLONG, VString&) const override { return false; }
};

// Splits a report at its CR LF pairs. A closing pair adds no empty last line, and an empty report
// gives no lines at all. A last line without the pair is kept too: end is then npos, and substr
// cuts the oversized length at the end of the text.
std::vector<std::string> Lines(const VString& inReport)
{
	std::vector<std::string> lines;
	std::string text = inReport.ToUTF8();
	for (size_t start = 0; start < text.size();) {
		const size_t end = text.find("\r\n", start);
		lines.push_back(text.substr(start, end - start));
		start = end == std::string::npos ? text.size() : end + 2;
	}
	return lines;
}

// The names are empty or open with a parenthesis, so no localized text is needed to read them. The
// kinds use 10, 20 and 30, exactly the ids the theme defines. The second domain has a disabling
// mode of the wrong type and no theme ids, for the filters' defaults.
constexpr const char* kConsistent = R"({
	"thems": [ { "id": 1, "resName": "(Objects", "iconPath": "", "userLockCommand": 0, "properties": [
		{ "id": 10, "resName": "(Name", "ctrlKind": "TEXT", "ctrlID": 1, "synonyms": [ 20 ] },
		{ "id": 20, "resName": "(Variable", "ctrlKind": "TEXT", "ctrlID": 2 },
		{ "id": 30, "resName": "", "ctrlKind": "CHCK", "ctrlID": 3 } ] } ],
	"formObjects": [ { "id": 1, "resName": "(Rectangle", "propertyIDs": [ 10, 30 ] }, { "id": 2, "resName": "(Line", "propertyIDs": [ 20 ] } ],
	"domains": [ { "resName": "(All", "disablingMode": 2, "themIDs": [ 1, 4 ] }, { "resName": "(None", "disablingMode": "x" } ]
})";

} // namespace

TEST(SynonymProperties, StatesOfTheGroups)
{
	VSynonymProperties synonyms;
	// The first argument heads its group and the array holds the others, so the groups here are 10
	// with 20, 30 alone, and 40 with 20 and 50.
	synonyms.AddSynonyms(10, *Parse("[20]").GetArray());
	synonyms.AddSynonyms(30, *Parse("[]").GetArray());
	synonyms.AddSynonyms(40, *Parse("[20.7, 50]").GetArray()); // 20 again, in a later group
	struct Case {
		std::vector<sLONG> fMarked;
		std::map<sLONG, sLONG> fStates;
	};
	// State 0 is a marked property and 1 a hidden one; 2 goes to the head of a group in which
	// nothing is marked. Marking 20 therefore hides 10, yet 40 still gets 2, because the repeated
	// 20 counts for its first group and not for the later one. In the last case 50 is marked,
	// which hides its head 40, and the marks on 0 and -1, which are in no group, change nothing.
	const Case cases[] = {
		{ { 20 }, { { 10, 1 }, { 20, 0 }, { 30, 2 }, { 40, 2 }, { 50, 1 } } },
		// A mark on the list's very first entry counts like any other.
		{ { 10 }, { { 10, 0 }, { 20, 1 }, { 30, 2 }, { 40, 2 }, { 50, 1 } } },
		{ {}, { { 10, 2 }, { 20, 1 }, { 30, 2 }, { 40, 2 }, { 50, 1 } } },
		{ { 50, 0, -1 }, { { 10, 2 }, { 20, 1 }, { 40, 1 }, { 50, 0 } } },
	};
	for (const Case& test : cases) {
		// The cases share one object, so the order matters: clear the states, mark, then resolve
		// the groups from the marks.
		synonyms.ResetStates();
		for (sLONG id : test.fMarked)
			synonyms.MarkSelected(id);
		synonyms.ResolveGroups();
		for (auto [id, state] : test.fStates)
			EXPECT_EQ(synonyms.GetState(id), state) << "id " << id << " marked " << (test.fMarked.empty() ? 0 : test.fMarked[0]);
	}
	// The last case marked 0, but an id outside the groups has no state to take, just like 99,
	// which was never marked.
	EXPECT_EQ(synonyms.GetState(0), VSynonymProperties::kUnresolved);
	EXPECT_EQ(synonyms.GetState(99), VSynonymProperties::kUnresolved);
	// Assignment carries the states over but not the busy flag. Property 50 is still marked from
	// the last case.
	synonyms.SetBusy(true);
	VSynonymProperties copy;
	copy = synonyms;
	EXPECT_FALSE(copy.IsBusy());
	EXPECT_EQ(copy.GetState(50), VSynonymProperties::kMarked);
	synonyms.ResetStates();
	EXPECT_EQ(synonyms.GetState(10), VSynonymProperties::kUnresolved);
}

TEST(PropertyThemes, ThemesFiltersAndCommands)
{
	// The theme is initialised three times with this one logger. The first two add nothing to the
	// report, which is why the missing key can be expected as its first line.
	VPropListErrorLogger logger;
	logger.SetEnabled(true);
	VLayoutPropertyTheme theme;
	theme.Init(Parse(R"({ "id": 3, "resName": "(Locked", "iconPath": "", "userLockCommand": 12 })"), nullptr, logger);
	EXPECT_EQ(theme.GetID(), 3);
	EXPECT_EQ(theme.GetName().ToUTF8(), "(Locked") << "a name opening with a parenthesis is itself";
	// With a lock command, here 12, the three states show the same name.
	for (sLONG state : { VLayoutPropertyTheme::kLocked, VLayoutPropertyTheme::kUnlocked, VLayoutPropertyTheme::kPlain }) {
		theme.SetDisplayState(state);
		EXPECT_EQ(theme.GetDisplayName().ToUTF8(), "(Locked") << state;
	}
	EXPECT_TRUE(logger.GetReport().IsEmpty());
	// Without a user lock command the locked and unlocked names stay empty.
	theme.Init(Parse(R"({ "id": 3, "resName": "(Plain", "iconPath": "", "userLockCommand": 0 })"), nullptr, logger);
	theme.SetDisplayState(VLayoutPropertyTheme::kLocked);
	EXPECT_TRUE(theme.GetDisplayName().IsEmpty());
	// A key missing: the defaults, and the key reported.
	theme.Init(Parse(R"({ "id": 5, "resName": "(Half", "iconPath": "" })"), nullptr, logger);
	// One missing key discards the whole object: the id 5 and the name "(Half" were present, but
	// neither is kept.
	EXPECT_EQ(theme.GetID(), -1);
	EXPECT_TRUE(theme.GetName().IsEmpty());
	EXPECT_EQ(Lines(logger.GetReport()).front(), "property not found userLockCommand");

	const VJSONValue list = Parse(kConsistent);
	const std::vector<VLayoutPropertyThemeFilter> filters = MakeThemeFilters(list);
	ASSERT_EQ(filters.size(), 2u);
	EXPECT_EQ(filters[0].GetName().ToUTF8(), "(All");
	EXPECT_EQ(filters[0].GetDisablingMode(), 2);
	// Theme ids are taken as written, with no check against the themes: 4 stays although the list
	// defines theme 1 alone.
	EXPECT_EQ(filters[0].GetThemeIDs(), (std::vector<sLONG>{ 1, 4 }));
	// The mode "x" is not a number and counts as 0.
	EXPECT_EQ(filters[1].GetDisablingMode(), 0);
	EXPECT_TRUE(filters[1].GetThemeIDs().empty());

	VLayoutCommandMgr manager;
	ASSERT_TRUE(manager.LoadFromJSON(list, nullptr));
	EXPECT_EQ(manager.GetCommandCount(), 3u);
	ASSERT_EQ(manager.GetThemes().size(), 1u);
	EXPECT_EQ(manager.GetThemes()[0].GetCommandCount(), 3u);
	ASSERT_NE(manager.GetCommand(30), nullptr);
	EXPECT_EQ(manager.GetCommand(30)->fControlKind, MakeOsType("CHCK"));
	EXPECT_EQ(manager.GetCommand(40), nullptr);
	// Loading also fills the synonym groups from the "synonyms" keys. Property 10 names 20 there,
	// so marking 20 hides 10.
	manager.GetSynonyms().MarkSelected(20);
	manager.GetSynonyms().ResolveGroups();
	EXPECT_EQ(manager.GetSynonyms().GetState(10), VSynonymProperties::kHidden);

	// The alignment buttons' command stands for six commands.
	VLayoutCommandMgr buttons;
	ASSERT_TRUE(buttons.LoadFromJSON(Parse(R"({ "thems": [ { "id": 1, "resName": "", "iconPath": "", "userLockCommand": 0,
		"properties": [ { "id": -999, "resName": "", "ctrlKind": "XBUT", "ctrlID": 0 } ] } ] })"), nullptr));
	EXPECT_EQ(buttons.GetCommandCount(), 6u);
	EXPECT_NE(buttons.GetCommand(1005), nullptr);
	// The id in the file is replaced by those it stands for and cannot be looked up itself.
	EXPECT_EQ(buttons.GetCommand(-999), nullptr);
}

TEST(PropertyListCheck, Reports)
{
	VLegacyResources resources;
	// An entry with id 0 is passed over. A negative id points to a sublist, whose resource id is
	// the entry's name: -20 leads to list 3000, which brings in 30. With 10, 20 and 30 all in the
	// file, the report stays empty, without even the counts.
	resources.Add(kLegacyCommandList, { { 10, "Name" }, { 0, "skipped" }, { -20, "3000" } });
	resources.Add(3000, { { 0, "" }, { 30, "Box" } });
	EXPECT_EQ(CheckPropertyList(Parse(kConsistent), &resources, nullptr).ToUTF8(), "") << "a consistent file and resource";

	struct Case {
		const char* fName;
		const char* fJSON;
		std::vector<std::string> fLines;
	};
	// Texts and order are compared in full. A missing "thems" ends the check at once, while an
	// empty one lets it go on to the kinds. In the last case the property without ctrlID is not
	// loaded, so 10 is unknown both times it is referenced, and its second use is first reported
	// as a duplicate.
	const Case cases[] = {
		{ "no themes", R"({ "formObjects": [] })", { "Thems list is empty" } },
		{ "no kinds", R"({ "thems": [] })", { "property : formObjects not found", "objects.json : error formObjects is NULL" } },
		{ "an empty kind list", R"({ "thems": [], "formObjects": [] })", { "objects.json : formObjects list is empty" } },
		{ "kinds against commands",
			R"({ "thems": [ { "id": 1, "resName": "", "iconPath": "", "userLockCommand": 0, "properties": [
				{ "id": 10, "resName": "", "ctrlKind": "TEXT" } ] } ],
				"formObjects": [ { "id": 4, "resName": "(Box", "propertyIDs": [ 10, 10, 700 ] }, { "id": 5, "resName": "(Pie", "propertyIDs": [] },
					{ "id": 6, "resName": "(Oval" } ] })",
			{ "Thems.json Error json prop not found : ctrlID theme index : 0", "command id : 10 referenced in objects.json not fond in thems.json",
				"objects.json command id : 10 already defined for object id : 4", "command id : 10 referenced in objects.json not fond in thems.json",
				"command id : 700 referenced in objects.json not fond in thems.json", "objects.json : error propertyIDs list is empty",
				"objects.json : error propertyIDs is NULL", "lastProp > OP_Last" } },
	};
	for (const Case& test : cases)
		EXPECT_EQ(Lines(CheckPropertyList(Parse(test.fJSON), nullptr, nullptr)), test.fLines) << test.fName;

	// Commands of the older lists that the file lacks (by the id's absolute value: -20 is there),
	// then the counts.
	resources.Add(3000, { { 0, "" }, { 30, "Box" }, { 77, "Gone" } });
	// Both lists are replaced here. The sublist is walked when -20 is reached, so 77 is reported
	// before 88. The older lists count 10, 20 and 88 plus 30 and 77, which makes 5; the file has 3
	// commands, and 3 plus the 2 not found is 5 again.
	resources.Add(kLegacyCommandList, { { 10, "Name" }, { -20, "3000" }, { 88, "Lost" } });
	EXPECT_EQ(Lines(CheckPropertyList(Parse(kConsistent), &resources, nullptr)),
		(std::vector<std::string>{ "subcommand id 77 name Gone defined in XCOM but not in json", "command id 88 name Lost defined in XCOM but not in json",
			"\tXCOM = 5", "\tJSON = 3 ", "\tnotfound in json= 2", "\tJSON + notfound =  5 " }));
	// Without the resource the comparison is silent.
	EXPECT_EQ(CheckPropertyList(Parse(kConsistent), nullptr, nullptr).ToUTF8(), "");
}

// The shipped file with the shipped English texts.
class ShippedPropertyListTest : public RuntimeServicesTest {
protected:
	// The folder comes from a macro set at build time, so the file is read from there and not
	// searched for among the program's resources.
	static VJSONValue Shipped()
	{
		VJSONValue value;
		VRefPtr<VFile> file(new VFile(VString(QZ_SOURCE_SHARE_DIR "/PropertyList.json")), false);
		EXPECT_EQ(VJSONImporter::ParseFile(*file, value), VE_OK);
		return value;
	}
};

TEST_F(ShippedPropertyListTest, ChecksCleanWithThemesAndFilters)
{
	const VJSONValue list = Shipped();
	EXPECT_EQ(CheckPropertyList(list, nullptr, nullptr).ToUTF8(), "");

	VLayoutCommandMgr manager;
	// Enabled before loading, since the messages arise while the list is read.
	manager.GetLogger().SetEnabled(true);
	ASSERT_TRUE(manager.LoadFromJSON(list, nullptr));
	ASSERT_FALSE(manager.GetThemes().empty());
	std::set<sLONG> themeIDs;
	for (const VLayoutPropertyTheme& theme : manager.GetThemes()) {
		// The insert fails on an id already seen. The set gathered here is also what the filters
		// are compared with below.
		EXPECT_TRUE(themeIDs.insert(theme.GetID()).second) << "theme " << theme.GetID() << " twice";
		EXPECT_FALSE(theme.GetName().IsEmpty()) << theme.GetID();
		EXPECT_NE(theme.GetName()[0], ':') << "an unresolved key: " << theme.GetName().ToUTF8();
		EXPECT_GT(theme.GetCommandCount(), 0u) << theme.GetID();
		for (const VLayoutPropertyCommand* command : theme.GetCommands()) {
			EXPECT_FALSE(command->fName.IsEmpty()) << command->fID;
			EXPECT_NE(command->fControlKind, 0u) << command->fID;
		}
		// A theme's lock is a command of the list.
		if (theme.GetUserLockCommand() != 0) {
			EXPECT_NE(manager.GetCommand(theme.GetUserLockCommand()), nullptr) << theme.GetID();
		}
	}
	ASSERT_NE(manager.GetCommand(210), nullptr);
	EXPECT_EQ(manager.GetCommand(210)->fName.ToUTF8(), "Left");
	EXPECT_NE(manager.GetCommand(1000), nullptr) << "the alignment buttons";

	const std::vector<VLayoutPropertyThemeFilter> filters = MakeThemeFilters(list);
	ASSERT_FALSE(filters.empty());
	EXPECT_EQ(filters.front().GetName().ToUTF8(), "All");
	// Compared as sets, so order and repeats do not matter, but a theme missing on either side
	// does. A theme added to the file must be added to the first filter too.
	EXPECT_EQ(std::set<sLONG>(filters.front().GetThemeIDs().begin(), filters.front().GetThemeIDs().end()), themeIDs) << "the first filter shows every theme";
	for (const VLayoutPropertyThemeFilter& filter : filters)
		for (sLONG id : filter.GetThemeIDs())
			EXPECT_TRUE(themeIDs.count(id)) << filter.GetName().ToUTF8() << " shows theme " << id;
}

// The event properties take the names of their form events' constants while the constants are
// loaded; without them, and outside 370 to 429, the key's text.
TEST_F(ShippedPropertyListTest, EventPropertiesNamedByTheirConstants)
{
	// A property's event number is its id less 370: 371 is event 1, 400 is event 30 and 429 is
	// event 59. The ids 369 and 430 lie just outside the range on either side. 401 and 402 are
	// events as well, but a literal or empty name is kept as it stands.
	const VJSONValue list = Parse(R"({ "thems": [ { "id": 1, "resName": "(Events", "iconPath": "", "userLockCommand": 0, "properties": [
		{ "id": 369, "resName": "prop_210", "ctrlKind": "XCHK", "ctrlID": 1 },
		{ "id": 371, "resName": "prop_371", "ctrlKind": "XCHK", "ctrlID": 1 },
		{ "id": 400, "resName": "prop_400", "ctrlKind": "XCHK", "ctrlID": 1 },
		{ "id": 429, "resName": "no_such_key", "ctrlKind": "XCHK", "ctrlID": 1 },
		{ "id": 430, "resName": "prop_210", "ctrlKind": "XCHK", "ctrlID": 1 },
		{ "id": 401, "resName": "(Own", "ctrlKind": "XCHK", "ctrlID": 1 },
		{ "id": 402, "resName": "", "ctrlKind": "XCHK", "ctrlID": 1 },
		{ "id": 370, "resName": "prop_371", "ctrlKind": "XCHK", "ctrlID": 1 },
		{ "id": 425, "resName": "prop_371", "ctrlKind": "XCHK", "ctrlID": 1 } ] } ] })");
	// Names are settled during loading, so each call loads a new manager to see the constants as
	// they are at that moment. "(none)" tells a command that is absent from one whose title is
	// empty.
	auto names = [&](std::string& outReport) {
		VLayoutCommandMgr manager;
		manager.GetLogger().SetEnabled(true);
		(void)manager.LoadFromJSON(list, nullptr);
		std::map<sLONG, std::string> titles;
		for (sLONG id : { 369, 371, 400, 429, 430, 401, 402, 370, 425 })
			titles[id] = manager.GetCommand(id) ? manager.GetCommand(id)->fName.ToUTF8() : "(none)";
		outReport = manager.GetLogger().GetReport().ToUTF8();
		return titles;
	};
	std::string report;
	// This run must come before the constants are added, as it gives the titles taken from the
	// keys alone.
	const std::map<sLONG, std::string> plain = names(report);
	EXPECT_EQ(plain.at(371), "On Load");
	EXPECT_EQ(plain.at(400), "On After Sort");
	EXPECT_EQ(plain.at(370), "On Load") << "the key names it without the constants";
	EXPECT_EQ(plain.at(429), "") << "a key without a text leaves no title";
	// The indexes in the messages count from 0: the property 429 is the fourth in the list, hence
	// index 3.
	EXPECT_NE(report.find("localize string failed : no_such_key theme index : 0  command index 3"), std::string::npos) << report;

	VRefPtr<VQzConstantList> constants(LoadConstantList(GetApplicationLocalizationManager(), nullptr), false);
	ASSERT_TRUE(constants);
	GetConstantsManager()->AddConstantList(constants.Get());
	const std::map<sLONG, std::string> named = names(report);
	// Taken out before the expectations, so the manager holds the list just while the names are
	// read. The reference in constants keeps the list for the second use below.
	GetConstantsManager()->RemoveConstantList(constants.Get());
	// While the constants are loaded, an event's key is no fallback: 370 was "On Load" before and
	// is now empty. The reverse holds for 429, whose key has no text but whose constant names it.
	EXPECT_EQ(named,
		(std::map<sLONG, std::string>{ { 369, "Left" }, { 371, "form_event_on_load" }, { 400, "form_event_on_after_sort" }, { 429, "form_event_on_scroll" },
			{ 430, "Left" }, { 401, "(Own" }, { 402, "" }, { 370, "" }, { 425, "" } }));
	// Events 0 and 55 have no constant: reported, whatever their keys.
	for (const char* message : { "localize string failed : prop_371 theme index : 0  command index 7", "localize string failed : prop_371 theme index : 0  command index 8" })
		EXPECT_NE(report.find(message), std::string::npos) << report;
	EXPECT_EQ(report.find("no_such_key"), std::string::npos) << "429 is named by its constant";

	// The shipped file checks clean with the constants loaded too.
	GetConstantsManager()->AddConstantList(constants.Get());
	EXPECT_EQ(CheckPropertyList(Shipped(), nullptr, nullptr).ToUTF8(), "");
	// Removed again so that tests run later in the same process do not find these constants
	// loaded.
	GetConstantsManager()->RemoveConstantList(constants.Get());
}
