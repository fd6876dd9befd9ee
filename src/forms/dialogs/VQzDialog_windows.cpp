// The dialog's window: the table of dialog types, opening, the title.

#include "forms/dialogs/VQzDialog.h"

#include "database/application/FormServices.h"
#include "forms/context/VFormContext.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/dialogs/ShippedDialogForms.h"
#include "forms/entry/saisierec.h"
#include "runtime/windows/WindowLayer.h"

#include "language/context/VDBLanguageContext.h"

#include "platform/base/VCollator.h"
#include "platform/panes/VWindow.h"

using namespace ulmo;

namespace {

// Bit 2 of the options: the window gets a close box.
constexpr sLONG kCloseBoxOption = 0x4;
// The override that keeps a document type's definition at 0 and its options.
constexpr sLONG kPlainDocumentOverride = 4;
// The language's positions of a window centred on either axis.
constexpr sLONG kCentredHorizontally = 0x10000;
constexpr sLONG kCentredVertically = 0x40000;

// The language window types the classes open.
constexpr sLONG kLanguagePlainWindow = 8;
constexpr sLONG kLanguageMovableDialog = 5;
constexpr sLONG kLanguagePalette = 1984;
constexpr sLONG kLanguageModalDialog = 1;
constexpr sLONG kLanguageNeverActive = 32;

} // namespace

// The dialog type picks a window class and a definition, and types 0, 2 and 3 normally gain the
// close box. Type 0 with options 1 gives { 0, 8, 5 }, but with override 4 it gives { 0, 0, 1 }:
// definition 0 and the options untouched.
DialogWindowClass GetDialogWindowClass(sLONG inType, bool inResizable, sLONG inOverride, sLONG inOptions)
{
	const bool plain = inOverride == kPlainDocumentOverride;
	switch (inType) {
	case 0: return { 0, plain ? 0 : 8, plain ? inOptions : inOptions | kCloseBoxOption };
	case 3: return { 0, plain ? 0 : 4, plain ? inOptions : inOptions | kCloseBoxOption };
	case 1: return { 1, inResizable ? 0 : 5, inOptions };
	case 2: return { 2, inResizable ? 1990 : 1984, inOptions | kCloseBoxOption };
	case 4: return { 2, 1984, inOptions };
	case 5: return { 3, 2, inOptions };
	case 6: return { 4, 32, inOptions };
	// An unknown type uses the override as both class and definition: override 0 leads to a plain
	// window through class 0, while override 5 reaches the default case of
	// GetLanguageTypeOfDialogClass and opens as 5.
	default: return { inOverride, inOverride, inOptions };
	}
}

// The class alone decides for 0 to 4, so definitions 0, 4 and 8 of class 0 all open as type 8. The
// definition counts just for a class outside that range, where 0 gives the movable dialog.
sLONG GetLanguageTypeOfDialogClass(const DialogWindowClass& inClass)
{
	switch (inClass.fClass) {
	case 0: return kLanguagePlainWindow;
	case 1: return kLanguageMovableDialog;
	case 2: return kLanguagePalette;
	case 3: return kLanguageModalDialog;
	case 4: return kLanguageNeverActive;
	default: return inClass.fDefinition != 0 ? inClass.fDefinition : kLanguageMovableDialog;
	}
}

bool VQzDialog::OpenDefault(sLONG inType, sLONG inOptions) { return OpenOfType(inType, nullptr, inOptions, VRect(), 0, 0); }

bool VQzDialog::OpenWithParent(sLONG inType, VWindow* inParent, sLONG inOptions) { return OpenOfType(inType, inParent, inOptions, VRect(), 0, 0); }

bool VQzDialog::OpenWithParentInRect(sLONG inType, VWindow* inParent, sLONG inOptions, const VRect& inRect) { return OpenOfType(inType, inParent, inOptions, inRect, 0, 0); }

bool VQzDialog::OpenOfType(sLONG inType, VWindow* inParent, sLONG inOptions, const VRect& inRect, sLONG, sLONG inOverride)
{
	if (!fRecord || !fRecord->HasForm())
		return false;
	// Resizable: the form is not fixed in both width and height.
	bool fixedWidth = true, fixedHeight = true;
	(void)GetDialogFormSizing(fRecord->GetLanguageContext(), fRecord->GetForm(), fixedWidth, fixedHeight);
	// A value of 0 or more, as SetResizable stores, overrides the form's own sizing; a negative
	// one leaves it. One free axis is enough to count as resizable: width fixed and height free
	// passes true.
	if (fHorizontalResizable >= 0)
		fixedWidth = fHorizontalResizable == 0;
	if (fVerticalResizable >= 0)
		fixedHeight = fVerticalResizable == 0;
	return OpenWindow(nullptr, inParent, GetDialogWindowClass(inType, !(fixedWidth && fixedHeight), inOverride, inOptions), inRect);
}

bool VQzDialog::OpenInWindow(VWindow* inHost)
{
	if (!inHost)
		return false;
	return OpenWindow(inHost, nullptr, { 1, 5, 0 }, VRect());
}

// Opens the record's window when it has none, and otherwise just checks the host and refreshes, so
// a second call while the window is open neither registers the record nor tells the delegate
// again.
bool VQzDialog::OpenWindow(VWindow* inHost, VWindow* inParent, const DialogWindowClass& inClass, const VRect& inRect)
{
	if (!fRecord || fClosed)
		return false;
	if (!fRecord->GetWindow()) {
		// Cleared before the opening, so a flag set while it runs is not wiped.
		fCloseRequested = false;
		fCancelled = false;
		fRecord->SetParentWindow(inParent);
		// A rectangle given places the window at its origin; else it is centred.
		const bool placed = inRect.GetWidth() > 0 && inRect.GetHeight() > 0;
		DialogOpening opening;
		opening.fKind = int16_t(inClass.fClass);
		opening.fType = GetLanguageTypeOfDialogClass(inClass);
		// A rectangle at left 100, top 50 with a positive size gives 100 and 50; one of zero width
		// gives the centred codes on both axes. The size serves just for this test and is not
		// passed on.
		opening.fHorizontal = placed ? sLONG(inRect.fLeft) : kCentredHorizontally;
		opening.fVertical = placed ? sLONG(inRect.fTop) : kCentredVertically;
		opening.fStoredPlace = !placed;
		opening.fHost = inHost;
		// A new window shows as the form first draws; a hidden host comes to the front, a
		// visible one keeps its place.
		opening.fDoNotShow = !inHost || inHost->IsVisible();
		// Failure leaves before Retain and the registration, so there is no reference to give
		// back.
		if (!OpenDialogRecord(*fRecord, VString(), VString(), opening))
			return false;
		// The flag keeps the reference single: if the record loses its window and opens again, no
		// second Retain is made while the flag is set.
		if (!fRegisteredReference) {
			Retain(); // the open list's reference, given back by Close
			fRegisteredReference = true;
		}
		// The callback captures nothing and finds its dialog through the record, so an event for a
		// record with no owner dialog is answered with false.
		RegisterDialogRecord(fRecord.get(), [](DialQzRec* inRecord, const VQzEvent* inEvent) {
			VQzDialog* dialog = inRecord->GetOwnerDialog();
			return dialog && dialog->OnFormObjectEvent(inRecord, inEvent);
		});
		if (!fTitle.IsEmpty())
			fRecord->GetWindow()->SetTitle(fTitle);
		if (fDelegate)
			fDelegate->OnDialogShown(this);
	}
	// Read for both paths, a window just opened and one already there. A dialog showing in one
	// window refuses another host, while a null host accepts the current window.
	VWindow* window = fRecord->GetWindow();
	if (window && inHost && inHost != window)
		return false;
	RefreshIfChanged();
	// A host hidden since the opening comes to the front again.
	if (window && inHost && !inHost->IsVisible())
		ShowDialogWindow(*fRecord, true);
	return window != nullptr;
}

VWindow* VQzDialog::GetWindow() const { return fRecord ? fRecord->GetWindow() : nullptr; }

void VQzDialog::SetTitle(const VString& inTitle)
{
	// Kept even when a window exists, since a later opening takes its title from here.
	fTitle = inTitle;
	if (VWindow* window = GetWindow())
		window->SetTitle(inTitle);
}

void VQzDialog::GetTitle(VString& outTitle) const
{
	if (VWindow* window = GetWindow())
		window->GetTitle(outTitle);
	else
		outTitle = fTitle;
}

void VQzDialog::Show()
{
	if (VWindow* window = GetWindow())
		ShowWindow(window);
}

void VQzDialog::Hide()
{
	if (fRecord)
		ShowDialogWindow(*fRecord, false);
}

bool VQzDialog::IsVisible() const
{
	VWindow* window = GetWindow();
	return window && window->IsVisible();
}

void VQzDialog::BringToFront()
{
	VWindow* window = GetWindow();
	if (!window)
		return;
	if (window->IsCollapsed())
		VWindowMgr::Get().CollapseWindow(window, false);
	BringWindowToFront(window);
}

// --- Texts

namespace {

// Null without a record or a language context; the comparing methods then fall back to code units.
const VCollator* DialogCollator(const DialQzRec* inRecord)
{
	VDBLanguageContext* context = inRecord ? inRecord->GetLanguageContext() : nullptr;
	return context ? GetEffectiveLanguageContext(context)->GetCollator() : nullptr;
}

// Orders by raw code units with no language rules: "Z" comes before "a", as 0x5A is below 0x61.
CompareResult CompareCodeUnits(const VString& inText1, const VString& inText2)
{
	const int order = inText1.View().compare(inText2.View());
	return order < 0 ? CR_SMALLER : order > 0 ? CR_BIGGER : CR_EQUAL;
}

} // namespace

CompareResult VQzDialog::CompareStrings(const VString& inText1, const VString& inText2) const
{
	const VCollator* collator = DialogCollator(fRecord.get());
	return collator ? collator->CompareString(inText1.View(), inText2.View(), false) : CompareCodeUnits(inText1, inText2);
}

CompareResult VQzDialog::CompareStringsForSort(const VString& inText1, const VString& inText2) const
{
	const VCollator* collator = DialogCollator(fRecord.get());
	return collator ? collator->CompareString(inText1.View(), inText2.View(), true) : CompareCodeUnits(inText1, inText2);
}

bool VQzDialog::MatchStringPattern(const VString& inText, const VString& inPattern) const
{
	const VCollator* collator = DialogCollator(fRecord.get());
	// Without a collator the pattern is taken literally, so a match needs identical text.
	return collator ? collator->EqualString_Like(inText.View(), inPattern.View(), false) : inText.View() == inPattern.View();
}

void VQzDialog::SetResizable(bool inHorizontally, bool inVertically)
{
	// Stored as 0 or 1 before applying, so a choice made before the window exists still reaches
	// OpenOfType.
	fHorizontalResizable = inHorizontally ? 1 : 0;
	fVerticalResizable = inVertically ? 1 : 0;
	ApplyResizable();
}

void VQzDialog::ApplyResizable()
{
	if (IsFinished())
		return;
	if (fHorizontalResizable >= 0)
		fEntry->SetHorizontalResizable(fHorizontalResizable != 0);
	if (fVerticalResizable >= 0)
		fEntry->SetVerticalResizable(fVerticalResizable != 0);
}

bool VQzDialog::ReadWindowGeometry(VStoredDialogRect& outRect) const
{
	if (!fRecord || !fRecord->HasForm() || !HasStoredDialogGeometry(*fRecord))
		return false;
	// The stamp the file must carry is the form's as it loads now.
	VFormContext form(fRecord->GetDatabase(), fRecord->GetLanguageContext(), nullptr, false);
	// A false answer from LoadForm ends the reading only if the context holds no form either.
	if (!form.LoadForm(fRecord->GetForm(), VString(), true, false, 0) && !form.HasForm())
		return false;
	return ComputeStoredDialogRect(*fRecord, form, outRect);
}
