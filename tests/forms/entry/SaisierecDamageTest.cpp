// What a change of a form in a window draws again: the objects that changed mark their own
// rectangles, the whole form only when anything may have changed; what the damage draws is
// what drawing the whole form would.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/objects/VFormWindowHost.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/paint/VImage.h"
#include "platform/paint/VRegion.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Two inputs, a check box, a button and a label far apart on page 1.
const char* const kDamageForm = R"({"pages": [{"objects": {}}, {"objects": {
	"a": {"type": "input", "left": 10, "top": 10, "width": 100, "height": 20},
	"b": {"type": "input", "left": 10, "top": 60, "width": 100, "height": 20},
	"cb": {"type": "checkbox", "text": "Check", "left": 200, "top": 10, "width": 100, "height": 20},
	"ok": {"type": "button", "text": "OK", "left": 200, "top": 120, "width": 80, "height": 24},
	"label": {"type": "text", "text": "Far away", "left": 10, "top": 160, "width": 100, "height": 16}}}]})";

// The window's content is at (100, 100).
constexpr double kOrigin = 100;

class SaisierecDamageTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kDamageForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		fEntry.StartEntry();
		VWindow* window = VWindowMgr::Get().NewWindow({ 100, 80, 500, 400 }, { kOrigin, kOrigin, 500, 400 }, 0);
		ASSERT_TRUE(window);
		VWindowMgr::Get().ShowWindow(window, true);
		fHost = std::make_unique<VFormWindowHost>(fEntry, window);
		// Events leave the drawing to Redraw, as a run's turns do: what waits is seen first.
		fHost->SetDeferredDrawing(true);
		VWindowMgr::Get().SetEventSink(fHost.get());
		// The first frame draws the whole form.
		fHost->Redraw(true);
		ASSERT_FALSE(fEntry.NeedsRedraw());
		ASSERT_TRUE(Window().GetInvalidRegion().IsEmpty());
	}
	void TearDown() override
	{
		VWindowMgr::Get().SetEventSink(nullptr);
		fHost.reset();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VWindow& Window() const { return *fHost->GetWindow(); }
	VFormObject* Object(const char* inName) { return fContext.FindReferencedFormObject(VString(inName)); }
	// Whether the next drawing covers the object's rectangle (window coordinates).
	bool Damaged(const char* inName)
	{
		if (fEntry.NeedsRedraw())
			return true;
		const MacRect rect = fContext.ConvertRectToWindow(Object(inName)->GetRect());
		return Window().GetInvalidRegion().Intersects({ double(rect.fLeft) + 1, double(rect.fTop) + 1, double(rect.fRight) - 1, double(rect.fBottom) - 1 });
	}
	void Click(double inX, double inY)
	{
		VWindowMgr::Get().InjectMouseDown({ kOrigin + inX, kOrigin + inY });
		VWindowMgr::Get().InjectMouseUp({ kOrigin + inX, kOrigin + inY });
	}
	// The back buffer as it is, then as a drawing of the whole form leaves it.
	void ExpectSameAsWholeDrawing(const std::string& inCase)
	{
		fHost->Redraw();
		const VImage& buffer = Window().GetBackBuffer();
		std::vector<VColor> damaged;
		for (sLONG y = 0; y < buffer.GetHeight(); ++y)
			for (sLONG x = 0; x < buffer.GetWidth(); ++x)
				damaged.push_back(buffer.GetPixel(x, y));
		fEntry.Invalidate();
		fHost->Redraw();
		size_t differing = 0, i = 0;
		for (sLONG y = 0; y < buffer.GetHeight(); ++y)
			for (sLONG x = 0; x < buffer.GetWidth(); ++x)
				differing += !(damaged[i++] == buffer.GetPixel(x, y));
		EXPECT_EQ(differing, 0u) << inCase;
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	std::unique_ptr<VFormWindowHost> fHost;
};

} // namespace

TEST_F(SaisierecDamageTest, AChangeDrawsOnlyTheObjectsItTouched)
{
	struct Case {
		const char* fName;
		std::function<void()> fChange;
		std::vector<const char*> fDamaged;
		std::vector<const char*> fUntouched;
	};
	const std::vector<Case> cases = {
		{ "a click gives the focus", [this] { Click(20, 15); }, { "a" }, { "b", "cb", "ok", "label" } },
		{ "typing", [this] { fEntry.KeyDown('x', 0); }, { "a" }, { "b", "cb", "ok", "label" } },
		{ "tab moves the focus", [this] { fEntry.KeyDown('\t', 0); }, { "a", "b" }, { "cb", "ok", "label" } },
		{ "a check box clicked", [this] { Click(210, 20); }, { "cb", "b" }, { "a", "ok", "label" } },
		{ "a button disabled", [this] { Object("ok")->SetEnabled(false); }, { "ok" }, { "a", "b", "cb", "label" } },
		{ "a title set", [this] { Object("ok")->SetTitle(VString("Done")); }, { "ok" }, { "a", "b", "cb", "label" } },
		{ "an object hidden", [this] { Object("label")->SetHidden(true); }, { "label" }, { "a", "b", "cb", "ok" } },
	};
	// Each case follows the one before it, drawn.
	for (const Case& test : cases) {
		test.fChange();
		EXPECT_FALSE(fEntry.NeedsRedraw()) << test.fName;
		for (const char* name : test.fDamaged)
			EXPECT_TRUE(Damaged(name)) << test.fName << ": " << name;
		for (const char* name : test.fUntouched)
			EXPECT_FALSE(Damaged(name)) << test.fName << ": " << name;
		ExpectSameAsWholeDrawing(test.fName);
	}
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("cb"));
	EXPECT_EQ(dynamic_cast<VFormObject_Control*>(Object("cb"))->GetLongValue(), 1);
}

TEST_F(SaisierecDamageTest, MovingAnObjectDrawsWhereItWasAndWhereItGoes)
{
	VFormObject* ok = Object("ok");
	const MacRect was = ok->GetRect();
	ok->SetQDRect({ int16_t(was.fTop + 40), int16_t(was.fLeft), int16_t(was.fBottom + 40), int16_t(was.fRight) });
	EXPECT_FALSE(fEntry.NeedsRedraw());
	const MacRect old = fContext.ConvertRectToWindow(was);
	EXPECT_TRUE(Window().GetInvalidRegion().Contains({ double(old.fLeft) + 2, double(old.fTop) + 2 }));
	EXPECT_TRUE(Damaged("ok"));
	EXPECT_FALSE(Damaged("a"));
	ExpectSameAsWholeDrawing("moved");
}

TEST_F(SaisierecDamageTest, WhatMayHaveChangedAnyValueDrawsTheWholeForm)
{
	// Another process asked every form to refresh: the objects' values may all differ.
	saisierec::RaiseRefreshCounter();
	fEntry.ActivateForm();
	EXPECT_TRUE(fEntry.NeedsRedraw());
	ExpectSameAsWholeDrawing("refresh");
	// Nothing asked: the objects read their values again, nothing is drawn.
	fEntry.ActivateForm();
	EXPECT_FALSE(fEntry.NeedsRedraw());
	EXPECT_TRUE(Window().GetInvalidRegion().IsEmpty());
	// A page change, and a resize, draw everything.
	fEntry.GotoPage(1);
	EXPECT_TRUE(fEntry.NeedsRedraw());
	fHost->Redraw();
	EXPECT_TRUE(fEntry.ResizeWindowContent(420, 320));
	EXPECT_TRUE(fEntry.NeedsRedraw());
}
