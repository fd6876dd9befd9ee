/*
 * Builds indicators from a kind number, explicit values or a saved bag, and reports their activity
 * to the progress manager. Each constructor ends in SetUp, which derives the display state from
 * the flags. The start of the outermost session raises the session version and registers the
 * indicator; its end raises the version again, and that change is how the manager and the dialogs
 * notice that the session is over. Progress is passed on to the manager, which limits how often it
 * acts.
 */
#include "runtime/progress/VQzProgressIndicator.h"

#include "runtime/ProcessNumbers.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/progress/VQzProgressManager.h"

using namespace ulmo;

namespace {

const VString kStandardDialog("Cadran_1");
// The kind whose title names the engine's index building.
constexpr sLONG kEngineWorkKind = 23;
constexpr sLONG kOldThermometerType = 255;

} // namespace

VQzProgressIndicator::VQzProgressIndicator(const VString& inTitle, const VString& inDialogName, sLONG inType, sLONG inFlags)
	: fTitle(inTitle)
	, fDialogName(inDialogName)
	, fType(inType)
	, fFlags(inFlags)
{
	SetUp();
}

VQzProgressIndicator::VQzProgressIndicator(const VUUID& inID, const VString& inTitle, const VString& inDialogName, sLONG inType, sLONG inFlags)
	: VProgressIndicator(inID)
	, fTitle(inTitle)
	, fDialogName(inDialogName)
	, fType(inType)
	, fFlags(inFlags)
{
	SetUp();
}

VQzProgressIndicator::VQzProgressIndicator(const VUUID& inID, const VValueBag& inParameters)
	: VProgressIndicator(inID)
	, fType(kProgressThermometers)
	, fFlags(0)
{
	inParameters.GetLong("fFlags", fFlags);
	inParameters.GetLong("fProgressType", fType);
	inParameters.GetString("fTitle", fTitle);
	inParameters.GetString("fDialogName", fDialogName);
	inParameters.GetLong("fDialogStartPage", fStartPage);
	SetUp();
}

void VQzProgressIndicator::SetUp()
{
	// The old value 255 is replaced here, so a bag saved later holds 1.
	if (fType == kOldThermometerType)
		fType = kProgressThermometers;
	// Reads fFlags, so the constructors must have filled it before they call SetUp.
	fDisplayed = !HasFlag(kProgressNoDialog);
	fCreatorProcess = CurrentProcessNumber.load();
}

void VQzProgressIndicator::SaveParamsToBag(VValueBag& ioBag, VString& outName) const
{
	ioBag.SetLong("fFlags", fFlags);
	ioBag.SetLong("fProgressType", fType);
	ioBag.SetString("fTitle", fTitle);
	ioBag.SetString("fDialogName", fDialogName);
	ioBag.SetLong("fDialogStartPage", fStartPage);
	outName = VString("ProgressIndicatorParam");
}

void VQzProgressIndicator::DoBeginSession(sLONG inLevel)
{
	// Nested levels belong to the session already announced.
	if (inLevel != 0)
		return;
	// Must come before the registration, which records the version it finds: a first session runs
	// as version 1, its end makes it 2, the next session runs as 3.
	fSessionVersion.fetch_add(1);
	if (!fDisplayed)
		return;
	fSessionProcess.store(CurrentProcessNumber.load());
	RegisterProgressIndicator(this);
}

void VQzProgressIndicator::DoEndSession(sLONG inLevel)
{
	if (inLevel == 0)
		fSessionVersion.fetch_add(1);
}

void VQzProgressIndicator::DoProgress()
{
	if (fDisplayed)
		ProgressManagerWorkProgressed();
}

// --- Makers

void GetProgressTitle(sLONG inKind, VString& outTitle)
{
	static constexpr struct {
		sLONG fKind, fList, fIndex;
	} kTitles[] = { { 6, 58, 1 }, { 7, 25, 5 }, { 8, 25, 6 }, { 22, 25, 6 }, { 10, 39, 7 }, { 12, 144, 1 }, { 15, 101, 9 }, { 18, 138, 5 }, { 19, 138, 7 }, { 20, 171, 1 }, { 21, 178, 2 }, { 23, 175, 2 }, { 24, 2000, 5 }, { 25, 25, 20 }, { 27, 25, 21 }, { 28, 901, 2 } };
	outTitle.Clear();
	// Kinds 8 and 22 share a string; a kind outside the table, such as 9, leaves the title empty.
	for (const auto& title : kTitles) {
		if (title.fKind == inKind) {
			GetListStringOrId(title.fList, title.fIndex, outTitle);
			return;
		}
	}
}

const VString& GetEngineWorkText()
{
	static VString sText;
	// An empty result is not kept: the next call looks the string up again.
	if (sText.IsEmpty())
		GetProgressTitle(kEngineWorkKind, sText);
	return sText;
}

VQzProgressIndicator* CreateProgressIndicator(sLONG inKind, sLONG inFlags)
{
	VString title;
	GetProgressTitle(inKind, title);
	return new VQzProgressIndicator(title, kStandardDialog, kProgressThermometers, inFlags);
}

VQzProgressIndicator* CreateProgressIndicatorWithUUID(const VUUID& inID, sLONG inKind, sLONG inFlags)
{
	VString title;
	GetProgressTitle(inKind, title);
	return new VQzProgressIndicator(inID, title, kStandardDialog, kProgressThermometers, inFlags);
}
