// The objects a list command's "*; name" form runs on: tree objects and drop-downs whose names
// are like the name, in object order; the first only without the all flag; one step for the
// reference form or without a form.

#include "../../forms/descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/commands/VTreeCommandsIterator.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Two trees and a drop-down named "list...", an input named so too, and a tree named otherwise.
const char* const kListsForm = R"({"pages": [{"objects": {}}, {"objects": {
	"listA": {"type": "list", "dataSource": "vA", "left": 0, "top": 0, "width": 100, "height": 100},
	"listInput": {"type": "input", "dataSource": "vText", "left": 0, "top": 110, "width": 100, "height": 20},
	"other": {"type": "list", "dataSource": "vB", "left": 110, "top": 0, "width": 100, "height": 100},
	"listMenu": {"type": "dropdown", "dataSource": "vC", "left": 0, "top": 140, "width": 100, "height": 20},
	"listB": {"type": "list", "dataSource": "vD", "left": 220, "top": 0, "width": 100, "height": 100}}}]})";

class TreeCommandsIteratorTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kListsForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
	}
	void TearDown() override { VI_Manager::Destroy(); }

	static std::vector<std::string> Walk(const VFormContext* inContext, const char* inName, bool inAll)
	{
		std::vector<std::string> names;
		VTreeCommandsIterator it(inContext, VString(inName), inAll);
		while (it.Next())
			names.push_back(it.GetCurrentName().ToUTF8());
		EXPECT_EQ(it.GetMatchCount(), int32_t(names.size()));
		EXPECT_FALSE(it.Next());
		return names;
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
};

TEST_F(TreeCommandsIteratorTest, WalksTheListObjectsTheNameMatches)
{
	using Names = std::vector<std::string>;
	EXPECT_EQ(Walk(&fContext, "list@", true), (Names{ "listA", "listMenu", "listB" }));
	EXPECT_EQ(Walk(&fContext, "list@", false), (Names{ "listA" }));
	EXPECT_EQ(Walk(&fContext, "listB", true), (Names{ "listB" }));
	// An input is no list object; a name nothing matches gives no step.
	EXPECT_EQ(Walk(&fContext, "listInput", true), Names{});
	EXPECT_EQ(Walk(&fContext, "none@", true), Names{});
	// The reference form, and a name without a form, run once.
	EXPECT_EQ(Walk(&fContext, "", true), (Names{ "" }));
	EXPECT_EQ(Walk(nullptr, "list@", true), (Names{ "list@" }));
}

} // namespace
