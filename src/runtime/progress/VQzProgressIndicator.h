#pragma once

// The program's progress indicator: the toolkit's nested sessions, plus what a progress
// dialog needs (title, dialog form, kind of levels, option flags, start page). When its
// outermost session begins it announces itself to the progress manager, which decides
// whether and when a dialog shows it.

#include "platform/base/VProgressIndicator.h"
#include "platform/base/VValueBag.h"

#include <atomic>

// Option flags.
enum : ulmo::sLONG {
	kProgressTopRight = 0x1,
	kProgressNotInterruptible = 0x4,
	kProgressDelayedDialog = 0x20,
	kProgressModalWindow = 0x40,
	kProgressBottomLeft = 0x80,
	kProgressNoDialog = 0x100,
	kProgressRedrawAtTick = 0x200,
	kProgressTopLeft = 0x800,
	kProgressBottomRight = 0x1000,
	kProgressHideFirstLevel = 0x2000,
	kProgressNeedsInterruptRight = 0x4000
};

// Levels shown as thermometers; any other type shows counters.
constexpr ulmo::sLONG kProgressThermometers = 1;

class VQzProgressIndicator : public ulmo::VProgressIndicator {
public:
	VQzProgressIndicator(const ulmo::VString& inTitle, const ulmo::VString& inDialogName, ulmo::sLONG inType, ulmo::sLONG inFlags);
	VQzProgressIndicator(const ulmo::VUUID& inID, const ulmo::VString& inTitle, const ulmo::VString& inDialogName, ulmo::sLONG inType, ulmo::sLONG inFlags);
	// From the parameters another indicator saved ("fFlags", "fProgressType", "fTitle",
	// "fDialogName", "fDialogStartPage").
	VQzProgressIndicator(const ulmo::VUUID& inID, const ulmo::VValueBag& inParameters);

	const ulmo::VString& GetTitle() const { return fTitle; }
	void SetTitle(const ulmo::VString& inTitle) { fTitle = inTitle; }
	const ulmo::VString& GetDialogName() const { return fDialogName; }
	ulmo::sLONG GetProgressType() const { return fType; }
	ulmo::sLONG GetFlags() const { return fFlags; }
	bool HasFlag(ulmo::sLONG inFlag) const { return (fFlags & inFlag) != 0; }
	ulmo::sLONG GetDialogStartPage() const { return fStartPage; }
	// Whether a dialog may show the indicator at all.
	bool IsDisplayed() const { return fDisplayed; }
	// The process that made it, and the one whose outermost session runs (0 outside one).
	ulmo::sLONG GetCreatorProcess() const { return fCreatorProcess; }
	ulmo::sLONG GetSessionProcess() const { return fSessionProcess.load(); }
	// Changes whenever the outermost session begins or ends: what a dialog shows belongs to
	// one version.
	ulmo::sLONG GetSessionVersion() const { return fSessionVersion.load(); }

	// Writes the parameters the bag constructor reads; outName is the element's name.
	void SaveParamsToBag(ulmo::VValueBag& ioBag, ulmo::VString& outName) const;

protected:
	void DoBeginSession(ulmo::sLONG inLevel) override;
	void DoEndSession(ulmo::sLONG inLevel) override;
	// The progress manager may show the move at once (the task that runs the dialogs may be
	// the one at work).
	void DoProgress() override;

private:
	void SetUp();

	ulmo::VString fTitle;
	ulmo::VString fDialogName;
	ulmo::sLONG fType;
	ulmo::sLONG fFlags;
	ulmo::sLONG fCreatorProcess = 0;
	std::atomic<ulmo::sLONG> fSessionProcess{ 0 };
	ulmo::sLONG fStartPage = 1;
	bool fDisplayed = true;
	std::atomic<ulmo::sLONG> fSessionVersion{ 0 };
};

// The localized title of a kind of long operation; empty for kinds without one.
void GetProgressTitle(ulmo::sLONG inKind, ulmo::VString& outTitle);
// The message of the engine's work that names none ("Building indexes..."): one string for
// the process, localized when first asked for and kept from then on. Main task.
const ulmo::VString& GetEngineWorkText();
// An indicator of the kind shown by the standard dialog ("Cadran_1"); one reference.
VQzProgressIndicator* CreateProgressIndicator(ulmo::sLONG inKind, ulmo::sLONG inFlags);
VQzProgressIndicator* CreateProgressIndicatorWithUUID(const ulmo::VUUID& inID, ulmo::sLONG inKind, ulmo::sLONG inFlags);
