// The structure lists of the choosers over a small structure: people with a subtable of pets
// and a relation to their town, towns pointing back at a person, a chain of six tables joined
// by relations, a table alone and one in the trash. Each list is read back as text.

#include "AccessTestSupport.h"

#include "database/access/StructureAccess.h"
#include "database/access/StructureLists.h"
#include "database/access/VVirtualStructure.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

using namespace ulmo;

namespace {

using qztest::Def;
using qztest::NewField;
using qztest::NewTable;

// Table numbers follow the order of creation in BuildStructure, so a table added or moved there
// shifts these constants and the numbers in the expected texts.
constexpr sWORD kPeople = 1;
// Second because the storage is made together with the Pets field, before Towns.
constexpr sWORD kPets = 2; // People's subtable's storage
constexpr sWORD kTowns = 3;
constexpr sWORD kChain = 4; // 4 to 9, each pointing at the next
constexpr sWORD kLone = 10;
constexpr sWORD kTrash = 11;

// The relation ends at field 1 of the target table, so the target must have that field before this
// is called.
void Relate(CDBQzDatabase* inDB, CDBQzTable* inFrom, sWORD inField, CDBQzTable* inTo)
{
	VError err = VE_OK;
	VRefPtr<CDBQzField> from(inFrom->RetainField(inField), false);
	VRefPtr<CDBQzField> to(inTo->RetainField(1), false);
	VRefPtr<CDBQzRelation> relation(inDB->CreateRelation(nullptr, from.Get(), to.Get(), VString("rel"), false, false, &err), false);
	EXPECT_EQ(err, VE_OK);
}

void Index(CDBQzDatabase* inDB, CDBQzTable* inTable, sWORD inField)
{
	VError err = VE_OK;
	VRefPtr<CDBQzIndex> index(inDB->CreateIndex(nullptr, inTable, { inField }, false, VString("i"), &err), false);
	EXPECT_EQ(err, VE_OK);
}

void BuildStructure(CDBQzDatabase* inDB)
{
	auto people = NewTable(inDB, "People");
	NewField(people.Get(), "ID", Def(DBK_LONG));
	NewField(people.Get(), "Name", Def(DBK_STRING, 40));
	NewField(people.Get(), "Photo", Def(DBK_PICTURE));
	NewField(people.Get(), "Notes", Def(DBK_TEXT));
	NewField(people.Get(), "Data", Def(DBK_BLOB));
	NewField(people.Get(), "Extra", Def(DBK_OBJECT));
	NewField(people.Get(), "Pets", Def(DBK_SUBTABLE), 0, "People_Pets");
	NewField(people.Get(), "Town", Def(DBK_LONG));
	// The storage already has a field 1 when it is made, so Kind becomes field 2 and Age field 3.
	CDBQzTable* pets = inDB->GetTable(kPets);
	NewField(pets, "Kind", Def(DBK_STRING, 20));
	NewField(pets, "Age", Def(DBK_LONG));
	auto towns = NewTable(inDB, "Towns");
	NewField(towns.Get(), "ID", Def(DBK_LONG));
	NewField(towns.Get(), "Name", Def(DBK_STRING, 40));
	NewField(towns.Get(), "Mayor", Def(DBK_LONG));
	std::vector<VRefPtr<CDBQzTable>> chain;
	for (const char* name : { "C1", "C2", "C3", "C4", "C5", "C6" }) {
		chain.push_back(NewTable(inDB, name));
		NewField(chain.back().Get(), "ID", Def(DBK_LONG));
		NewField(chain.back().Get(), "Next", Def(DBK_LONG));
	}
	auto lone = NewTable(inDB, "Lone");
	NewField(lone.Get(), "Text", Def(DBK_STRING, 10));
	auto trash = NewTable(inDB, "Trash");
	NewField(trash.Get(), "ID", Def(DBK_LONG));
	NewField(trash.Get(), "Person", Def(DBK_LONG));
	VRefPtr<VValueBag> trashed(new VValueBag, false);
	// The trashed table stays in the engine with its number, field and relation; the lists have to
	// leave it out by this property.
	trashed->SetBool("trashed", true);
	EXPECT_EQ(trash->SetProperties(trashed.Get(), nullptr), VE_OK);

	Relate(inDB, people.Get(), 8, towns.Get());
	// Together with the relation above this closes a circle, People to Towns and back, on which a
	// list that follows relations without a check would not end.
	Relate(inDB, towns.Get(), 3, people.Get());
	// Six tables give five relations: the Next field of C6 points nowhere.
	for (size_t i = 0; i + 1 < chain.size(); ++i)
		Relate(inDB, chain[i].Get(), 2, chain[i + 1].Get());
	Relate(inDB, trash.Get(), 2, people.Get());
	Index(inDB, people.Get(), 2);
	// Photo gets an index too, yet its item must not be bold as Name's is.
	Index(inDB, people.Get(), 3);
	Index(inDB, towns.Get(), 2);
}

// Holds a host database over the structure above, and helpers that fill a list and turn it into
// text. Expected values are compared as text, so one comparison covers order, nesting, references
// and styles.
class StructureLists : public ::testing::Test {
protected:
	void SetUp() override
	{
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* db = nullptr;
		ASSERT_EQ(manager->CreateDatabase(fFolder.Path("s.qzs"), fFolder.Path("s.qzd"), &db), VE_OK);
		fEngine.Adopt(db);
		// The tables must exist before the proxies are built from them, and the host must be set
		// before GetTableProxy can find one.
		BuildStructure(db);
		fHost = std::make_unique<VQzDatabase>(fEngine.Get());
		ASSERT_TRUE(fHost->BuildTableProxies());
		VQzDatabase::SetHostDatabase(fHost.get());
		// Stops the test early if the constants do not fit the structure: field 7 of People must
		// be a subtable whose parent is table 1.
		ASSERT_EQ(GetTableNumber(GetParentTableProxy(GetSubtableProxy(GetTableProxy(kPeople), 7), nullptr)), kPeople);
	}
	void TearDown() override
	{
		// Undone in the reverse order of SetUp: the global pointer is cleared before its host is
		// deleted, and the host goes before the engine it was built on.
		VQzDatabase::SetHostDatabase(nullptr);
		fHost.reset();
		fEngine = nullptr;
	}

	// Titles of kind 0: Towns as "Cities" (fields Mayor, Name), then People; the others hidden.
	void SetTitles()
	{
		VVirtualStructure* shown = fHost->GetVirtualStructure(false);
		// The titles run against the field numbers, 3 before 2, and omit ID, so the lists show
		// whether order and selection come from the titles.
		VRefPtr<VectorOfStVirtualField> titles(new VectorOfStVirtualField({ { VString("First citizen"), 3 }, { VString("Called"), 2 } }), false);
		ASSERT_TRUE(shown->SetFieldTitles(GetTableProxy(kTowns), titles.Get()));
		// People's title is empty; the lists then show the table under its own name.
		ASSERT_TRUE(shown->SetTableTitles({ { VString("Cities"), GetTableProxy(kTowns) }, { VString(), GetTableProxy(kPeople) } }));
	}

	VRefPtr<VTree> Fill(sWORD inTable, sLONG inMode, sLONG inFlags, sLONG* ioCounter = nullptr)
	{
		// The list starts with an item of its own, which must be gone after filling even when
		// nothing is put in, as with mode 5.
		VRefPtr<VTree> list(new VTree(fHost.get()), false);
		(void)list->InsertNewItem(VString("left over"), 1);
		FillStructureList(inTable ? GetTableProxy(inTable) : nullptr, inMode, inFlags, list.Get(), ioCounter);
		return list;
	}

	// Answers -1 for an item without a bag, and Dump takes -1 as no value to print.
	static sLONG Custom(const VTreeItem& inItem, const char* inName)
	{
		sLONG value = -1;
		if (const VValueBag* bag = inItem.GetBag())
			(void)bag->GetLong(inName, value);
		return value;
	}

	// One line an item: its text, its reference as table:field, its style, its "X" and the
	// table of its user data; sublists indented below.
	static void Dump(const VTree* inList, std::ostringstream& out, const std::string& inIndent)
	{
		VTreeItemIterator it(inList);
		for (VTreeItem* item = it.Current(); item; item = it.Next()) {
			// The table number is in the upper 16 bits and the field in the lower: 65538 prints as
			// 1:2. Unsigned, so that the shift brings in no sign bits.
			const auto reference = uint32_t(item->GetReference());
			out << inIndent << item->GetText().ToUTF8() << " " << (reference >> 16) << ":" << (reference & 0xFFFF);
			if (item->GetStyle() != 0)
				out << " s" << item->GetStyle();
			if (Custom(*item, "X") != -1)
				out << " x" << Custom(*item, "X");
			auto* table = static_cast<const VDBQzTableProxy*>(item->GetUserData());
			// A subtable proxy's table number would be 0, so it is printed as "sub".
			out << " @" << (table && table->GetParent() ? "sub" : std::to_string(GetTableNumber(table))) << "\n";
			if (item->PeekSublist())
				Dump(item->PeekSublist(), out, inIndent + "  ");
		}
	}
	static std::string Dump(const VTree* inList)
	{
		std::ostringstream out;
		Dump(inList, out, "");
		return out.str();
	}
	// The texts of the top level alone, joined with commas; sublists are not entered.
	static std::string Texts(const VTree* inList)
	{
		std::string texts;
		VTreeItemIterator it(inList);
		for (VTreeItem* item = it.Current(); item; item = it.Next())
			texts += (texts.empty() ? "" : ",") + item->GetText().ToUTF8();
		return texts;
	}

	// The folder comes first so that it outlives the engine and host, whose files are in it.
	accesstest::TempFolder fFolder;
	VRefPtr<CDBQzDatabase> fEngine;
	std::unique_ptr<VQzDatabase> fHost;
};

// References of the subtable's items carry the storage's number here, 2:2 for Kind, while their
// user data is the subtable proxy. The storage's own field 1 is not listed.
const char* const kPeopleFields = "ID 1:1 x1 @1\n"
								  "Name 1:2 s1 x2 @1\n"
								  "Photo 1:3 x3 @1\n"
								  "Notes 1:4 x4 @1\n"
								  "Data 1:5 x5 @1\n"
								  "Extra 1:6 x6 @1\n"
								  "[People]Pets 1:7 s2 x7 @1\n"
								  "  Kind 2:2 x2 @sub\n"
								  "  Age 2:3 x3 @sub\n"
								  "Town 1:8 x8 @1\n";

} // namespace

// Modes 1, 3 and 4 with the flags that leave kinds of fields out, sort or keep the titles.
TEST_F(StructureLists, ModesAndFlags)
{
	struct Case {
		const char* fName;
		sWORD fTable;
		sLONG fMode, fFlags;
		bool fTitles;
		const char* fExpected;
	};
	// Bit 0x01 sorts and 0x08 applies the titles. 0x76 joins five bits that each leave a kind out;
	// 0x74 lacks 0x02, and Pets is back in the list. A sort asked for together with titles has no
	// effect.
	const Case cases[] = {
		{ "fields, subtable items italic holding theirs, indexed ones bold (not the picture)", kPeople, 1, 0, false, kPeopleFields },
		{ "no subtables, BLOBs, texts, pictures or objects", kPeople, 1, 0x76, false, "ID 1:1 x1 @1\nName 1:2 s1 x2 @1\nTown 1:8 x8 @1\n" },
		{ "sorted by text, sublists too", kPeople, 1, 0x01 | 0x74, false, "[People]Pets 1:7 s2 x7 @1\n  Age 2:3 x3 @sub\n  Kind 2:2 x2 @sub\nID 1:1 x1 @1\nName 1:2 s1 x2 @1\nTown 1:8 x8 @1\n" },
		{ "titles in their order, the sort not applied", kTowns, 1, 0x09, true, "First citizen 3:3 x3 @3\nCalled 3:2 s1 x2 @3\n" },
		{ "another mode: empty", kTowns, 5, 0, false, "" },
		{ "two tables pointing at each other appear once each", kTowns, 4, 0x01 | 0x76, false, "[People] 1:0 @1\n  ID 1:1 x1 @1\n  Name 1:2 s1 x2 @1\n  Town 1:8 x8 @1\n[Towns] 3:0 @3\n  ID 3:1 x1 @3\n  Mayor 3:3 x3 @3\n  Name 3:2 s1 x2 @3\n" },
		{ "a table alone is its own only relative", kLone, 4, 0x01, false, "[Lone] 10:0 @10\n  Text 10:1 x1 @10\n" },
		{ "titled tables only, in the titles' order, fields kept in theirs", kTowns, 4, 0x09 | 0x76, true, "[Cities] 3:0 @3\n  First citizen 3:3 x3 @3\n  Called 3:2 s1 x2 @3\n[People] 1:0 @1\n  ID 1:1 x1 @1\n  Name 1:2 s1 x2 @1\n  Town 1:8 x8 @1\n" },
	};
	for (const Case& c : cases) {
		// The rows share one host, so titles set for one would carry over to the next unless
		// reset.
		if (c.fTitles)
			SetTitles();
		else
			fHost->GetVirtualStructure(false)->Reset();
		EXPECT_EQ(Dump(Fill(c.fTable, c.fMode, c.fFlags).Get()), c.fExpected) << c.fName;
	}
}

// Every table but the trashed one, each with its fields; with titles only the titled ones in
// the titles' order whatever bit 0 says; without a table mode 1 is mode 3.
TEST_F(StructureLists, EveryTable)
{
	const std::string all = "[People],[People_Pets],[Towns],[C1],[C2],[C3],[C4],[C5],[C6],[Lone]";
	EXPECT_EQ(Texts(Fill(0, 3, 0).Get()), all);
	EXPECT_EQ(Texts(Fill(0, 1, 0).Get()), all) << "no table: every table";
	// [People_Pets] stands before [People], though by byte value ']' comes before '_'. The sort
	// compares as text, not by character code.
	EXPECT_EQ(Texts(Fill(0, 3, 0x01).Get()), "[C1],[C2],[C3],[C4],[C5],[C6],[Lone],[People_Pets],[People],[Towns]");
	VRefPtr<VTree> list = Fill(0, 3, 0x01);
	VRefPtr<VTreeItem> people = list->GetItem(9);
	ASSERT_TRUE(people && people->PeekSublist());
	// A table's item has field part 0: 1 << 16 = 65536.
	EXPECT_EQ(people->GetReference(), kPeople << 16);
	EXPECT_EQ(people->GetUserData(), GetTableProxy(kPeople));
	EXPECT_EQ(Texts(people->PeekSublist()), "[People]Pets,Data,Extra,ID,Name,Notes,Photo,Town") << "the fields sorted with the tables";

	SetTitles();
	// Without titles bit 0x01 changes the order; with them both flag values must give the same
	// list.
	for (const sLONG flags : { 0x08, 0x09 })
		EXPECT_EQ(Texts(Fill(0, 3, flags).Get()), "[Cities],[People]") << flags;
	list = Fill(0, 3, 0x09);
	EXPECT_EQ(Texts(list->PeekItem(1)->PeekSublist()), "First citizen,Called");
}

// The field tree: subtables and relations expanded, a table on the path not again, four levels
// below the first table at most, the excluded types left out, the counter numbering the items.
TEST_F(StructureLists, TheFieldTree)
{
	// 0x36 is 0x76 without 0x40, which is why the object field Extra stays. Town has no items
	// below it because Towns is already on the path.
	EXPECT_EQ(Dump(Fill(kTowns, 2, 0x36).Get()),
			  "ID 3:1 x1 @3\n"
			  "Name 3:2 s1 x2 @3\n"
			  "Mayor 3:3 x3 @3\n"
			  "  ID 1:1 x1 @1\n"
			  "  Name 1:2 s1 x2 @1\n"
			  "  Extra 1:6 x6 @1\n"
			  "  Town 1:8 x8 @1\n")
		<< "subtables, BLOBs, texts and pictures left out; the way back to Towns stops";
	VRefPtr<VTree> people = Fill(kPeople, 2, 0);
	VRefPtr<VTreeItem> pets = people->GetItem(7);
	ASSERT_TRUE(pets && pets->PeekSublist());
	EXPECT_EQ(pets->GetStyle(), 2);
	EXPECT_EQ(pets->GetText().ToUTF8(), "Pets");
	EXPECT_EQ(Texts(pets->PeekSublist()), "Kind,Age");
	// In the field tree a subtable's items have no table number in their reference, unlike in mode
	// 1, where Kind is 2:2.
	EXPECT_EQ(uint32_t(pets->PeekSublist()->PeekItem(1)->GetReference()) >> 16, 0u) << "a subtable's items: table part 0";
	EXPECT_EQ(Custom(*pets->PeekSublist()->PeekItem(1), "Xl"), 0);
	EXPECT_FALSE(people->GetItem(3)->PeekSublist()->HasItems()) << "every item has a sublist, empty for a picture";

	// C1 → C2 → … → C6: C5's fields are there without their relation's; C6's nowhere.
	std::string depth;
	VRefPtr<VTree> level = Fill(kChain, 2, 0);
	// Goes down through the second item, Next, of each level. The first list plus four below it
	// makes five; the sublist under C5's Next is empty and ends the loop.
	for (int n = 1; level && level->HasItems(); ++n) {
		depth += std::to_string(n);
		VTreeItem* next = level->PeekItem(2);
		level = VRefPtr<VTree>(next ? next->PeekSublist() : nullptr);
	}
	EXPECT_EQ(depth, "12345");

	// Counted from 1 in insertion order (an item after the items of its sublist).
	sLONG counter = 1;
	VRefPtr<VTree> counted = Fill(kTowns, 2, 0x36, &counter);
	std::vector<int32_t> order;
	std::function<void(const VTree*)> walk = [&](const VTree* inList) {
		VTreeItemIterator it(inList);
		for (VTreeItem* item = it.Current(); item; item = it.Next()) {
			// The sublist is walked before its item is recorded, the same order in which the
			// numbers are given out.
			if (item->PeekSublist())
				walk(item->PeekSublist());
			order.push_back(item->GetReference());
		}
	};
	walk(counted.Get());
	// ID and Name are 1 and 2, the four items below Mayor take 3 to 6, and Mayor itself takes 7.
	// The counter is left at 8, the next free number, so a further call could go on from it.
	EXPECT_EQ(order, (std::vector<int32_t>{ 1, 2, 3, 4, 5, 6, 7 }));
	EXPECT_EQ(counter, 8);
	EXPECT_EQ(counted->PeekItem(3)->GetReference(), 7) << "Mayor after its four";
}

// The relation graph: each table's one and many sides, the related tables in either direction
// and the trashed table's relation left out.
TEST_F(StructureLists, TheGraphOfRelatedTables)
{
	VRelatedTablesList graph(0);
	graph.Build();
	EXPECT_EQ(graph.CountNodes(), 10u) << "every table but the trashed one";
	const auto numbers = [](const VRelatedTablesList::NodeSet& inSide) {
		std::vector<sWORD> out;
		for (const VRelatedTablesList::VRelatedTable* node : inSide)
			out.push_back(GetTableNumber(node->GetTable()));
		return out;
	};
	VRelatedTablesList::VRelatedTable* people = graph.FindNode(GetTableProxy(kPeople));
	ASSERT_NE(people, nullptr);
	// The one side holds the tables a table points at, the many side those that point at it.
	// Through Town and Mayor, Towns is on both sides of People.
	EXPECT_EQ(numbers(people->GetOneSide()), (std::vector<sWORD>{ kTowns }));
	EXPECT_EQ(numbers(people->GetManySide()), (std::vector<sWORD>{ kTowns })) << "not the trashed table's";
	VRelatedTablesList::VRelatedTable* c3 = graph.FindNode(GetTableProxy(kChain + 2));
	ASSERT_NE(c3, nullptr);
	// C3 is table 6: it points at C4, table 7, and C2, table 5, points at it.
	EXPECT_EQ(numbers(c3->GetOneSide()), (std::vector<sWORD>{ kChain + 3 }));
	EXPECT_EQ(numbers(c3->GetManySide()), (std::vector<sWORD>{ kChain + 1 }));

	VTableProxySet related;
	graph.CollectRelated(GetTableProxy(kChain + 2), related);
	std::vector<sWORD> found;
	for (VDBQzTableProxy* table : related)
		found.push_back(GetTableNumber(table));
	// The start, table 6, is found too, reached again from its neighbours.
	EXPECT_EQ(found, (std::vector<sWORD>{ 4, 5, 6, 7, 8, 9 })) << "both ways along the chain, back to the start";
	related.clear();
	graph.CollectRelated(GetTableProxy(kLone), related);
	// The start is not added for its own sake: Lone has no neighbour to lead back to it. Its own
	// entry in mode 4 must therefore come from elsewhere than this set.
	EXPECT_TRUE(related.empty());
	graph.CollectRelated(GetTableProxy(kTrash), related);
	EXPECT_TRUE(related.empty()) << "no node";

	// With titles only the shown tables have nodes, and relations to hidden ones are left.
	SetTitles();
	// A new graph, since the first was built before the titles were set. Just Towns and People
	// have titles, which leaves two nodes.
	VRelatedTablesList shown(0x08);
	shown.Build();
	EXPECT_EQ(shown.CountNodes(), 2u);
	EXPECT_EQ(shown.FindNode(GetTableProxy(kChain)), nullptr);
}
