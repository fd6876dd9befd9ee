// The data-entry context's calls into its form context: an event for which nothing ran looks
// for changed bound variables of the page's subforms, and entering page 0 in a right-to-left
// main window lays the window out in the form's direction.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/records/FormRecords.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

const char* const kWiringForm = R"({"events": ["onClick"], "pages": [
	{"objects": {"ok": {"type": "button", "text": "OK", "left": 10, "top": 300, "width": 60, "height": 20}}},
	{"objects": {"p1": {"type": "input", "left": 10, "top": 10, "width": 80, "height": 20}}}]})";

// One answer of a subform's bound-variable check: its result and whether an event ran.
struct BoundCheckAnswer {
	int32_t fResult = 0;
	bool fRan = false;
};

// Stands for a subform of the page: answers its bound-variable checks from a script and counts
// them. It enters the form as the copy of a probe that is in no form.
class BoundVariableProbe : public VFormObject {
public:
	BoundVariableProbe(VFormContext* inContext, MemHandle inDescription, int32_t inPage, std::vector<BoundCheckAnswer>* inScript, int32_t* inCalls)
	: VFormObject(inContext, inDescription, inPage, nullptr)
	, fScript(inScript)
	, fCalls(inCalls)
	{}
	std::unique_ptr<VFormObject> Duplicate(const VDuplicateFromObjectParam&) const override
	{
		MemHandle copy = DuplicateDescription();
		return copy ? std::make_unique<BoundVariableProbe>(GetContext(), copy, GetPage(), fScript, fCalls) : nullptr;
	}
	bool ChecksBoundVariable() const override { return true; }
	int32_t CheckBoundVariableChange(bool& outRan) override
	{
		++*fCalls;
		BoundCheckAnswer answer;
		if (!fScript->empty()) {
			answer = fScript->front();
			fScript->erase(fScript->begin());
		}
		outRan = answer.fRan;
		return answer.fResult;
	}

private:
	std::vector<BoundCheckAnswer>* fScript;
	int32_t* fCalls;
};

class SaisierecPageWiringTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kWiringForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
	}
	void TearDown() override
	{
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	// The probe's copy put on page 1, after its objects.
	void AddProbe()
	{
		VFormObject* p1 = fContext.FindReferencedFormObject(VString("p1"));
		ASSERT_NE(p1, nullptr);
		BoundVariableProbe source(&fContext, p1->GetDescription(), 1, &fScript, &fCalls);
		ASSERT_TRUE(fContext.DuplicateObject(&source, VString(), nullptr, VString(), nullptr));
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	std::vector<BoundCheckAnswer> fScript;
	int32_t fCalls = 0;
};

} // namespace

TEST_F(SaisierecPageWiringTest, AnEventWithNoMethodRunLooksForChangedBoundVariables)
{
	AddProbe();
	struct Case {
		std::vector<BoundCheckAnswer> script;
		int32_t calls;
		uint16_t result;
	};
	const Case cases[] = {
		{ {}, 1, 0 },
		// An event ran without an answer: asked once more, and the second answer is given.
		{ { { 0, true }, { 7, false } }, 2, 7 },
		{ { { 0, true }, { 0, true } }, 2, 0 },
		// An answer, or nothing run: asked once.
		{ { { 5, true } }, 1, 5 },
		{ { { 0, false } }, 1, 0 },
	};
	// Only the probe of the page's objects checks a bound variable, and it ends the list.
	bool lastChecks = false;
	EXPECT_EQ(fContext.GetCurrentSubforms(&lastChecks).size(), 1u);
	EXPECT_TRUE(lastChecks);
	for (const Case& c : cases) {
		fScript = c.script;
		fCalls = 0;
		EXPECT_EQ(fEntry.DispatchFormEvent({ kFormEventClick, nullptr, true, false }), c.result);
		EXPECT_EQ(fCalls, c.calls) << c.script.size();
	}
	// An event that nothing enables runs no step at all.
	fCalls = 0;
	(void)fEntry.DispatchFormEvent({ kFormEventDataChange, nullptr, true, false });
	EXPECT_EQ(fCalls, 0);
}

TEST_F(SaisierecPageWiringTest, PageZeroLaysTheWindowOutInTheFormsDirection)
{
	VWindow* window = VWindowMgr::Get().NewWindow({ 100, 80, 500, 330 }, { 100, 100, 500, 330 }, 2, nullptr);
	ASSERT_NE(window, nullptr);
	fEntry.SetWindow(window);
	fEntry.InstallScroller(400, 230);
	fEntry.StartEntry();
	const auto resumed = [&] {
		fEntry.Suspend();
		fEntry.Resume();
		return VWindowMgr::IsWindowLayoutRTL(window);
	};
	// A left-to-right main window leaves the window's layout as it is.
	window->SetStyle(window->GetStyle() | kWindowLayoutRTLStyle);
	EXPECT_TRUE(resumed());
	window->SetStyle(window->GetStyle() & ~uint32_t(kWindowLayoutRTLStyle));
	EXPECT_FALSE(resumed());

	VWindowMgr::Get().SetMainWindowLayoutRTL(true);
	EXPECT_TRUE(fContext.IsRightToLeft());
	EXPECT_TRUE(resumed()) << "a right-to-left form";
	GetFormHeader(fContext.GetFormRecord())->fKeepLeftToRight = 1;
	EXPECT_FALSE(fContext.IsRightToLeft());
	EXPECT_FALSE(resumed()) << "a form kept left to right";
	GetFormHeader(fContext.GetFormRecord())->fKeepLeftToRight = 0;
	EXPECT_TRUE(resumed());
	// Another page's entry leaves it.
	window->SetStyle(window->GetStyle() & ~uint32_t(kWindowLayoutRTLStyle));
	fEntry.GotoPage(1);
	EXPECT_FALSE(VWindowMgr::IsWindowLayoutRTL(window));
	fEntry.CloseForm();
	fEntry.SetWindow(nullptr);
}
