/*
 * Keeps the variables of progress dialogs and provides headless dialogs that record what they are
 * told instead of drawing it. VHeadlessProgressDialogs opens a dialog, announces it to the
 * delegate and keeps it for reading back. The dialog then reports loading, timer calls, clicks and
 * its closing to the same delegate, and after closing it sends no more timer calls or clicks.
 */
#include "runtime/progress/ProgressDialogs.h"

#include "platform/base/VSystem.h"
#include "runtime/progress/VQzProgressManager.h"

#include <algorithm>

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(IProgressDialogs, VNoProgressDialogs, ProgressDialogsSlot);

// --- Variables

bool VProgressDialogVariables::SetLong(const VString& inVariable, sLONG8 inValue)
{
	// Inserts only when the name is new, so one lookup serves both cases. Setting 5, 5, then 6
	// answers true, false, true.
	auto [found, added] = fLongs.try_emplace(inVariable, inValue);
	if (added || found->second == inValue)
		return added;
	found->second = inValue;
	return true;
}

bool VProgressDialogVariables::SetText(const VString& inVariable, const VString& inText)
{
	auto [found, added] = fTexts.try_emplace(inVariable, inText);
	if (added || found->second.EqualToStringRaw(inText))
		return added;
	found->second = inText;
	return true;
}

sLONG8 VProgressDialogVariables::GetLong(const char* inVariable) const
{
	auto found = fLongs.find(VString(inVariable));
	return found == fLongs.end() ? -1 : found->second;
}

VString VProgressDialogVariables::GetText(const char* inVariable) const
{
	auto found = fTexts.find(VString(inVariable));
	return found == fTexts.end() ? VString() : found->second;
}

// --- Headless dialog

VHeadlessProgressDialog::VHeadlessProgressDialog(const VString& inForm, VQzProgressIndicatorDelegate* inDelegate, const VProgressRect& inFrame, const std::vector<VString>& inObjects)
	: fForm(inForm)
	, fDelegate(inDelegate)
	, fFrame(inFrame)
	, fObjects(inObjects)
{
}

// Defined here, where the delegate's class is complete, because the header only declares it and
// the member reference is released.
VHeadlessProgressDialog::~VHeadlessProgressDialog() = default;

bool VHeadlessProgressDialog::HasObject(const VString& inObject)
{
	return std::any_of(fObjects.begin(), fObjects.end(), [&](const VString& inName) { return inName.EqualToStringRaw(inObject); });
}

void VHeadlessProgressDialog::SetThermometer(const VString& inObject, bool inIndeterminate, sLONG inMaximum) { fThermometers[inObject] = { inIndeterminate, inMaximum }; }

void VHeadlessProgressDialog::OpenDefault(sLONG inWindowType)
{
	fWindowType = inWindowType;
	// The window type is stored first, so a delegate that asks HasWindow during this call gets
	// true for a nonzero type.
	if (fDelegate)
		fDelegate->OnFormLoaded(this);
}

void VHeadlessProgressDialog::Idle()
{
	// Each idle call fires the timer once, whatever the number of ticks; no time is measured.
	if (fTimerTicks > 0 && !fClosed && fDelegate)
		fDelegate->OnTimer(this);
}

void VHeadlessProgressDialog::Finish()
{
	if (fClosed)
		return;
	// Set before the delegate is told, so a Close or Cancel made from its callback returns at once
	// and the closing is reported once.
	fClosed = true;
	fTimerTicks = 0;
	VRefPtr<IProgressDialog> self(this); // the manager lets go of it
	if (fDelegate)
		fDelegate->OnDialogClosed(this);
}

void VHeadlessProgressDialog::Cancel() { Finish(); }

void VHeadlessProgressDialog::Close() { Finish(); }

VQzProgressIndicatorDelegate* VHeadlessProgressDialog::GetDelegate() { return fDelegate.Get(); }

std::pair<bool, sLONG> VHeadlessProgressDialog::GetThermometer(const char* inObject) const
{
	auto found = fThermometers.find(VString(inObject));
	return found == fThermometers.end() ? std::make_pair(false, sLONG(-2)) : found->second;
}

void VHeadlessProgressDialog::Click(const char* inObject)
{
	// The name is passed on without checking that the form has such an object.
	if (fDelegate && !fClosed)
		fDelegate->OnObjectCommand(this, VString(inObject));
}

// --- Headless dialogs

VHeadlessProgressDialogs::VHeadlessProgressDialogs(const VProgressRect& inScreen, sLONG inFormWidth, sLONG inFormHeight, std::vector<VString> inObjects)
	: fScreen(inScreen)
	, fFormWidth(inFormWidth)
	, fFormHeight(inFormHeight)
	, fObjects(std::move(inObjects))
{
}

IProgressDialog* VHeadlessProgressDialogs::OpenInternalDialog(const VString& inForm, VQzProgressIndicatorDelegate* inDelegate)
{
	if (!fOpen || fFormsFail)
		return nullptr;
	// The false makes the pointer take over the new object's first reference instead of adding
	// one. The list adds its own, and Forget hands the first to the caller, so the dialog stays
	// readable after the caller releases it.
	VRefPtr<VHeadlessProgressDialog> dialog(new VHeadlessProgressDialog(inForm, inDelegate, { 0, 0, fFormWidth, fFormHeight }, fObjects), false);
	fDialogs.push_back(dialog);
	// The delegate learns of the dialog before the caller receives it.
	if (inDelegate)
		inDelegate->OnDialogCreated(dialog.Get());
	return dialog.Forget();
}
