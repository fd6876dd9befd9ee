// The drop locator of a data-entry context's window: a system drag over the window finds the
// topmost enterable object that takes custom drops, which gets its drag-over and drop events.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/context/VFormContextLocator.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// "top" lies over the right half of "under"; "auto" drops automatically, "none" takes no
// drop, "off" is not enterable, "gone" is hidden.
const char* const kDropForm = R"({"pages": [{"objects": {
	"under": {"type": "input", "dropping": "custom", "left": 10, "top": 10, "width": 100, "height": 20, "events": ["onDragOver", "onDrop"]},
	"top": {"type": "input", "dropping": "custom", "left": 60, "top": 10, "width": 100, "height": 20, "events": ["onDragOver", "onDrop"]},
	"auto": {"type": "input", "left": 10, "top": 40, "width": 100, "height": 20, "events": ["onDragOver", "onDrop"]},
	"none": {"type": "input", "dropping": "none", "left": 10, "top": 70, "width": 100, "height": 20, "events": ["onDragOver", "onDrop"]},
	"off": {"type": "input", "enterable": false, "dropping": "custom", "left": 10, "top": 100, "width": 100, "height": 20, "events": ["onDragOver", "onDrop"]},
	"gone": {"type": "input", "dropping": "custom", "visibility": "hidden", "left": 10, "top": 130, "width": 100, "height": 20, "events": ["onDragOver", "onDrop"]}}}]})";

// The window's content starts at (200, 100) on the screen.
constexpr double kDropWindowLeft = 200;
constexpr double kDropWindowTop = 100;

class FormDropLocatorTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kDropForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		VWindowMgr& server = VWindowMgr::Get();
		fWindow = server.NewWindow(VRect::FromSize(kDropWindowLeft, kDropWindowTop - 20, 300, 220), VRect::FromSize(kDropWindowLeft, kDropWindowTop, 300, 200), 0);
		server.ShowWindow(fWindow, true);
		fEntry.SetWindow(fWindow);
	}
	void TearDown() override
	{
		fModalIdle.reset();
		fEntry.SetWindow(nullptr);
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VFormObject* Object(const char* inName) { return fContext.FindReferencedFormObject(VString(inName)); }
	IDropable* TargetAt(double inX, double inY)
	{
		IDropableLocator* locator = IDropableLocator::GetLocatorOfWindow(fWindow);
		return locator ? locator->LocateDropable({ kDropWindowLeft + inX, kDropWindowTop + inY }) : nullptr;
	}
	std::vector<std::string> Log() const
	{
		std::vector<std::string> out;
		for (const FormEventLogEntry& entry : fEntry.GetEventLog())
			if (entry.fEvent == 16 || entry.fEvent == 21)
				out.push_back(entry.fObject.ToUTF8() + " " + std::to_string(entry.fEvent));
		return out;
	}
	// A system drag from the form's point: each wait of the drag runs the next step.
	sLONG Drag(double inX, double inY, std::deque<std::function<void()>> inSteps)
	{
		auto steps = std::make_shared<std::deque<std::function<void()>>>(std::move(inSteps));
		fModalIdle.emplace([steps] {
			if (steps->empty())
				return false;
			auto step = std::move(steps->front());
			steps->pop_front();
			step();
			return true;
		});
		const VPoint start{ kDropWindowLeft + inX, kDropWindowTop + inY };
		VWindowMgr::Get().InjectMouseDown(start);
		VMouseEvent down;
		down.fGlobal = start;
		down.fWhere = fWindow->GlobalToLocal(start);
		VRefPtr<VSystemDragAndDrop> drag(new VSystemDragAndDrop(0), false);
		return drag->DoDragDrop(fWindow, down, kDragEffectCopy, nullptr);
	}
	static void Move(double inX, double inY) { VWindowMgr::Get().InjectMouseMoved({ kDropWindowLeft + inX, kDropWindowTop + inY }); }
	static void Release(double inX, double inY) { VWindowMgr::Get().InjectMouseUp({ kDropWindowLeft + inX, kDropWindowTop + inY }); }

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	VWindow* fWindow = nullptr;
	std::optional<StModalLoopIdle> fModalIdle;
};

} // namespace

TEST_F(FormDropLocatorTest, TheDisplayRegistersOneLocatorAndClosingRevokesIt)
{
	EXPECT_EQ(IDropableLocator::GetLocatorOfWindow(fWindow), nullptr);
	fEntry.StartEntry();
	ASSERT_NE(fEntry.GetDropLocator(), nullptr);
	EXPECT_EQ(IDropableLocator::GetLocatorOfWindow(fWindow), fEntry.GetDropLocator());
	// A form run in the same window meanwhile takes the window's drops until it closes; the
	// suspended one registers again when it resumes.
	{
		VFormContext nested{ nullptr, nullptr, nullptr, false };
		ASSERT_TRUE(nested.LoadForm(*fInfo, VString(), true, false, 0));
		saisierec entry{ &nested };
		entry.SetWindow(fWindow);
		entry.StartEntry();
		EXPECT_EQ(IDropableLocator::GetLocatorOfWindow(fWindow), entry.GetDropLocator());
		entry.CloseForm();
		EXPECT_EQ(IDropableLocator::GetLocatorOfWindow(fWindow), nullptr);
	}
	fEntry.RegisterDropLocator();
	EXPECT_EQ(IDropableLocator::GetLocatorOfWindow(fWindow), fEntry.GetDropLocator());
	fEntry.CloseForm();
	EXPECT_EQ(IDropableLocator::GetLocatorOfWindow(fWindow), nullptr);
}

TEST_F(FormDropLocatorTest, TheTopmostEnterableObjectUnderThePointIsTheTarget)
{
	fEntry.StartEntry();
	struct Case {
		double fX, fY;
		const char* fTarget; // null: none
	} const cases[] = {
		{ 20, 15, "under" }, { 80, 15, "top" }, // drawn last wins where they overlap
		{ 20, 45, "auto" }, { 20, 75, "none" }, // targets; whether they take the drag is theirs
		{ 20, 105, nullptr }, { 20, 135, nullptr }, // not enterable, hidden
		{ 250, 190, nullptr }, { -5, 15, nullptr }, // nothing there, outside the content
	};
	for (const Case& c : cases) {
		IDropable* target = TargetAt(c.fX, c.fY);
		EXPECT_EQ(target, c.fTarget ? static_cast<IDropable*>(Object(c.fTarget)) : nullptr) << c.fX << "," << c.fY;
	}
	// A locator answers nothing once its context has another window.
	VWindow* other = VWindowMgr::Get().NewWindow(VRect::FromSize(0, 0, 50, 50), VRect::FromSize(0, 0, 50, 50), 0);
	fEntry.SetWindow(other);
	EXPECT_EQ(fEntry.GetDropLocator()->GetDropableAt({ kDropWindowLeft + 20, kDropWindowTop + 15 }), nullptr);
	fEntry.SetWindow(fWindow);
	fEntry.GetDropLocator()->DetachEntry();
	EXPECT_EQ(TargetAt(20, 15), nullptr);
}

TEST_F(FormDropLocatorTest, ASystemDragRaisesDragOverAndDropOnCustomTargetsOnly)
{
	fEntry.StartEntry();
	// Over "none" and "auto" (taken as nothing), then onto "top".
	EXPECT_EQ(Drag(250, 190, { [] { Move(20, 75); }, [] { Move(20, 45); }, [] { Move(80, 15); }, [] { Release(80, 15); } }), kDragEffectCopy);
	const std::vector<std::string> expected = { "top 21", "top 21", "top 16" };
	EXPECT_EQ(Log(), expected);
	// A disabled target takes nothing.
	Object("under")->SetEnabled(false);
	EXPECT_EQ(Drag(250, 190, { [] { Move(20, 15); }, [] { Release(20, 15); } }), kDragEffectNone);
	EXPECT_EQ(Log(), expected);
}

TEST_F(FormDropLocatorTest, ADragOverAnObjectThatGoesAwayGoesOnOverNothing)
{
	fEntry.StartEntry();
	// The form is built again while the drag is over "top": its objects go, new ones come.
	EXPECT_EQ(Drag(250, 190, { [] { Move(80, 15); }, [this] { ASSERT_TRUE(fContext.ReloadForm()); }, [] { Move(250, 190); }, [] { Release(250, 190); } }), kDragEffectNone);
	const std::vector<std::string> expected = { "top 21" };
	EXPECT_EQ(Log(), expected);
}
