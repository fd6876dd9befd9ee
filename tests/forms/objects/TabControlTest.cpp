// A tab control's value at activation, from the description's default tab or else from its
// variable, what a copy of the object keeps of it, and the one standard action it takes.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/actions/VQzUIState.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/objects/VFormObject_TabControl.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "language/datasources/VDataSource_null.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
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

// A page-turning tab control stays enabled when "gotoPage" is found disabled; with another
// action it follows that action's state.
TEST_F(TabControlTest, APageTurningTabIgnoresTheStateOfGotoPage)
{
	for (const char* action : { "gotoPage", "cancel" }) {
		SCOPED_TRACE(action);
		GetObjectRecord(fTabs->GetDescription())->fParts->SetAction(VString(action));
		fTabs->SetEnabled(true);
		VQzActionUIStateCollection collection;
		VQzUIState disabled;
		disabled.SetEnabled(false);
		ASSERT_TRUE(collection.AddAction(VString(action), disabled));
		const bool page = std::string(action) == "gotoPage";
		EXPECT_EQ(fTabs->ApplyActionStates(collection), !page);
		EXPECT_EQ(fTabs->IsEnabled(), page);
	}
}

// A tab selected by a method while the strip overflows is scrolled into the strip at the next
// draw; a draw without a value change leaves the strip where it was; an item changed in the
// list counts as a value change until drawn.
TEST(TabControlStrip, TheSelectedTabScrollsIntoAnOverflowingStrip)
{
	RegisterJSONFormObjectReaders();
	VI_Manager::Create();
	std::string labels;
	for (int index = 1; index <= 12; ++index)
		labels += (index > 1 ? ", \"Tab number " : "\"Tab number ") + std::to_string(index) + "\"";
	VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject((R"({"pages": [{"objects": {}}, {"objects": {
		"tabs": {"type": "tab", "labels": [)" + labels + R"(], "dataSource": "vTab", "left": 0, "top": 0, "width": 300, "height": 120}}}]})").c_str()).Get()), false);
	VRefPtr<VFormInfo> info(form->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	VFormContext context{ nullptr, nullptr, nullptr, false };
	ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
	auto* tabs = dynamic_cast<VFormObject_TabControl*>(context.FindReferencedFormObject(VString("tabs")));
	ASSERT_TRUE(tabs);
	VRefPtr<NumberSource> source(new NumberSource(1), false);
	tabs->SetDataSource(source.Get());
	tabs->Activate();
	VRefPtr<VImage> image = VImage::Create(300, 120);
	VImageGraphicContext graphics(*image);
	tabs->Draw(graphics, 0);
	EXPECT_EQ(tabs->GetChangeCount(), 0);
	// The tab the strip shows first: the one a click at its start selects.
	auto firstShown = [&] {
		tabs->MouseDown(6, 10, 0, 1);
		tabs->MouseUp(6, 10, 0);
		tabs->Draw(graphics, 0);
		return tabs->GetValue();
	};
	ASSERT_EQ(firstShown(), 1);

	tabs->SetValue(10);
	EXPECT_EQ(tabs->GetChangeCount(), 1);
	tabs->Draw(graphics, 0);
	EXPECT_EQ(tabs->GetChangeCount(), 0);
	const int32_t first = firstShown();
	EXPECT_GT(first, 1);
	EXPECT_LE(first, 10);
	// Selecting the first tab shown moves nothing: it stays first.
	EXPECT_EQ(firstShown(), first);

	if (VTree* list = tabs->GetLinkedTree()) {
		tabs->NotifyTreeChanged(list, nullptr, kTreeChanged, 0);
		EXPECT_EQ(tabs->GetChangeCount(), 1);
		tabs->NotifyTreeChanged(list, nullptr, kTreeDidInsert, 0);
		EXPECT_EQ(tabs->GetChangeCount(), 1);
	} else {
		ADD_FAILURE() << "no list shown";
	}
	tabs->Deactivate();
	VI_Manager::Destroy();
}
