// The items of a list box a reference designates, as the list box's commands walk them: the
// list box, then its columns, headers and footers, each kind after the one before, by name
// (wildcards) or by the variable an item shows.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/VGridItemIterator.h"
#include "forms/objects/VFormObject.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The names overlap across kinds, so one wildcard can reach several: "lbx@" matches the list box
// and its first column, "colC@" the third column and its header "colC_h". Renaming an item changes
// what the cases below expect. In "tree" the first column has two arrays.
const char* const kForm = R"({"pages": [{"objects": {
	"lbx": {"type": "listbox", "dataSource": "lbSel", "left": 10, "top": 10, "width": 400, "height": 100,
		"columns": [
			{"name": "lbxFirst", "dataSource": "arrA", "header": {"name": "hA", "dataSource": "vHeadA"}, "footer": {"name": "fA"}},
			{"name": "colB", "dataSource": "arrB", "header": {"name": "hB"}, "footer": {"name": "fB", "dataSource": "vFootB"}},
			{"name": "colC", "dataSource": "arrC", "header": {"name": "colC_h"}, "footer": {"name": "fC"}}]},
	"tree": {"type": "listbox", "dataSource": "treeSel", "left": 10, "top": 150, "width": 400, "height": 100,
		"columns": [{"name": "levels", "dataSource": ["arrGroup", "arrLeaf"]}, {"name": "notes", "dataSource": "arrNotes"}]}}}]})";

struct Designation {
	const char* fName;
	bool fByVariable;
};
Designation ByName(const char* inName) { return { inName, false }; }
Designation ByVariable(const char* inName) { return { inName, true }; }
// The false makes the pointer adopt the reference that new created, with no further retain.
// Callers keep the result in a local, because the code under test is given only the raw pointer.
VRefPtr<VFormObjectRef> RefOf(const Designation& inDesignation) { return VRefPtr<VFormObjectRef>(new VFormObjectRef(VString(inDesignation.fName), inDesignation.fByVariable), false); }

class GridItemIteratorTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		// A fatal check, because the next line dereferences fInfo. When it fails in SetUp,
		// GoogleTest skips the test body but still runs TearDown.
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
	}
	void TearDown() override { VI_Manager::Destroy(); }

	// An object that is no VFormGrid becomes null through the dynamic_cast. The iterator walks
	// nothing for a null grid, so in Walk such a name leaves just the end entry.
	const VFormGrid* Grid(const char* inName) { return dynamic_cast<const VFormGrid*>(fContext.FindReferencedFormObject(inName)); }

	// Each match as "kind:column:variable index", then the kind the exhausted walk reports.
	std::vector<std::string> Walk(const char* inGrid, const Designation& inDesignation, bool inListBox, bool inColumns, bool inHeaders, bool inFooters)
	{
		const VRefPtr<VFormObjectRef> reference = RefOf(inDesignation);
		VGridItemIterator items(Grid(inGrid), reference.Get(), inListBox, inColumns, inHeaders, inFooters);
		std::vector<std::string> found;
		uint8_t kind = 0;
		// No case expects a 9, so the zeros in the end entry show that the last, failing call to
		// Next wrote column and index itself.
		uint32_t column = 9, index = 9;
		while (items.Next(kind, column, index))
			found.push_back(std::to_string(kind) + ":" + std::to_string(column) + ":" + std::to_string(index));
		// This entry is added even when nothing matched, so the result has at least one element
		// and an expected list is not empty.
		found.push_back("end " + std::to_string(kind) + ":" + std::to_string(column) + ":" + std::to_string(index));
		return found;
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
};

} // namespace

TEST_F(GridItemIteratorTest, EachKindIsWalkedAfterTheOneBeforeInColumnOrder)
{
	// The kinds read 0 for the list box, 1 for a column, 2 for a header and 3 for a footer, with
	// columns counted from 1. The last number is the position among a column's arrays, and 0 for
	// the other kinds. "colC@" thus gives "1:3:1" for the column, then "2:3:0" for its header.
	const struct {
		const char* fCase;
		Designation fRef;
		bool fListBox, fColumns, fHeaders, fFooters;
		std::vector<std::string> fFound;
	} cases[] = {
		{ "the list box, then its column", ByName("lbx@"), true, true, false, false, { "0:0:0", "1:1:1", "end 255:0:0" } },
		{ "columns only", ByName("lbx@"), false, true, false, false, { "1:1:1", "end 255:0:0" } },
		{ "two columns in order", ByName("col@"), false, true, false, false, { "1:2:1", "1:3:1", "end 255:0:0" } },
		{ "the last column, then a header", ByName("colC@"), true, true, true, true, { "1:3:1", "2:3:0", "end 255:0:0" } },
		{ "footers alone", ByName("f@"), true, true, true, true, { "3:1:0", "3:2:0", "3:3:0", "end 255:0:0" } },
		{ "nothing accepted", ByName("lbx@"), false, false, false, false, { "end 255:0:0" } },
		{ "nothing matches", ByName("none"), true, true, true, true, { "end 255:0:0" } },
		// By the variable an item shows: a column's array, a header's and a footer's variable.
		{ "a column by its array", ByVariable("arrB"), true, true, true, true, { "1:2:1", "end 255:0:0" } },
		{ "a header by its variable", ByVariable("vHeadA"), true, true, true, true, { "2:1:0", "end 255:0:0" } },
		{ "a footer by its variable", ByVariable("vFootB"), true, true, true, true, { "3:2:0", "end 255:0:0" } },
		{ "the list box by its selection", ByVariable("lbSel"), true, true, false, false, { "0:0:0", "end 255:0:0" } },
		{ "a variable is no name", ByName("arrB"), true, true, true, true, { "end 255:0:0" } },
	};
	for (const auto& test : cases)
		EXPECT_EQ(Walk("lbx", test.fRef, test.fListBox, test.fColumns, test.fHeaders, test.fFooters), test.fFound) << test.fCase;
	// Without a list box or a reference nothing is walked.
	const VRefPtr<VFormObjectRef> any = RefOf(ByName("@"));
	// All four kinds are accepted and the name is a bare wildcard, so the missing grid alone
	// leaves the walk empty.
	VGridItemIterator none(nullptr, any.Get(), true, true, true, true);
	uint8_t kind = 0;
	uint32_t column = 0, index = 0;
	EXPECT_FALSE(none.Next(kind, column, index));
	// kind began as 0, the list box's own code, so 255 must come from the failing call.
	EXPECT_EQ(kind, 255);
}

TEST_F(GridItemIteratorTest, AHierarchicalFirstColumnIsDesignatedByEachOfItsArrays)
{
	// Both arrays lead to column 1 and differ only in the index, 1 for arrGroup and 2 for arrLeaf.
	// The second column has a single array and starts again at index 1.
	EXPECT_EQ(Walk("tree", ByVariable("arrGroup"), false, true, false, false), (std::vector<std::string>{ "1:1:1", "end 255:0:0" }));
	EXPECT_EQ(Walk("tree", ByVariable("arrLeaf"), false, true, false, false), (std::vector<std::string>{ "1:1:2", "end 255:0:0" }));
	EXPECT_EQ(Walk("tree", ByVariable("arrNotes"), false, true, false, false), (std::vector<std::string>{ "1:2:1", "end 255:0:0" }));
}

TEST_F(GridItemIteratorTest, TheListBoxsPartOperationsReachWhatTheVariableDesignates)
{
	// Hidden through a column's array and read back through it; the other columns stay.
	VFormGrid* grid = const_cast<VFormGrid*>(Grid("lbx"));
	const VRefPtr<VFormObjectRef> array = RefOf(ByVariable("arrB"));
	// The grid answers for its parts too: arrB belongs to a column, while the list box's own
	// variable is lbSel.
	EXPECT_TRUE(grid->MatchesRef(*array));
	grid->SetHidden(true, array.Get());
	EXPECT_TRUE(grid->IsHidden(array.Get()));
	const VRefPtr<VFormObjectRef> first = RefOf(ByName("lbxFirst"));
	EXPECT_FALSE(grid->IsHidden(first.Get()));
	// Column numbers start at 1 here as in the iterator, so colB, the second in the form, is 2.
	EXPECT_EQ(grid->FindColumns(array.Get()), std::vector<int32_t>{ 2 });
}
