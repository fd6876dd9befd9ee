// Dialogs run for real on a headless desk: the shipped alert in a window of its own and in a
// window that exists already (which the dialog leaves open), the objects a controller hides
// before the form shows never drawn nor focused, the refusals of a host window, the sizing of
// a shipped form as its file was read, openings that never see what an earlier one changed,
// the text being typed taken by an accept, and the caller's pages and sizing.

#include "support/DialogProcessFixture.h"

#include "app/ProgramEntry.h"
#include "app/win32/ShellTraps.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "forms/context/FormWindowServices.h"
#include "forms/context/VFormContext.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/ShippedDialogForms.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/saisierec.h"
#include "forms/menus/ShortcutKeys.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/FormRecords.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/records/VTipRef.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPaintPNG.h"
#include "platform/paint/VPicture.h"
#include "platform/panes/KeyNames.h"
#include "platform/panes/VPaneBackend.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VWindowStack.h"
#include "widgets/painters/VI_Manager.h"
#include "../../support/QuietPaneBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ulmo;

namespace {

// A rectangle of the image (content coordinates) is of one colour.
bool IsPlain(const VImage& inImage, sLONG inLeft, sLONG inTop, sLONG inRight, sLONG inBottom)
{
	const VColor first = inImage.GetPixel(inLeft, inTop);
	for (sLONG y = inTop; y < inBottom && y < inImage.GetHeight(); ++y)
		for (sLONG x = inLeft; x < inRight && x < inImage.GetWidth(); ++x)
			if (!(inImage.GetPixel(x, y) == first))
				return false;
	return true;
}

// A share folder of the test's own forms for the test's length: $QZ_SHARE_DIR names it.
class ProbeShare {
public:
	explicit ProbeShare(const char* inName)
		: fFolder(std::filesystem::temp_directory_path() / (std::string(inName) + "_" + std::to_string(::getpid())))
	{
		std::filesystem::create_directories(fFolder / "dialogs");
		const char* previous = ::getenv("QZ_SHARE_DIR");
		fHadPrevious = previous != nullptr;
		fPrevious = previous ? previous : "";
		::setenv("QZ_SHARE_DIR", fFolder.c_str(), 1);
	}
	~ProbeShare()
	{
		if (fHadPrevious)
			::setenv("QZ_SHARE_DIR", fPrevious.c_str(), 1);
		else
			::unsetenv("QZ_SHARE_DIR");
		std::error_code ec;
		std::filesystem::remove_all(fFolder, ec);
	}
	ProbeShare(const ProbeShare&) = delete;
	ProbeShare& operator=(const ProbeShare&) = delete;
	void WriteForm(const char* inName, const std::string& inJSON) const { std::ofstream(fFolder / "dialogs" / (std::string(inName) + ".json")) << inJSON; }

private:
	std::filesystem::path fFolder;
	bool fHadPrevious = false;
	std::string fPrevious;
};

// The alert as ShowAlert fills it without its "no more" box; at its first idle pass it notes
// what the first frame showed and where the focus is, then types Return.
class WatchingAlert : public VAlertDelegate {
public:
	WatchingAlert()
		: VAlertDelegate(VString("Disk full"), VString("The document could not be saved."), VString(), false)
	{}
	void OnDialogShown(VQzDialog* inDialog) override
	{
		VAlertDelegate::OnDialogShown(inDialog);
		inDialog->SetIdlePeriod(-1, 0);
		++fShown;
	}
	void OnIdleTick(VQzDialog* inDialog) override
	{
		inDialog->StopIdleTimer();
		if (VWindow* window = inDialog->GetWindow()) {
			fWindow = window;
			const VImage& image = window->GetBackBuffer();
			// The box's place in "attention" (20, 138, 200 by 20) and a row through the
			// button (300, 136, 80 by 24).
			fBoxAreaPlain = IsPlain(image, 20, 138, 220, 158);
			fButtonDrawn = !IsPlain(image, 300, 146, 380, 147);
		}
		saisierec* entry = inDialog->GetEntryContext();
		VFormObject* focused = entry ? entry->GetCurrentObject() : nullptr;
		fFocused = focused ? focused->GetName().ToUTF8() : std::string();
		uint32_t key = 0, modifiers = 0;
		if (FindKeyOfName("Return", key, modifiers)) {
			VWindowMgr::Get().InjectKey(key, modifiers, true);
			VWindowMgr::Get().InjectKey(key, modifiers, false);
		}
	}
	void OnDialogAccepted(VQzDialog*) override { fAccepted = true; }

	int fShown = 0;
	VWindow* fWindow = nullptr;
	bool fBoxAreaPlain = false;
	bool fButtonDrawn = false;
	bool fAccepted = false;
	std::string fFocused = "not asked";
};

// The headless display, counting the frames windows present.
class FrameCountingBackend final : public VQuietPaneBackend {
public:
	explicit FrameCountingBackend(int& ioFrames)
		: fFrames(ioFrames)
	{}
	void WindowPresented(VWindow*) override { ++fFrames; }
	bool WaitForInput(sLONG inMilliseconds) override { return fHeadless.WaitForInput(inMilliseconds); }
	void Wake() override { fHeadless.Wake(); }

private:
	int& fFrames;
	VHeadlessPaneBackend fHeadless;
};

// Return typed at the second idle pass after each time it is asked for (the form settled);
// the first accept is refused. The frames presented are noted as each key is typed and each
// accept asked.
class RefusingOnceAlert : public WatchingAlert {
public:
	explicit RefusingOnceAlert(const int& inFrames)
		: fFrames(inFrames)
	{}
	void OnIdleTick(VQzDialog* inDialog) override
	{
		if (fSettled++ == 0)
			return;
		fSettled = 0;
		fFramesAtKey.push_back(fFrames);
		WatchingAlert::OnIdleTick(inDialog);
	}
	bool CanAccept(VQzDialog* inDialog) override
	{
		fFramesAtAccept.push_back(fFrames);
		if (fFramesAtAccept.size() > 1)
			return true;
		// The refusal says why: the form has something new to show.
		inDialog->SetTextVariable("mess1", VString("Not yet."));
		inDialog->SetIdleTimer(-1);
		return false;
	}

	const int& fFrames;
	int fSettled = 0;
	std::vector<int> fFramesAtKey;
	std::vector<int> fFramesAtAccept;
};

class DialogRuns : public DialogProcessFixture {
protected:
	// A plain window of the context's stack, its front window.
	static VWindow* OpenHostWindow(VDBLanguageContext* inContext, bool inVisible)
	{
		const MacRect rect{ 100, 100, 400, 600 };
		const sLONG reference = FormWindowOpenerSlot().Get().OpenLanguageWindow(inContext, rect, 8, 1, false, inVisible ? 0x2 : 0, VString("Host"), VString());
		return reference != 0 ? GetWindowByReference(reference) : nullptr;
	}
};

} // namespace

TEST_F(DialogRuns, TheAlertRunsInItsOwnWindowItsHiddenBoxNeverShown)
{
	WatchingAlert alert;
	bool shown = false;
	RunInDialogTask([&](VQzTask*) { shown = RunInternalDialog(VString("attention"), alert, nullptr); });
	EXPECT_TRUE(shown);
	EXPECT_TRUE(alert.fAccepted);
	EXPECT_TRUE(alert.fButtonDrawn) << "the first frame shows the form";
	EXPECT_TRUE(alert.fBoxAreaPlain) << "the hidden box is not in the first frame";
	EXPECT_NE(alert.fFocused, "bNoMore") << "the hidden box does not take the keyboard";
	EXPECT_FALSE(VWindowMgr::Get().IsWindow(alert.fWindow)) << "its own window closes with it";
}

TEST_F(DialogRuns, ADialogInAHostWindowRunsThereAndLeavesItOpen)
{
	for (const bool visible : { true, false }) {
		SCOPED_TRACE(visible ? "visible host" : "hidden host");
		WatchingAlert alert;
		VWindow* host = nullptr;
		bool opened = false, hostKept = false, hostShown = false, closesAbove = false;
		RunInDialogTask([&](VQzTask* inProcess) {
			VDBLanguageContext* context = inProcess->GetLanguageContext();
			host = OpenHostWindow(context, visible);
			ASSERT_TRUE(host);
			VQzDialog* dialog = OpenInternalDialogInContext(context, VString("attention"), &alert, true);
			ASSERT_TRUE(dialog);
			opened = dialog->OpenInWindow(host);
			EXPECT_EQ(dialog->GetWindow(), host);
			hostShown = host->IsVisible();
			VQzDialog* found = GetDialogOfWindow(host);
			EXPECT_EQ(found, dialog);
			if (found)
				found->Release();
			dialog->RunModal();
			EXPECT_TRUE(dialog->IsAccepted());
			// A window the dialog's run left above the host goes with the dialog.
			VWindow* above = OpenHostWindow(context, true);
			CloseAndReleaseDialog(&dialog, false);
			closesAbove = above && !VWindowMgr::Get().IsWindow(above);
			hostKept = VWindowMgr::Get().IsWindow(host) && context->GetWindowStack()->GetFrontWindow() == host;
			EXPECT_EQ(GetDialogOfWindow(host), nullptr);
			context->GetWindowStack()->CloseAllWindows();
		});
		EXPECT_TRUE(opened);
		EXPECT_TRUE(hostShown) << "a hidden host comes up with the dialog";
		EXPECT_EQ(alert.fShown, 1);
		EXPECT_EQ(alert.fWindow, host) << "the form ran in the host";
		EXPECT_TRUE(alert.fButtonDrawn);
		EXPECT_TRUE(alert.fAccepted);
		EXPECT_TRUE(closesAbove);
		EXPECT_TRUE(hostKept) << "the host stays open, the front window of its stack";
	}
}

TEST_F(DialogRuns, AHostWindowMustBeTheFrontWindowOfTheDialogsStack)
{
	RunInDialogTask([&](VQzTask* inProcess) {
		VDBLanguageContext* context = inProcess->GetLanguageContext();
		VWindow* behind = OpenHostWindow(context, true);
		VWindow* front = OpenHostWindow(context, true);
		ASSERT_TRUE(behind && front);
		struct Case {
			const char* fName;
			VWindow* fHost;
		} cases[] = { { "no window", nullptr }, { "a window behind the front one", behind } };
		for (const Case& test : cases) {
			WatchingAlert alert;
			VQzDialog* dialog = OpenInternalDialogInContext(context, VString("attention"), &alert, true);
			ASSERT_TRUE(dialog);
			EXPECT_FALSE(dialog->OpenInWindow(test.fHost)) << test.fName;
			EXPECT_EQ(dialog->GetWindow(), nullptr) << test.fName;
			EXPECT_EQ(alert.fShown, 0) << test.fName;
			CloseAndReleaseDialog(&dialog, false);
			EXPECT_TRUE(VWindowMgr::Get().IsWindow(behind)) << test.fName;
		}
		// A dialog shown in a window of its own takes no host besides.
		WatchingAlert alert;
		VQzDialog* dialog = OpenInternalDialogInContext(context, VString("attention"), &alert, true);
		ASSERT_TRUE(dialog);
		ASSERT_TRUE(dialog->OpenDefault(1, 0));
		VWindow* own = dialog->GetWindow();
		EXPECT_FALSE(dialog->OpenInWindow(front));
		EXPECT_EQ(dialog->GetWindow(), own);
		CloseAndReleaseDialog(&dialog, false);
		EXPECT_TRUE(VWindowMgr::Get().IsWindow(front));
		context->GetWindowStack()->CloseAllWindows();
	});
}

// Without the shell's traps, as in a headless language run, a window made for a dialog gets
// no reference: the opening fails and the window closes again, the windows below it kept.
TEST_F(DialogRuns, AWindowADialogCannotTakeClosesAgain)
{
	for (const bool below : { false, true }) {
		SCOPED_TRACE(below ? "a window below" : "an empty stack");
		RunInDialogTask([&](VQzTask* inProcess) {
			VDBLanguageContext* context = inProcess->GetLanguageContext();
			VWindowStack* stack = context->GetWindowStack();
			VWindow* host = below ? OpenHostWindow(context, true) : nullptr;
			ASSERT_EQ(host != nullptr, below);
			const size_t level = stack->GetCount();
			const size_t windows = VWindowMgr::Get().GetWindows().size();
			WatchingAlert alert;
			VQzDialog* dialog = OpenInternalDialogInContext(context, VString("attention"), &alert, true);
			ASSERT_TRUE(dialog);
			RemoveShellTraps();
			const bool opened = dialog->OpenDefault(1, 4);
			InstallShellTraps();
			EXPECT_FALSE(opened);
			EXPECT_EQ(alert.fShown, 0);
			EXPECT_EQ(stack->GetCount(), level) << "the stack keeps no window of the dialog";
			EXPECT_EQ(VWindowMgr::Get().GetWindows().size(), windows) << "the window made is closed";
			CloseAndReleaseDialog(&dialog, false);
			EXPECT_EQ(stack->GetFrontWindow(), host) << "the window below stays the front one";
		});
	}
}

// Showing, hiding and bringing to the front act on the dialog's window once it has one; a
// collapsed window comes back expanded, in front of the window opened after it.
TEST_F(DialogRuns, ADialogsWindowShowsHidesAndComesToTheFront)
{
	RunInDialogTask([&](VQzTask* inProcess) {
		VDBLanguageContext* context = inProcess->GetLanguageContext();
		VQzDialog* dialog = OpenInternalDialogInContext(context, VString("attention"), nullptr, true);
		ASSERT_TRUE(dialog);
		dialog->Show();
		dialog->BringToFront();
		EXPECT_FALSE(dialog->IsVisible()) << "no window yet";
		ASSERT_TRUE(dialog->OpenDefault(1, 0));
		VWindow* window = dialog->GetWindow();
		EXPECT_TRUE(dialog->IsVisible());
		dialog->Hide();
		EXPECT_FALSE(dialog->IsVisible());
		EXPECT_FALSE(window->IsVisible());
		dialog->Show();
		EXPECT_TRUE(window->IsVisible());
		VWindow* later = OpenHostWindow(context, true);
		ASSERT_TRUE(later);
		VWindowMgr::Get().CollapseWindow(window, true);
		ASSERT_TRUE(window->IsCollapsed());
		dialog->BringToFront();
		EXPECT_FALSE(window->IsCollapsed());
		EXPECT_EQ(VWindowMgr::Get().GetFrontWindow(), window);
		CloseAndReleaseDialog(&dialog, false);
		context->GetWindowStack()->CloseAllWindows();
	});
}

// Shown again, the record's window also comes in front of a window opened after it.
TEST_F(DialogRuns, AShownRecordWindowComesToTheFront)
{
	RunInDialogTask([&](VQzTask* inProcess) {
		VDBLanguageContext* context = inProcess->GetLanguageContext();
		VQzDialog* dialog = OpenInternalDialogInContext(context, VString("attention"), nullptr, true);
		ASSERT_TRUE(dialog);
		DialQzRec& record = *dialog->GetDialogRecord();
		ShowDialogWindow(record, true); // no window yet: nothing
		ASSERT_TRUE(dialog->OpenDefault(1, 0));
		VWindow* window = dialog->GetWindow();
		ShowDialogWindow(record, false);
		EXPECT_FALSE(window->IsVisible());
		VWindow* later = OpenHostWindow(context, true);
		ASSERT_TRUE(later);
		EXPECT_EQ(VWindowMgr::Get().GetFrontWindow(), later);
		ShowDialogWindow(record, true);
		EXPECT_TRUE(window->IsVisible());
		EXPECT_EQ(VWindowMgr::Get().GetFrontWindow(), window);
		CloseAndReleaseDialog(&dialog, false);
		context->GetWindowStack()->CloseAllWindows();
	});
}

class DestroyedDelegate : public IQzDialogDelegate {
public:
	void OnDialogDestroyed(VQzDialog*) override { ++fDestroyed; }
	int fDestroyed = 0;
};

// Finishing takes the record out of the registry once, its window kept; finishing and
// closing also closes the window but keeps the record. A dialog whose record was finished so
// still goes when it is closed and released.
TEST_F(DialogRuns, FinishingARecordUnregistersItOnceAndClosingKeepsTheRecord)
{
	DestroyedDelegate delegate;
	RunInDialogTask([&](VQzTask* inProcess) {
		VDBLanguageContext* context = inProcess->GetLanguageContext();
		VQzDialog* dialog = OpenInternalDialogInContext(context, VString("attention"), &delegate, true);
		ASSERT_TRUE(dialog);
		DialQzRec* record = dialog->GetDialogRecord();
		EXPECT_TRUE(record->IsFinished()) << "finished until opened";
		ASSERT_TRUE(dialog->OpenDefault(1, 0));
		VWindow* window = dialog->GetWindow();
		EXPECT_FALSE(record->IsFinished());
		EXPECT_EQ(FindDialogRecordOfWindow(window), record);

		FinishDialogRecord(record);
		EXPECT_TRUE(record->IsFinished());
		EXPECT_FALSE(IsDialogRecordRegistered(record));
		EXPECT_EQ(record->GetWindow(), window) << "the window stays";
		EXPECT_TRUE(window->IsVisible());
		// A finished record is left as it is.
		RegisterDialogRecord(record, {});
		FinishDialogRecord(record);
		EXPECT_TRUE(IsDialogRecordRegistered(record));
		UnregisterDialogRecord(record);

		FinishAndCloseDialogWindow(record);
		EXPECT_FALSE(VWindowMgr::Get().IsWindow(window));
		EXPECT_EQ(record->GetWindow(), nullptr);
		EXPECT_EQ(dialog->GetDialogRecord(), record) << "the record stays";
		CloseAndReleaseDialog(&dialog, false);
		context->GetWindowStack()->CloseAllWindows();
	});
	EXPECT_EQ(delegate.fDestroyed, 1) << "the registry's reference is given back";
}

// The sizing a dialog's window class follows is that of the file as it was read: a form read
// before the file changed keeps its own, a form read after takes the new one.
TEST_F(DialogRuns, AShippedFormsSizingIsThatOfItsReadFile)
{
	const ProbeShare share("qz_dialog_sizing");
	auto write = [&](const char* inSizingX) {
		share.WriteForm("Probe", std::string(R"({"width": 200, "height": 100, "windowSizingX": ")") + inSizingX
									 + R"(", "windowSizingY": "fixed", "pages": [{"objects": {"t": {"type": "text", "text": "x", "left": 0, "top": 0, "width": 20, "height": 20}}}]})");
	};
	RunInDialogTask([&](VQzTask* inProcess) {
		VDBLanguageContext* context = inProcess->GetLanguageContext();
		struct Sizing {
			bool fWidth = false, fHeight = false;
		};
		auto sizing = [&](const VFormInfo& inForm) {
			Sizing answer;
			EXPECT_TRUE(GetDialogFormSizing(context, inForm, answer.fWidth, answer.fHeight));
			return answer;
		};
		write("fixed");
		VFormInfo before, after;
		ASSERT_TRUE(FindShippedDialogForm(VQzDatabase_dialqz::Get(), VString("Probe"), before));
		VFormWindowSettings kept;
		EXPECT_FALSE(FindShippedFormWindowSettings(before, kept)) << "nothing kept before the form was loaded once";
		EXPECT_TRUE(sizing(before).fWidth);
		EXPECT_TRUE(sizing(before).fHeight);
		// The window that opens for it takes what the first load gave, without loading again.
		ASSERT_TRUE(FindShippedFormWindowSettings(before, kept));
		EXPECT_EQ(kept.fWidth, 200);
		EXPECT_EQ(kept.fHeight, 100);
		EXPECT_TRUE(kept.fFixedWidth);
		write("variable");
		ASSERT_TRUE(FindShippedDialogForm(VQzDatabase_dialqz::Get(), VString("Probe"), after));
		EXPECT_FALSE(sizing(after).fWidth);
		EXPECT_TRUE(sizing(after).fHeight);
		int32_t width = 0, height = 0;
		bool fixedWidth = true;
		ASSERT_TRUE(ComputeFormWindowSettings(context, nullptr, after, width, height, nullptr, &fixedWidth, nullptr, nullptr));
		EXPECT_FALSE(fixedWidth);
		EXPECT_TRUE(sizing(before).fWidth) << "worked out once for what was read";
	});
}

// The key that ends the dialog draws no frame the end makes useless; an end withdrawn draws
// what changed meanwhile at the next turn.
TEST_F(DialogRuns, AnEndingKeyDrawsNothingBeforeTheEnd)
{
	int frames = 0;
	VWindowMgr::Get().SetBackend(std::make_unique<FrameCountingBackend>(frames));
	RefusingOnceAlert alert(frames);
	RunInDialogTask([&](VQzTask*) { (void)RunInternalDialog(VString("attention"), alert, nullptr); });
	VWindowMgr::Get().SetBackend(std::make_unique<VHeadlessPaneBackend>());
	EXPECT_TRUE(alert.fAccepted);
	ASSERT_EQ(alert.fFramesAtKey.size(), 2u);
	ASSERT_EQ(alert.fFramesAtAccept.size(), 2u);
	EXPECT_GT(alert.fFramesAtKey[0], 0) << "the form showed before the key";
	EXPECT_EQ(alert.fFramesAtAccept[0], alert.fFramesAtKey[0]) << "no frame between the key and the end it asks";
	EXPECT_GT(alert.fFramesAtAccept[1], alert.fFramesAtAccept[0]) << "what the refusal changed was drawn";
}

namespace {

// Shows (or keeps hidden) a box the form hides and puts a red picture in the picture input;
// at its first idle pass notes what the frame shows, then types Return.
class ShowingDelegate : public IQzDialogDelegate {
public:
	explicit ShowingDelegate(bool inShowBox)
		: fShowBox(inShowBox)
	{}
	void OnDialogShown(VQzDialog* inDialog) override
	{
		if (fShowBox)
			inDialog->SetObjectsVisible("box", false, true);
		VRefPtr<VImage> red = VImage::Create(20, 20);
		ASSERT_TRUE(red);
		red->Fill(VColor::FromRGB(0xFF0000));
		std::vector<uBYTE> bytes;
		ASSERT_EQ(EncodePNG(*red, true, bytes), VE_OK);
		VPicture picture;
		picture.EncapsulateBlob(bytes.data(), bytes.size());
		SetDialogVariablePicture(inDialog->GetDialogRecord(), "vPicture", picture);
		inDialog->SetIdlePeriod(-1, 0);
	}
	void OnIdleTick(VQzDialog* inDialog) override
	{
		inDialog->StopIdleTimer();
		fBoxVisible = inDialog->IsObjectVisible("box", false);
		if (VWindow* window = inDialog->GetWindow()) {
			const VImage& image = window->GetBackBuffer();
			fBoxPixel = image.GetPixel(25, 25);
			fPicturePixel = image.GetPixel(80, 25);
			fPictureEdge = image.GetPixel(65, 25);
		}
		uint32_t key = 0, modifiers = 0;
		if (FindKeyOfName("Return", key, modifiers)) {
			VWindowMgr::Get().InjectKey(key, modifiers, true);
			VWindowMgr::Get().InjectKey(key, modifiers, false);
		}
	}
	void OnDialogAccepted(VQzDialog*) override { fAccepted = true; }

	const bool fShowBox;
	bool fBoxVisible = false;
	bool fAccepted = false;
	VColor fBoxPixel, fPicturePixel, fPictureEdge;
};

} // namespace

// An object the form file hides is drawn once shown and says so; an input bound to a picture
// variable draws the variable's picture (centred in its 40 by 40 rectangle by default).
TEST_F(DialogRuns, ShownObjectsAndPictureInputsAreDrawn)
{
	const ProbeShare share("qz_dialog_showing");
	share.WriteForm("Showing", R"({"width": 200, "height": 80, "pages": [{"objects": {
		"box": {"type": "rectangle", "fill": "#000000", "stroke": "#000000", "visibility": "hidden", "left": 10, "top": 10, "width": 40, "height": 40},
		"pict": {"type": "input", "dataSource": "vPicture", "dataSourceTypeHint": "picture", "enterable": false, "borderStyle": "none", "left": 60, "top": 5, "width": 40, "height": 40},
		"bOK": {"type": "button", "text": "OK", "action": "accept", "defaultButton": true, "focusable": false, "left": 110, "top": 50, "width": 80, "height": 24}}}]})");
	for (const bool show : { true, false }) {
		SCOPED_TRACE(show ? "box shown" : "box kept hidden");
		ShowingDelegate delegate(show);
		bool ran = false;
		RunInDialogTask([&](VQzTask*) { ran = RunInternalDialog(VString("Showing"), delegate, nullptr); });
		ASSERT_TRUE(ran);
		EXPECT_TRUE(delegate.fAccepted);
		EXPECT_EQ(delegate.fBoxVisible, show);
		EXPECT_EQ(delegate.fBoxPixel == kBlackColor, show) << "drawn exactly when it says it is visible";
		EXPECT_EQ(delegate.fPicturePixel, VColor::FromRGB(0xFF0000)) << "the picture at the centre of its input";
		EXPECT_NE(delegate.fPictureEdge, VColor::FromRGB(0xFF0000)) << "the 20 by 20 picture is not stretched";
	}
}

namespace {

// What one opening of the "Changing" form saw of its objects before it changed them.
struct SeenObjects {
	bool fBoxVisible = true;
	std::string fTip;
	std::string fShortcut;
	int32_t fShortcutCode = -1;
	bool fAccepted = false;
};

// At its first idle pass notes the box's visibility and the button's tip and shortcut, then
// changes all three in its running objects (shows the box, sets the tip as the help-tip
// command does and a shortcut through the object), and types Return.
class ChangingDelegate : public IQzDialogDelegate {
public:
	explicit ChangingDelegate(SeenObjects& outSeen)
		: fSeen(outSeen)
	{}
	void OnDialogShown(VQzDialog* inDialog) override { inDialog->SetIdlePeriod(-1, 0); }
	void OnIdleTick(VQzDialog* inDialog) override
	{
		inDialog->StopIdleTimer();
		fSeen.fBoxVisible = inDialog->IsObjectVisible("box", false);
		if (VFormObject* button = inDialog->FindFormObject("bOK")) {
			fSeen.fTip = button->GetTip().ToUTF8();
			VString key;
			uint16_t modifiers = 0;
			button->GetShortcut(key, fSeen.fShortcutCode, modifiers);
			fSeen.fShortcut = key.ToUTF8();
			if (ObjectDescriptionRecord* record = button->GetRecord(); record && record->fParts)
				record->fParts->SetTip(VRefPtr<VTipRef>(new VTipRef(0, 0, 0, VString("Changed tip")), false));
			button->SetShortcut(VString("[F5]"), 5, 0);
		}
		inDialog->SetObjectsVisible("box", false, true);
		uint32_t key = 0, modifiers = 0;
		if (FindKeyOfName("Return", key, modifiers)) {
			VWindowMgr::Get().InjectKey(key, modifiers, true);
			VWindowMgr::Get().InjectKey(key, modifiers, false);
		}
	}
	void OnDialogAccepted(VQzDialog*) override { fSeen.fAccepted = true; }

private:
	SeenObjects& fSeen;
};

// Types a name into "Ent0" and Return at once, the text still being typed; the controller's
// accept reads the variable, refusing the first name.
class TypingDelegate : public IQzDialogDelegate {
public:
	void OnDialogShown(VQzDialog* inDialog) override
	{
		inDialog->GotoObject("Ent0");
		inDialog->SetIdlePeriod(-1, 0);
	}
	void OnIdleTick(VQzDialog* inDialog) override
	{
		inDialog->StopIdleTimer();
		uint32_t key = 0, modifiers = 0;
		if (!FindKeyOfName("Return", key, modifiers))
			return;
		inDialog->GotoObject("Ent0");
		VWindowMgr::Get().InjectText(VString(fSeen.empty() ? "Ada" : "Bob"));
		VWindowMgr::Get().InjectKey(key, modifiers, true);
		VWindowMgr::Get().InjectKey(key, modifiers, false);
	}
	bool CanAccept(VQzDialog* inDialog) override
	{
		fSeen.push_back(inDialog->GetTextVariable("Ent0").ToUTF8());
		if (fSeen.size() > 1)
			return true;
		inDialog->SetTextVariable("Ent0", VString());
		inDialog->SetIdlePeriod(-1, 0);
		return false;
	}
	void OnDialogAccepted(VQzDialog*) override { fAccepted = true; }

	std::vector<std::string> fSeen;
	bool fAccepted = false;
};

} // namespace

// A shipped form is read once and each opening runs a copy of its own: what one opening
// changes in its objects (a box shown, a tip, a shortcut) never shows in the next, whether the
// form is copied from the kept header or read again (a form naming a method follows the
// database, so it is read each time).
TEST_F(DialogRuns, WhatAnOpeningChangesInItsObjectsIsNotInTheNext)
{
	const ProbeShare share("qz_dialog_changing");
	for (const char* method : { "", R"("method": "NoSuchMethod", )" }) {
		SCOPED_TRACE(*method ? "read each time" : "copied");
		share.WriteForm("Changing", std::string(R"({"width": 200, "height": 80, )") + method + R"("pages": [{"objects": {
			"box": {"type": "rectangle", "fill": "#000000", "visibility": "hidden", "left": 10, "top": 10, "width": 40, "height": 40},
			"bOK": {"type": "button", "text": "OK", "action": "accept", "defaultButton": true, "tooltip": "Accept", "shortcutKey": "[Enter]", "left": 110, "top": 50, "width": 80, "height": 24}}}]})");
		for (int opening = 0; opening < 3; ++opening) {
			SCOPED_TRACE(opening);
			SeenObjects seen;
			ChangingDelegate delegate(seen);
			bool ran = false;
			RunInDialogTask([&](VQzTask*) { ran = RunInternalDialog(VString("Changing"), delegate, nullptr); });
			ASSERT_TRUE(ran);
			EXPECT_TRUE(seen.fAccepted);
			EXPECT_FALSE(seen.fBoxVisible) << "described hidden";
			EXPECT_EQ(seen.fTip, "Accept");
			// A named key: its code, no text.
			EXPECT_EQ(seen.fShortcut, "");
			EXPECT_EQ(seen.fShortcutCode, ShortcutKeyCodeFromName(VString("[Enter]")));
		}
	}
}

// Return ending a dialog takes the text being typed: the controller's check sees it, and a
// refusal keeps the dialog open for the next one.
TEST_F(DialogRuns, AnAcceptSeesTheTextBeingTyped)
{
	TypingDelegate delegate;
	bool ran = false;
	RunInDialogTask([&](VQzTask*) { ran = RunInternalDialog(VString("Ask2"), delegate, nullptr); });
	ASSERT_TRUE(ran);
	EXPECT_TRUE(delegate.fAccepted);
	EXPECT_EQ(delegate.fSeen, (std::vector<std::string>{ "Ada", "Bob" }));
}

namespace {

// At its first idle pass: the page the form shows, its sizing, then the page moves asked while
// it runs; Return ends it.
class PagingDelegate : public IQzDialogDelegate {
public:
	void OnDialogShown(VQzDialog* inDialog) override { inDialog->SetIdlePeriod(-1, 0); }
	void OnIdleTick(VQzDialog* inDialog) override
	{
		inDialog->StopIdleTimer();
		fFirstPage = inDialog->GetCurrentPage();
		saisierec* entry = inDialog->GetEntryContext();
		const FormHeaderRecord* header = entry ? GetFormHeader(entry->GetFormContext()->GetFormRecord()) : nullptr;
		fFixedWidth = header && header->fFixedWidth;
		fFixedHeight = header && header->fFixedHeight;
		for (const sLONG page : { 1, 9, 0, 2 }) {
			inDialog->GotoPage(page);
			fPagesAfter.push_back(inDialog->GetCurrentPage());
		}
		uint32_t key = 0, modifiers = 0;
		if (FindKeyOfName("Return", key, modifiers)) {
			VWindowMgr::Get().InjectKey(key, modifiers, true);
			VWindowMgr::Get().InjectKey(key, modifiers, false);
		}
	}
	void OnDialogAccepted(VQzDialog*) override { fAccepted = true; }

	sLONG fFirstPage = -1;
	bool fFixedWidth = false, fFixedHeight = false;
	std::vector<sLONG> fPagesAfter;
	bool fAccepted = false;
};

} // namespace

// A page asked for before the form runs is the one it first shows, and one asked while it runs
// shows at once (a page the form lacks, or 0, changes nothing); the resizability set before
// the run holds in it.
TEST_F(DialogRuns, PagesAndResizabilityFollowTheCaller)
{
	const ProbeShare share("qz_dialog_paging");
	share.WriteForm("Paging", R"({"width": 300, "height": 120, "windowSizingX": "variable", "windowSizingY": "variable", "pages": [
		{"objects": {"bOK": {"type": "button", "text": "OK", "action": "accept", "defaultButton": true, "focusable": false, "left": 200, "top": 80, "width": 80, "height": 24}}},
		{"objects": {"one": {"type": "text", "text": "one", "left": 10, "top": 10, "width": 60, "height": 20}}},
		{"objects": {"two": {"type": "text", "text": "two", "left": 10, "top": 10, "width": 60, "height": 20}}}]})");
	PagingDelegate delegate;
	RunInDialogTask([&](VQzTask* inProcess) {
		VQzDialog* dialog = OpenInternalDialogInContext(inProcess->GetLanguageContext(), VString("Paging"), &delegate, true);
		ASSERT_TRUE(dialog);
		EXPECT_EQ(dialog->GetCurrentPage(), 0);
		dialog->GotoPage(2);
		EXPECT_EQ(dialog->GetCurrentPage(), 2);
		dialog->SetResizable(false, true);
		ASSERT_TRUE(dialog->OpenDefault(0, 0));
		dialog->RunModal();
		EXPECT_TRUE(dialog->IsAccepted());
		CloseAndReleaseDialog(&dialog, false);
		EXPECT_EQ(dialog, nullptr);
	});
	EXPECT_TRUE(delegate.fAccepted);
	EXPECT_EQ(delegate.fFirstPage, 2);
	EXPECT_EQ(delegate.fPagesAfter, (std::vector<sLONG>{ 1, 1, 1, 2 }));
	EXPECT_TRUE(delegate.fFixedWidth) << "not resizable horizontally";
	EXPECT_FALSE(delegate.fFixedHeight);
}
