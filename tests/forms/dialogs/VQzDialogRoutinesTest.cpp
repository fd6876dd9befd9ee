// The dialog's routines over its data-entry context: the focus moved by name (cut to 31
// bytes), the focused object's validation, the form following its window; none once the
// dialog is finished.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource_value.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VSystem.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

// "ok" moves with the window; the second input's name is 31 characters long.
const char* const kDialogForm = R"({"pages": [{"objects": {
	"ok": {"type": "button", "text": "OK", "left": 200, "top": 10, "width": 60, "height": 20, "sizingX": "move"},
	"first": {"type": "input", "left": 10, "top": 40, "width": 80, "height": 20},
	"a_name_of_thirty_one_characters": {"type": "input", "left": 10, "top": 70, "width": 80, "height": 20},
	"n": {"type": "input", "dataSourceTypeHint": "number", "max": 10, "left": 10, "top": 100, "width": 80, "height": 20}}}]})";

// Overrides nothing: the tests only need an object whose address can be given to both the entry
// and the dialog.
class DialogRoutinesDelegate : public IQzDialogDelegate {};

// Joins a loaded form, a window and a running entry, but leaves the dialog unopened: each test
// calls Open itself, so it can check the routines on either side of that call.
class VQzDialogRoutinesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Dialog", nullptr, ParseObject(kDialogForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		// The frame and the context's window size agree at 300 x 200, so a later widening to 340
		// counts as exactly 40.
		fWindow = VWindowMgr::Get().NewWindow(VRect::FromSize(0, 0, 300, 200), VRect::FromSize(0, 0, 300, 200), 0);
		fContext.SetWindowSize(300, 200);
		fEntry.SetWindow(fWindow);
		fEntry.SetDialogDelegate(&fDelegate, &fDialog);
		fEntry.StartEntry();
	}
	void TearDown() override
	{
		// The members outlive TearDown, and fDelegate and fDialog, declared after fEntry, are
		// destroyed before it. The entry therefore lets go of them and of the window here, while
		// all still exist.
		fEntry.SetDialogDelegate(nullptr, nullptr);
		fEntry.SetWindow(nullptr);
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VFormObject* Object(const char* inName) { return fContext.FindReferencedFormObject(VString(inName)); }

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	// Declared before fEntry, which is built with its address.
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	DialogRoutinesDelegate fDelegate;
	VQzDialog fDialog{ &fDelegate };
	VWindow* fWindow = nullptr;
};

} // namespace

TEST_F(VQzDialogRoutinesTest, AFinishedDialogIgnoresItsRoutines)
{
	VFormObject* const start = fEntry.GetCurrentObject();
	// If entry already started on the target, an unchanged focus would prove nothing.
	ASSERT_NE(start, Object("a_name_of_thirty_one_characters"));
	EXPECT_TRUE(fDialog.IsFinished()) << "not opened yet";
	GotoDialogObject(fDialog, "a_name_of_thirty_one_characters");
	EXPECT_EQ(fEntry.GetCurrentObject(), start);
	const MacRect ok = Object("ok")->GetRect();
	// Widened by 40 while the dialog is unopened: "ok" must stay put now, and move by those 40 at
	// the first call after Open, with no further resize.
	fWindow->SetFrame(VRect::FromSize(0, 0, 340, 200));
	AdaptDialogToWindowSize(fDialog);
	EXPECT_EQ(Object("ok")->GetRect().fLeft, ok.fLeft);
	VString name("left over");
	// A finished dialog answers true without writing to the name; an open one overwrites it.
	EXPECT_TRUE(ValidateDialogFocusedObject(fDialog, name));
	EXPECT_EQ(name.ToUTF8(), "left over") << "untouched";

	fDialog.Open(&fEntry);
	EXPECT_FALSE(fDialog.IsFinished());
	AdaptDialogToWindowSize(fDialog);
	EXPECT_EQ(Object("ok")->GetRect().fLeft, ok.fLeft + 40);
	fDialog.Finish();
	GotoDialogObject(fDialog, "a_name_of_thirty_one_characters");
	EXPECT_EQ(fEntry.GetCurrentObject(), start);
}

// The timer's start tick is answered: the one given, now for 0, none once stopped.
TEST_F(VQzDialogRoutinesTest, TheTimerAnswersItsStartTick)
{
	EXPECT_EQ(SetDialogTimer(fDialog, 30, 500), 500u) << "kept until the form runs";
	EXPECT_EQ(fContext.GetTimerPeriod(), 0);
	fDialog.Open(&fEntry);
	// Once the dialog is open the period reaches the context at once, where before Open it stayed
	// 0.
	EXPECT_EQ(SetDialogTimer(fDialog, 12, 700), 700u);
	EXPECT_EQ(fContext.GetTimerPeriod(), 12);
	// A period of 0 stops the timer, and the answer is 0 even though 900 was passed.
	EXPECT_EQ(SetDialogTimer(fDialog, 0, 900), 0u);
	EXPECT_EQ(fContext.GetTimerPeriod(), 0);
	// The clock may advance during the call, so the start tick is bracketed between two readings
	// instead of compared with one.
	const uLONG before = VSystem::GetCurrentTicks();
	const uLONG start = SetDialogTimer(fDialog, 5, 0);
	EXPECT_GE(start, before);
	EXPECT_LE(start, VSystem::GetCurrentTicks());
	EXPECT_EQ(fContext.GetTimerPeriod(), 5);
	fDialog.Finish();
}

TEST_F(VQzDialogRoutinesTest, TheFocusGoesToTheObjectNamedInThirtyOneBytes)
{
	fDialog.Open(&fEntry);
	// A longer name is cut: its first 31 bytes name the object.
	GotoDialogObject(fDialog, "a_name_of_thirty_one_characters_and_more");
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("a_name_of_thirty_one_characters"));
	EXPECT_FALSE(fEntry.HasPendingFocusRequest()) << "run at once by the after-action work";
	// An unknown name and a null one both leave the focus on the object reached above.
	GotoDialogObject(fDialog, "nothing");
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("a_name_of_thirty_one_characters"));
	GotoDialogObject(fDialog, nullptr);
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("a_name_of_thirty_one_characters"));
}

TEST_F(VQzDialogRoutinesTest, TheFocusedObjectValidatesItsEntry)
{
	fDialog.Open(&fEntry);
	// n over a real value of its own, at most 10.
	StLanguageValue cell;
	cell->fKind = lkReal;
	VRefPtr<VDataSource> source(new VDataSource_value(cell.Get(), false, VDataSource::kConvert), false);
	ASSERT_EQ(source->SetReal(0), 0);
	// A second reference, for the text object; the first stays with source, which reads the value
	// back below.
	source->Retain();
	VFormObject_TextEdit number(&fContext, Object("n")->GetDescription(), 0, source.Get());
	ASSERT_TRUE(fEntry.GotoObject(&number));
	// Typing gives 50, above the maximum of 10, so the validation below fails and the focus stays
	// on the field.
	for (char c : std::string("50"))
		fEntry.KeyDown(uint32_t(c), 0);
	// Both names start non-empty, so an empty result can only come from the clearing.
	fDialog.SetActivatedName(VString("ok"));
	VString name("before");
	EXPECT_FALSE(ValidateDialogFocusedObject(fDialog, name));
	EXPECT_TRUE(name.IsEmpty()) << "the activated name is cleared first";
	EXPECT_EQ(fEntry.GetCurrentObject(), &number);
	// Key 8 is backspace: "50" becomes "5", which is within the maximum and reaches the data
	// source.
	fEntry.KeyDown(8, 0);
	EXPECT_TRUE(ValidateDialogFocusedObject(fDialog, name));
	double value = 0;
	ASSERT_EQ(source->GetReal(value), 0);
	EXPECT_EQ(value, 5);
	// The number object is local to this test and dies before the fixture's entry, so the entry
	// must drop it first. This also leaves nothing focused for the last check.
	fEntry.ForgetContextObjects(&fContext);
	EXPECT_TRUE(ValidateDialogFocusedObject(fDialog, name)) << "no focused object";
}

// Needs no fixture: the name is cut as it is set, here from 40 characters to 31, with no delegate
// and no call to Open.
TEST(VQzDialog, TheActivatedNameKeepsThirtyOneCharacters)
{
	VQzDialog dialog(nullptr);
	dialog.SetActivatedName(VString("a_name_of_thirty_one_characters_and_more"));
	EXPECT_EQ(dialog.GetActivatedName().ToUTF8(), "a_name_of_thirty_one_characters");
}
