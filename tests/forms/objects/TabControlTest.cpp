// A tab control's value at activation, from the description's default tab or else from its
// variable, what a copy of the object keeps of it, and the one standard action it takes.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/objects/VFormObject_TabControl.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "language/datasources/VDataSource_null.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

// A number variable.
class NumberSource final : public VDataSource_null {
public:
	explicit NumberSource(int32_t inValue)
		: fValue(inValue)
	{}
	int32_t GetLong(int32_t& outValue) override
	{
		outValue = fValue;
		return 0;
	}
	int32_t SetLong(int32_t inValue) override
	{
		fValue = inValue;
		return 0;
	}
	int32_t fValue;
};

class TabControlTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(R"({"pages": [{"objects": {}}, {"objects": {
			"tabs": {"type": "tab", "labels": ["a", "b", "c", "d"], "dataSource": "vTab", "left": 0, "top": 0, "width": 300, "height": 200},
			"button": {"type": "button", "text": "B", "left": 0, "top": 210, "width": 60, "height": 20}}}]})").Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fTabs = dynamic_cast<VFormObject_TabControl*>(fContext.FindReferencedFormObject(VString("tabs")));
		ASSERT_TRUE(fTabs);
	}
	void TearDown() override { VI_Manager::Destroy(); }

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	VFormObject_TabControl* fTabs = nullptr;
};

} // namespace

// A default tab above 0 is the value, written to the variable; none, 0 or a negative one leaves
// the variable's.
TEST_F(TabControlTest, TheDefaultTabWinsOverTheVariableAtActivation)
{
	struct Case {
		const char* fDefault;
		int32_t fVariable;
		int32_t fValue;
	};
	for (const Case& c : { Case{ "", 3, 3 }, Case{ "2", 3, 2 }, Case{ "0", 3, 3 }, Case{ "-4", 3, 3 } }) {
		SCOPED_TRACE(std::string("default \"") + c.fDefault + "\"");
		GetObjectRecord(fTabs->GetDescription())->fParts->SetDefaultValue(VString(c.fDefault));
		VRefPtr<NumberSource> source(new NumberSource(c.fVariable), false);
		fTabs->SetDataSource(source.Get());
		fTabs->Activate();
		EXPECT_EQ(fTabs->GetValue(), c.fValue);
		EXPECT_EQ(source->fValue, c.fValue);
		fTabs->Deactivate();
	}
}

// A copy of the object shows the tab the original shows, its own variable giving none.
TEST_F(TabControlTest, ACopyKeepsTheSelectedTab)
{
	VRefPtr<NumberSource> source(new NumberSource(1), false);
	fTabs->SetDataSource(source.Get());
	fTabs->Activate();
	fTabs->SetValue(3);
	VRefPtr<NumberSource> empty(new NumberSource(0), false);
	ASSERT_TRUE(fContext.DuplicateObject(fTabs, VString("copy"), empty.Get(), VString(), nullptr));
	auto* tabs = dynamic_cast<VFormObject_TabControl*>(fContext.FindReferencedFormObject(VString("copy")));
	ASSERT_TRUE(tabs);
	EXPECT_EQ(tabs->GetValue(), 3);
	fTabs->Deactivate();
}

// "gotoPage" is the one standard action a tab control takes; another object takes any.
TEST_F(TabControlTest, OnlyGotoPageIsATabsAction)
{
	struct Case {
		const char* fName;
		const char* fStored;
	};
	for (const Case& c : { Case{ "gotoPage", "gotoPage" }, Case{ "gotoPage?value=3", "gotoPage" }, Case{ "cancel", "" }, Case{ "", "" } }) {
		fTabs->SetActionName(VString(c.fName));
		EXPECT_EQ(fTabs->GetAction(), VString(c.fStored)) << c.fName;
	}
	VFormObject* plain = fContext.FindReferencedFormObject(VString("button"));
	ASSERT_TRUE(plain);
	plain->SetActionName(VString("cancel"));
	EXPECT_EQ(plain->GetAction(), VString("cancel"));
}
