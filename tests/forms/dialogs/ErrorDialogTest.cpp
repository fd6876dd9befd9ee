// The runtime error dialog's parts that stand without a window: the description of the newest
// error at its place (the identifier that Alt and Continue set aside), the answer buttons, and
// an error set aside that shows no dialog again.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/dialogs/ErrorDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VErrorBase.h"
#include "platform/panes/VPaneEvent.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Drives the error dialog's delegate by hand, so no window has to be shown. TwoErrors supplies an
// error stack, DescribeAt turns it with a method and a line into the JSON description, and Text
// reads strings back out of that description. The second test hands one description to two
// delegates, first by mouse events and then by raw event numbers, and ends by asking
// RunErrorDialog about it. That last call depends on the Alt click on Continue having set the
// identifier aside earlier.
VRefPtr<VErrorContext> TwoErrors()
{
	VRefPtr<VErrorContext> errors(new VErrorContext, false);
	// The order counts: kErrorOperandKinds is pushed last, so it ends up at the back of the stack
	// and is the newest error the tests expect.
	for (int16_t code : { kErrorUnknownCommand, kErrorOperandKinds }) {
		VRefPtr<VErrorBase> error(new VErrorBase(MakeLanguageError(code)), false);
		(void)errors->PushError(error.Get());
	}
	return errors;
}

// The description of the errors in the method at the line.
VRefPtr<VJSONObject> DescribeAt(const VErrorContext& inErrors, const VString& inMethod, int32_t inLine)
{
	// The place holds only the address of the method name. The temporary string a test passes
	// lives until its full expression ends, which covers the call to BuildErrorDescription.
	TaskErrorPlace place;
	place.fMethod = &inMethod;
	place.fLine = inLine;
	return VRefPtr<VJSONObject>(BuildErrorDescription(inErrors, place), false);
}

VString Text(const VJSONObject& inObject, const char* inName)
{
	// The result of the read is dropped, so a test notices a missing property only through the
	// text it compares.
	VString text;
	(void)inObject.GetPropertyAsString(VString(inName), text);
	return text;
}

} // namespace

TEST(ErrorDialog, TheDescriptionNamesTheNewestErrorAndItsPlace)
{
	VRefPtr<VErrorContext> errors = TwoErrors();
	VRefPtr<VJSONObject> description = DescribeAt(*errors, VString("Divide_text"), 3);
	VString newest;
	errors->GetErrorStack().back()->GetErrorDescription(newest);
	EXPECT_EQ(Text(*description, "errMess"), newest);
	EXPECT_EQ(Text(*description, "location").ToUTF8(), "Divide_text");
	EXPECT_EQ(Text(*description, "errorIdentifier").ToUTF8(), "Divide_text;3;" + newest.ToUTF8());
	// Starts at the opposite of the first expected value, so the canTrace check passes only if the
	// read really writes false.
	bool flag = true;
	EXPECT_TRUE(description->GetPropertyAsBool(VString("canTrace"), flag) && !flag) << "no debugger";
	EXPECT_TRUE(description->GetPropertyAsBool(VString("canEdit"), flag) && !flag);
	EXPECT_TRUE(description->GetPropertyAsBool(VString("canAbort"), flag) && flag);
	// Without a place nothing can be aborted.
	VRefPtr<VJSONObject> nowhere(BuildErrorDescription(*errors, TaskErrorPlace()), false);
	EXPECT_TRUE(nowhere->GetPropertyAsBool(VString("canAbort"), flag) && !flag);
}

TEST(ErrorDialog, AltAndContinueSetTheErrorAside)
{
	VRefPtr<VErrorContext> errors = TwoErrors();
	VRefPtr<VJSONObject> description = DescribeAt(*errors, VString("Set_aside"), 7);
	const VString identifier = Text(*description, "errorIdentifier");
	RegisterJSONFormObjectReaders();
	VI_Manager::Create();
	VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "ErrorRuntime", nullptr, ParseObject(R"({"pages": [{"objects": {
		"bTrace": {"type": "button", "text": "Trace", "left": 10, "top": 10, "width": 60, "height": 20},
		"bAbort": {"type": "button", "text": "Abort", "left": 80, "top": 10, "width": 60, "height": 20},
		"bContinue": {"type": "button", "text": "Continue", "left": 150, "top": 10, "width": 60, "height": 20}}}]})").Get()), false);
	VRefPtr<VFormInfo> info(form->MakeFormInfo(0), false);
	VFormContext context(nullptr, nullptr, nullptr, false);
	ASSERT_TRUE(info && context.LoadForm(*info, VString(), true, false, 0));
	context.SetCurrentPage(1);
	VErrorDialogDelegate delegate(description.Get(), *errors);
	VQzDialog dialog(&delegate);
	struct Case {
		const char* fButton;
		uint32_t fModifiers;
		ErrorActionCode fAnswer;
		bool fIgnored;
	};
	// The Alt click on Continue comes last because the identifier stays set aside from then on.
	// The cases before it expect it not to be ignored, and the RunErrorDialog call at the end
	// relies on it.
	const Case cases[] = {
		{ "bAbort", kAltKey, EAC_Abort, false },
		{ "bTrace", 0, EAC_Trace, false },
		{ "bContinue", 0, EAC_Continue, false },
		{ "bContinue", kAltKey, EAC_Continue, true },
	};
	for (const Case& c : cases) {
		VPaneEvent click;
		click.fModifiers = c.fModifiers;
		delegate.OnObjectMouseEvent(&dialog, context.FindReferencedFormObject(VString(c.fButton)), click);
		EXPECT_EQ(delegate.GetAnswer(), c.fAnswer) << c.fButton;
		// Even Continue and Trace close the dialog as cancelled, so only GetAnswer tells the
		// answers apart.
		EXPECT_TRUE(dialog.IsCancelled()) << "an answer closes the dialog";
		EXPECT_EQ(IsIgnoredError(identifier), c.fIgnored) << c.fButton << " " << c.fModifiers;
		// One dialog serves all the cases; without this reset the close request of one case would
		// satisfy the next case's check.
		dialog.ResetCloseRequest();
	}
	// The mouse moving over a button (the next dialog opened under it) answers nothing; its
	// click does.
	VErrorDialogDelegate next(description.Get(), *errors);
	// A new delegate and dialog, so the answer starts again from EAC_None.
	VQzDialog nextDialog(&next);
	VFormObject* abort = context.FindReferencedFormObject(VString("bAbort"));
	// Event 37 leaves no answer and event 4 answers Abort, yet both calls return true: the result
	// does not say whether a button was answered.
	EXPECT_TRUE(SendEventToDialogDelegate(next, &nextDialog, 37, abort, nullptr));
	EXPECT_EQ(next.GetAnswer(), EAC_None);
	EXPECT_FALSE(nextDialog.IsCancelled());
	EXPECT_TRUE(SendEventToDialogDelegate(next, &nextDialog, 4, abort, nullptr));
	EXPECT_EQ(next.GetAnswer(), EAC_Abort);
	EXPECT_TRUE(nextDialog.IsCancelled());
	// Set aside: the same error at the same place continues without a dialog.
	EXPECT_EQ(RunErrorDialog(description.Get(), *errors), EAC_Continue);
	VI_Manager::Destroy();
}
