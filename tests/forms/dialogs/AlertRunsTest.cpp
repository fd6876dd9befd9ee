// The alerts, confirmations and requests run for real through their shipped forms on a headless
// desk: a responder on the main loop reads what the dialog shows, edits as a user would and
// answers with a key, and each entry point gives back what the answer says.

#include "support/DialogProcessFixture.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/ErrorDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "platform/base/VTask.h"
#include "platform/panes/KeyNames.h"
#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocParagraph.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// What the front dialog showed when it was answered.
struct AlertAnswer {
	const char* fKey = "Return";
	std::vector<const char*> fRead; // text variables noted
	std::vector<std::pair<const char*, const char*>> fEdits; // text variables set before the key
};

class AlertResponder {
public:
	explicit AlertResponder(AlertAnswer inAnswer)
		: fAnswer(std::move(inAnswer))
	{}
	// One look at the front window: a dialog in its event loop is read, edited and answered once.
	void Step()
	{
		if (fAnswered)
			return;
		VQzDialog* dialog = GetDialogOfWindow(VWindowMgr::Get().GetFrontWindow());
		if (!dialog)
			return;
		if (dialog->IsInEventLoop()) {
			for (const char* name : fAnswer.fRead) {
				fShown[name] = dialog->GetTextVariable(name).ToUTF8();
				fHasObject[name] = dialog->FindFormObject(name) != nullptr;
			}
			VString title;
			dialog->GetTitle(title);
			fTitle = title.ToUTF8();
			fParent = dialog->GetParentWindow();
			for (const auto& [name, text] : fAnswer.fEdits)
				dialog->SetTextVariable(name, VString(text));
			uint32_t key = 0, modifiers = 0;
			if (FindKeyOfName(fAnswer.fKey, key, modifiers)) {
				VWindowMgr::Get().InjectKey(key, modifiers, true);
				VWindowMgr::Get().InjectKey(key, modifiers, false);
			}
			fAnswered = true;
		}
		dialog->Release();
	}

	AlertAnswer fAnswer;
	bool fAnswered = false;
	std::map<std::string, std::string> fShown;
	std::map<std::string, bool> fHasObject; // the form has an object of the name
	std::string fTitle;
	VWindow* fParent = nullptr;
};

class AlertRuns : public DialogProcessFixture {
protected:
	// The body runs in a process with the dialog database's contexts while the responder
	// answers from the main loop.
	void RunAnswered(AlertResponder& ioResponder, const std::function<void()>& inBody)
	{
		RunInDialogTask([&](VQzTask*) { inBody(); }, [&] { ioResponder.Step(); });
		EXPECT_TRUE(ioResponder.fAnswered) << "no dialog came up";
	}

	static std::string ListItem(sLONG inList, sLONG inIndex)
	{
		VString text;
		EXPECT_TRUE(GetListStringOrId(inList, inIndex, text)) << inList << "," << inIndex;
		return text.ToUTF8();
	}
};

} // namespace

TEST_F(AlertRuns, ConfirmationsAnswerWhatTheKeySays)
{
	// "Caf" and e acute in the Mac character set.
	static const uBYTE kPascal[] = { 4, 'C', 'a', 'f', 0x8E };
	struct Case {
		const char* fName;
		std::function<bool()> fAsk;
		const char* fKey;
		bool fAccepted;
		std::string fMessage;
	} cases[] = {
		{ "text, Return", [] { return ShowConfirmDialog(nullptr, VString("Sure?")); }, "Return", true, "Sure?" },
		{ "text, Escape", [] { return ShowConfirmDialog(nullptr, VString("Sure?")); }, "Escape", false, "Sure?" },
		{ "list item", [] { return ShowConfirmFromList(nullptr, 29, 7); }, "Return", true, ListItem(29, 7) },
		{ "Pascal text", [] { return ShowConfirmPascal(nullptr, kPascal); }, "Escape", false, "Caf\xC3\xA9" },
		{ "are you sure, no key", [] { return ShowAreYouSureDialog(VString(), nullptr); }, "Escape", false, "Are you sure?" },
		{ "are you sure, a key", [] { return ShowAreYouSureDialog(VString("ContinueButtonTitle"), nullptr); }, "Return", true, [] {
			 VString text;
			 EXPECT_TRUE(LocalizeXliffKey(VString("ContinueButtonTitle"), text));
			 return text.ToUTF8();
		 }() },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fName);
		AlertResponder responder({ test.fKey, { "mess0" }, {} });
		bool accepted = !test.fAccepted;
		RunAnswered(responder, [&] { accepted = test.fAsk(); });
		EXPECT_EQ(accepted, test.fAccepted);
		EXPECT_EQ(responder.fShown["mess0"], test.fMessage);
		EXPECT_TRUE(responder.fHasObject["mess0"]);
	}
}

// The edited text comes back only from an accepted request; cancelled, the caller's stays.
TEST_F(AlertRuns, ARequestWithACommentGivesBackOnlyAnAcceptedText)
{
	for (const char* key : { "Return", "Escape" }) {
		SCOPED_TRACE(key);
		const bool accept = std::string(key) == "Return";
		AlertResponder responder({ key, { "os_title", "os_request", "os_comment" }, { { "os_request", "Bob" } } });
		VString text("Ada");
		bool accepted = !accept;
		RunAnswered(responder, [&] { accepted = RequestTextWithComment(VString("Name?"), VString("Letters only"), text, nullptr); });
		EXPECT_EQ(accepted, accept);
		EXPECT_EQ(text.ToUTF8(), accept ? "Bob" : "Ada");
		EXPECT_EQ(responder.fShown["os_title"], "Name?");
		EXPECT_EQ(responder.fShown["os_request"], "Ada");
		EXPECT_EQ(responder.fShown["os_comment"], "Letters only");
		for (const char* name : { "os_title", "os_request", "os_comment" })
			EXPECT_TRUE(responder.fHasObject[name]) << name;
	}
}

TEST_F(AlertRuns, AlertsShowTheirTextsAndTitles)
{
	static const uBYTE kPascal[] = { 3, 'N', 0x9A, 'w' }; // o diaeresis in the Mac character set
	VString continueText;
	ASSERT_TRUE(LocalizeXliffKey(VString("ContinueButtonTitle"), continueText));
	const VString title("Saved");
	struct Case {
		const char* fName;
		std::function<void()> fShow;
		std::string fMessage;
		std::string fTitle; // empty: not compared
	} cases[] = {
		{ "quick, titled", [&] { ShowQuickAlert(VString("Done."), false, &title); }, "Done.", "Saved" },
		{ "quick, localized", [] { ShowQuickAlert(VString("ContinueButtonTitle"), true, nullptr); }, continueText.ToUTF8(), "Message" },
		{ "Pascal", [] { ShowAlertPascal(kPascal, nullptr); }, "N\xC3\xB6w", "" },
		{ "list pair", [] { ShowListPairAlert(); }, ListItem(56, 5) + ListItem(56, 7), "" },
		{ "list pair with status", [] { ShowListPairAlertWithStatus(); }, ListItem(56, 5) + ListItem(56, 6), "" },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fName);
		AlertResponder responder({ "Return", { "mess0" }, {} });
		RunAnswered(responder, test.fShow);
		EXPECT_EQ(responder.fShown["mess0"], test.fMessage);
		EXPECT_TRUE(responder.fHasObject["mess0"]);
		if (!test.fTitle.empty()) {
			EXPECT_EQ(responder.fTitle, test.fTitle);
		}
	}
}

// With the internal alert dialogs installed, the runtime's alerts show in "attention" and its
// questions in "daccord", titled by the question; the key answers. Nothing is printed.
TEST_F(AlertRuns, TheRuntimesAlertsAndQuestionsShowAsDialogs)
{
	VInternalAlertDialogs dialogs;
	StServiceInstaller<IAlertDialogs> installed(AlertDialogsSlot(), &dialogs);
	AlertSink previous = SetAlertSink(AlertSink());
	struct Case {
		const char* fName;
		std::function<bool()> fAsk; // an alert answers true
		const char* fKey;
		bool fAnswer;
		std::string fMessage, fTitle;
	} cases[] = {
		{ "plain alert", [] { ShowPlainAlert(VString("Disk full")); return true; }, "Return", true, "Disk full", "Attention" },
		{ "list alert", [] { ShowAlertFromList(nullptr, 169, 1); return true; }, "Escape", true, ListItem(169, 1), "Attention" },
		{ "question, yes", [] { return AskYesNo(VString("Delete"), VString("Sure?")); }, "Return", true, "Sure?", "Delete" },
		{ "question, no", [] { return AskYesNo(VString("Delete"), VString("Sure?")); }, "Escape", false, "Sure?", "Delete" },
		{ "question without a title", [] { return AskYesNo(VString(), VString("Sure?")); }, "Return", true, "Sure?", "Confirmation" },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fName);
		AlertResponder responder({ test.fKey, { "mess0" }, {} });
		bool answer = !test.fAnswer;
		testing::internal::CaptureStderr();
		RunAnswered(responder, [&] { answer = test.fAsk(); });
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
		EXPECT_EQ(answer, test.fAnswer);
		EXPECT_EQ(responder.fShown["mess0"], test.fMessage);
		EXPECT_EQ(responder.fTitle, test.fTitle);
	}

	// An alert of a window shows over it while it is open; an address that is no open window
	// is never taken for one.
	const int notAWindow = 0;
	for (bool open : { true, false }) {
		SCOPED_TRACE(open ? "an open window" : "no window at that address");
		AlertResponder responder({ "Return", { "mess0" }, {} });
		VWindow* host = nullptr;
		RunInDialogTask(
			[&](VQzTask* inProcess) {
				host = OpenStackWindow(inProcess->GetLanguageContext(), MacRect{ 40, 40, 240, 440 });
				ShowAlertFromList(open ? static_cast<const void*>(host) : &notAWindow, 169, 1);
			},
			[&] { responder.Step(); });
		ASSERT_TRUE(host);
		EXPECT_TRUE(responder.fAnswered);
		EXPECT_EQ(responder.fShown["mess0"], ListItem(169, 1));
		EXPECT_EQ(responder.fParent, open ? host : nullptr);
	}

	// A dying task shows no dialog: the alert prints and the question is answered no.
	AlertResponder untouched({ "Return", { "mess0" }, {} });
	bool answer = true;
	testing::internal::CaptureStderr();
	RunInDialogTask(
		[&](VQzTask*) {
			VTask::GetCurrent()->Kill();
			ShowPlainAlert(VString("Disk full"));
			answer = AskYesNo(VString("Delete"), VString("Sure?"));
		},
		[&] { untouched.Step(); });
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "alert: Disk full\nalert: Delete Sure? (answered no)\n");
	EXPECT_FALSE(answer);
	EXPECT_FALSE(untouched.fAnswered);
	SetAlertSink(previous);
}

// Joined texts are cut to 255 characters, never inside a surrogate pair.
TEST(ListPairAlert, JoinedTextsKeepWithinAPascalString)
{
	const std::u16string pair = u"\U0001F600"; // two units
	struct Case {
		const char* fName;
		std::u16string fFirst, fSecond;
		size_t fLength;
	} cases[] = {
		{ "short", u"You may not ", u"do this.", 20 },
		{ "exactly 255", std::u16string(200, u'a'), std::u16string(55, u'b'), 255 },
		{ "cut", std::u16string(200, u'a'), std::u16string(100, u'b'), 255 },
		{ "a pair across the cut", std::u16string(254, u'a'), pair + u"b", 254 },
		{ "a pair before the cut", std::u16string(253, u'a'), pair + u"b", 255 },
	};
	for (const Case& test : cases) {
		const VString joined = JoinPascalTexts(VString(std::u16string_view(test.fFirst)), VString(std::u16string_view(test.fSecond)));
		const std::u16string whole = test.fFirst + test.fSecond;
		EXPECT_EQ(std::u16string(joined.View()), whole.substr(0, test.fLength)) << test.fName;
	}
}

// An error that carries its formula shows in "s_mess" with the failing range in red; one
// without shows in "ErrorRuntime".
TEST_F(AlertRuns, AnErrorWithItsFormulaShowsTheFormulaForm)
{
	struct Case {
		const char* fName;
		bool fWithFormula;
	} cases[] = { { "formula", true }, { "no formula", false } };
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fName);
		VRefPtr<VErrorContext> errors(new VErrorContext, false);
		VRefPtr<VErrorQz_formula> error(test.fWithFormula ? new VErrorQz_formula(MakeLanguageError(7), VString("a:=b+*c"), 4, 5) : new VErrorQz_formula(MakeLanguageError(7)), false);
		errors->PushError(error.Get());
		const VString method("Probe");
		TaskErrorPlace place;
		place.fMethod = &method;
		place.fLine = 3;
		VRefPtr<VJSONObject> description(BuildErrorDescription(*errors, place), false);
		VString formula;
		EXPECT_EQ(description->GetPropertyAsString(VString("formula"), formula), test.fWithFormula);
		AlertResponder responder({ "Escape", { "Mess1", "Mes_C_mess1" }, {} });
		RunAnswered(responder, [&] { (void)RunErrorDialog(description.Get(), *errors); });
		EXPECT_TRUE(responder.fHasObject["Mess1"]);
		EXPECT_EQ(responder.fHasObject["Mes_C_mess1"], test.fWithFormula) << "only the formula form shows it";
		if (!test.fWithFormula) {
			EXPECT_EQ(responder.fShown["Mes_C_mess1"], "");
			continue;
		}
		EXPECT_EQ(formula.ToUTF8(), "a:=b+*c");
		VDocParagraph shown;
		ASSERT_TRUE(VDocHTMLParserSerializer::ParseSpanText(VString(responder.fShown["Mes_C_mess1"].c_str()), shown)) << responder.fShown["Mes_C_mess1"];
		EXPECT_EQ(shown.GetText().ToUTF8(), "a:=b+*c");
		for (sLONG at = 0; at < shown.GetLength(); ++at) {
			const VDocCharacterStyle style = shown.GetStyleAt(at);
			const bool red = style.fColor && *style.fColor == VColor::FromRGB(0xFF0000);
			EXPECT_EQ(red, at == 4) << at;
		}
	}
}

TEST(FormulaHighlight, OnlyAKnownRangeIsRed)
{
	struct Case {
		sLONG fBegin, fEnd;
		std::vector<bool> fRed; // per character of "x+y"
	} cases[] = {
		{ 1, 2, { false, true, false } },
		{ 0, 3, { true, true, true } },
		{ 2, 10, { false, false, true } },
		{ -1, -1, { false, false, false } },
		{ 2, 2, { false, false, false } },
		{ 2, 1, { false, false, false } },
	};
	for (const Case& test : cases) {
		VDocParagraph shown;
		ASSERT_TRUE(VDocHTMLParserSerializer::ParseSpanText(HighlightFormulaError(VString("x+y"), test.fBegin, test.fEnd), shown));
		ASSERT_EQ(shown.GetText().ToUTF8(), "x+y");
		for (sLONG at = 0; at < 3; ++at) {
			const VDocCharacterStyle style = shown.GetStyleAt(at);
			EXPECT_EQ(style.fColor && *style.fColor == VColor::FromRGB(0xFF0000), test.fRed[size_t(at)]) << test.fBegin << "-" << test.fEnd << " at " << at;
		}
	}
}
