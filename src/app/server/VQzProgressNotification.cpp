#include "app/server/VQzProgressNotification.h"

#include "platform/base/VProgressManager.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "resources/ISpecialFolderDatabase.h"
#include "resources/VQzPictureManager.h"
#include "resources/VQzPictureProxy.h"

#include <algorithm>

using namespace ulmo;

VTrayPixmap LoadTrayPicture(const VString& inPath)
{
	const ISpecialFolderDatabase* database = GetDialogsPictureDatabase();
	VQzPictureManager* pictures = database ? database->GetPictureManager() : nullptr;
	if (!pictures)
		return VTrayPixmap();
	VPicture picture;
	pictures->GetPictureByName(inPath, picture);
	VRefPtr<VImage> image;
	if (picture.IsEmpty() || picture.RenderImage(image) != VE_OK)
		return VTrayPixmap();
	return VTrayPixmap::FromImage(image.Get());
}

VQzProgressNotification_Activity::VQzProgressNotification_Activity(VProgressIndicator* inIndicator)
	: fIndicator(inIndicator)
	, fIdlePicture(LoadTrayPicture(VString("Images/icon20000.png")))
	, fActivePicture(LoadTrayPicture(VString("Images/ico20002.png")))
{
	SetTitle(VString("Qz"));
	EnableTimer(uLONG(kTickMilliseconds));
	SetIcon(fIdlePicture);
	SetStatus(ETrayStatus::kPassive);
	fIdleIconShown = true;
}

void VQzProgressNotification_Activity::ShowActivity(sLONG inMilliseconds)
{
	const auto lock = LockTray();
	fCountdown = inMilliseconds;
	fActive = true;
	Idle();
}

void VQzProgressNotification_Activity::SetActive(bool inActive)
{
	const auto lock = LockTray();
	fCountdown = -1;
	fForcedActive = inActive;
	fActive = inActive;
	Idle();
}

void VQzProgressNotification_Activity::SetBlink(bool inBlink)
{
	const auto lock = LockTray();
	fBlink = inBlink;
}

bool VQzProgressNotification_Activity::IsActive() const
{
	const auto lock = LockTray();
	return fActive;
}

bool VQzProgressNotification_Activity::HasShownEnd() const
{
	const auto lock = LockTray();
	return fIdleIconShown && fIdleTicks * kTickMilliseconds >= kEndShownMilliseconds;
}

void VQzProgressNotification_Activity::DoIdle()
{
	// A shown activity and a forced state last beyond the tick that set them.
	fActive = (fIndicator && fIndicator->GetSessionCount() > 0) || fForcedActive || fCountdown > 0;
	if (fCountdown > 0)
		fCountdown -= kTickMilliseconds;
	else if (fCountdown != -1) {
		fActive = (fIndicator && fIndicator->GetSessionCount() > 0) || fForcedActive;
		fIdleIconShown = false;
		fCountdown = -1;
	}
	if (fActive) {
		if (fBlink) {
			SetIcon(fPhase ? fIdlePicture : fActivePicture);
			fPhase = !fPhase;
		} else
			SetIcon(fActivePicture);
		SetStatus(ETrayStatus::kActive);
		fIdleIconShown = false;
	} else if (!fIdleIconShown) {
		SetIcon(fIdlePicture);
		SetStatus(ETrayStatus::kPassive);
		fIdleIconShown = true;
		fIdleTicks = 0;
	} else
		++fIdleTicks;
}

VQzProgressNotification_Progress::VQzProgressNotification_Progress(VProgressIndicator* inIndicator)
	: fIndicator(inIndicator)
{
	SetTitle(VString("Qz"));
	EnableTimer(uLONG(kTickMilliseconds));
}

void VQzProgressNotification_Progress::DoIdle()
{
	if (!fIndicator || fIndicator->GetSessionCount() == 0) {
		DeleteWhenIdle();
		return;
	}
	VProgressSessionInfo info;
	if (!fIndicator->GetProgressInfo(info) || info.GetInfoCount() == 0 || info == fLastShown)
		return;
	fLastShown = info;
	// The values move at every step: only a new message is worth a balloon.
	const VString& message = info.GetInfo(info.GetInfoCount() - 1)->fMessage;
	if (fShownAny && message.EqualToStringRaw(fLastMessage))
		return;
	fShownAny = true;
	fLastMessage = message;
	SetBalloonMessage(message, VString(), 1, kBalloonMilliseconds, 0);
}

VQzServerActivityIcons::~VQzServerActivityIcons()
{
	StopWatching();
}

void VQzServerActivityIcons::StartWatching()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fWatching = true;
	}
	VProgressManager::Get().SetStartObserver([this](VProgressIndicator* inIndicator) { OperationStarted(inIndicator); });
}

void VQzServerActivityIcons::StopWatching()
{
	VProgressManager::Get().SetStartObserver(nullptr);
	std::lock_guard<std::mutex> lock(fLock);
	fWatching = false;
	fStarted.clear();
	for (VQzProgressNotification_Activity* icon : fActivities)
		delete icon;
	fActivities.clear();
}

void VQzServerActivityIcons::OperationStarted(VProgressIndicator* inIndicator)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (fWatching)
		fStarted.emplace_back(inIndicator);
}

void VQzServerActivityIcons::Idle()
{
	std::vector<VRefPtr<VProgressIndicator>> started;
	{
		std::lock_guard<std::mutex> lock(fLock);
		started.swap(fStarted);
	}
	// Ended operations' icons go once they have shown the end a while.
	std::erase_if(fActivities, [](VQzProgressNotification_Activity* inIcon) {
		const bool ended = inIcon->GetIndicator()->GetSessionCount() == 0 && inIcon->HasShownEnd() && inIcon->GetStatus() == ETrayStatus::kPassive;
		if (ended)
			delete inIcon;
		return ended;
	});
	for (const VRefPtr<VProgressIndicator>& indicator : started) {
		auto* activity = new VQzProgressNotification_Activity(indicator.Get());
		activity->Show();
		fActivities.push_back(activity);
		// The progress icon belongs to the tray from now on.
		(new VQzProgressNotification_Progress(indicator.Get()))->Show();
	}
}
