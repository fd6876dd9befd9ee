/*
 * Runs a scheduled shutdown as a chain of agents whose fields never change. CreateShutdownAgent
 * broadcasts the first notice, and each Step then looks at the connected users and the clock, does
 * what is due on the server and returns the agent for the next step. The caller must go on with
 * the returned agent, because the new deadline, the next notice time and the owed shutdown-now
 * notice exist only there. A null result means the server was already told to finish, so no
 * further step may follow.
 */
#include "network/server/VShutdownAgent.h"

#include "network/client/NetworkLog.h"
#include "network/client/NetworkTexts.h"
#include "network/server/VQzServer.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"

#include <ctime>

using namespace ulmo;

namespace {

VTime TimeOf(sLONG8 inStamp)
{
	VTime time;
	time.FromStamp(inStamp);
	return time;
}

// The shutdown time as the server's clock shows it, in local time.
std::string LocalClockText(sLONG8 inStamp)
{
	time_t seconds = time_t(TimeOf(inStamp).GetMillisecondsSince1970() / 1000);
	struct tm local {};
	(void)::localtime_r(&seconds, &local);
	// "HH:MM:SS" and its terminator take 9 bytes, so the text always fits.
	char text[16] = {};
	(void)std::strftime(text, sizeof text, "%H:%M:%S", &local);
	return text;
}

void PutCounts(VQzServer& inServer, VValueBag& ioBag)
{
	ioBag.SetString("kind", VString("server_shutdown"));
	ioBag.SetLong("user_count", sLONG(inServer.GetUserCount()));
	ioBag.SetLong("sleeping_user_count", sLONG(inServer.CountSleepingUsers()));
}

} // namespace

VShutdownAgent::VShutdownAgent(sLONG8 inShutdownTime, sLONG8 inNextNoticeTime, std::optional<std::string> inMessage, std::optional<std::string> inClientMessage, std::optional<VServerRestart> inRestart,
	const VUUID& inLastUser, bool inAnnounce)
	: fShutdownTime(inShutdownTime)
	, fNextNoticeTime(inNextNoticeTime)
	, fMessage(std::move(inMessage))
	, fClientMessage(std::move(inClientMessage))
	, fRestart(std::move(inRestart))
	, fLastUser(inLastUser)
	, fAnnounce(inAnnounce)
{}

VRefPtr<VShutdownAgent> VShutdownAgent::CreateShutdownAgent(VQzServer& ioServer, sLONG8 inNow, sLONG8 inShutdownTime, std::optional<std::string> inMessage, std::optional<std::string> inClientMessage,
	std::optional<VServerRestart> inRestart, const VUUID& inLastUser)
{
	// Must come before the agent is built, which moves inMessage away. Clients without a text of
	// their own get the general one.
	if (!inClientMessage)
		inClientMessage = inMessage;
	// At 50000 the next notice is due at 60000, or at 51000 when a last user is named.
	sLONG8 next = inNow + (inLastUser.IsNullUUID() ? kNoticeIntervalMs : kLastUserNoticeIntervalMs);
	VRefPtr<VShutdownAgent> agent(new VShutdownAgent(inShutdownTime, next, std::move(inMessage), std::move(inClientMessage), std::move(inRestart), inLastUser, true), false);
	VValueBag notice;
	agent->MakeNoticeBag(ioServer, notice);
	ioServer.BroadcastBag(notice);
	return agent;
}

VRefPtr<VShutdownAgent> VShutdownAgent::Renew(sLONG8 inShutdownTime, sLONG8 inNextNoticeTime, bool inAnnounce) const
{
	return VRefPtr<VShutdownAgent>(new VShutdownAgent(inShutdownTime, inNextNoticeTime, fMessage, fClientMessage, fRestart, fLastUser, inAnnounce), false);
}

// Optional values are left out rather than sent empty, so a shutdown without a time has no
// "shutdown_time". The counts and "last_user_is_alone" are read from the server anew for each
// notice.
void VShutdownAgent::MakeNoticeBag(VQzServer& inServer, VValueBag& outBag) const
{
	PutCounts(inServer, outBag);
	if (fShutdownTime != 0)
		outBag.SetTime("shutdown_time", TimeOf(fShutdownTime));
	if (fMessage)
		outBag.SetString("message", StringOfUTF8(*fMessage));
	if (fClientMessage)
		outBag.SetString("client_message", StringOfUTF8(*fClientMessage));
	if (HasLastUser()) {
		outBag.SetVUUID("last_user_uuid", fLastUser);
		outBag.SetBool("last_user_is_alone", inServer.IsOnlyUser(fLastUser));
	}
}

void VShutdownAgent::MakeShutdownNowBag(VQzServer& inServer, VValueBag& outBag) const
{
	PutCounts(inServer, outBag);
	outBag.SetBool("shutdown_now", true);
	if (HasLastUser()) {
		outBag.SetVUUID("last_user_uuid", fLastUser);
		outBag.SetBool("last_user_is_alone", inServer.IsOnlyUser(fLastUser));
	}
}

void VShutdownAgent::MakeCancelledBag(VValueBag& outBag)
{
	outBag.SetString("kind", VString("server_shutdown"));
	outBag.SetBool("canceled", true);
}

void VShutdownAgent::SendShutdownNow(VQzServer& ioServer) const
{
	VValueBag bag;
	MakeShutdownNowBag(ioServer, bag);
	ioServer.BroadcastBag(bag);
}

void VShutdownAgent::SendCancelled(VQzServer& ioServer)
{
	VValueBag bag;
	MakeCancelledBag(bag);
	ioServer.BroadcastBag(bag);
}

// A non-empty message replaces the built text. Otherwise 3 users, 1 of them sleeping, and a time
// of 14:30:00 give "The server will shut down at 14:30:00: 3 clients connected, 1 sleeping."
std::string VShutdownAgent::MakeProgressText(VQzServer& inServer, sLONG8 inUserCount) const
{
	if (fMessage && !fMessage->empty())
		return *fMessage;
	size_t sleeping = inServer.CountSleepingUsers();
	if (fShutdownTime == 0)
		return inUserCount == 1 ? "Waiting for one client to disconnect." : "Waiting for " + std::to_string(inUserCount) + " clients to disconnect.";
	std::string text = "The server will shut down at " + LocalClockText(fShutdownTime);
	if (inUserCount == 1)
		return text + (sleeping > 0 ? ": one client connected, sleeping." : ": one client connected.");
	text += ": " + std::to_string(inUserCount) + " clients connected";
	return text + (sleeping > 0 ? ", " + std::to_string(sleeping) + " sleeping." : ".");
}

VRefPtr<VShutdownAgent> VShutdownAgent::Step(VQzServer& ioServer, sLONG8 inNow)
{
	VRefPtr<VShutdownAgent> self(this);
	size_t users = ioServer.GetUserCount();
	// With nobody connected the shutdown ends at once, even ahead of its time.
	if (users == 0) {
		ioServer.CloseShutdownProgress();
		ioServer.FinishShutdown(fRestart);
		return nullptr;
	}
	// Once only the last user remains the time no longer matters: each step repeats the
	// shutdown-now notice until that user leaves and the count reaches 0.
	if (HasLastUser() && ioServer.IsOnlyUser(fLastUser)) {
		ioServer.KillOtherUsersProcesses(fLastUser);
		SendShutdownNow(ioServer);
		return self;
	}
	if (fShutdownTime != 0 && inNow > fShutdownTime) {
		ioServer.DropSleepingUsers();
		// The first step past the time grants one more interval. With a time of 100000 and a step
		// at 100500, clients are told now and the deadline becomes 110500; the cleared flag lets
		// the first step after that go on below.
		if (fAnnounce) {
			SendShutdownNow(ioServer);
			return Renew(inNow + kNoticeIntervalMs, fNextNoticeTime, false);
		}
		// Without a last user the schedule ends here, even with users still connected.
		if (!HasLastUser()) {
			ioServer.CloseShutdownProgress();
			ioServer.FinishShutdown(fRestart);
			return nullptr;
		}
		ioServer.KillOtherUsersProcesses(fLastUser);
		SendShutdownNow(ioServer);
		return self;
	}
	ioServer.ShowShutdownProgress(MakeProgressText(ioServer, sLONG8(users)), fShutdownTime, users);
	// The next notice counts from this step, not from the missed due time, so a late step does not
	// cause a burst of notices.
	if (inNow >= fNextNoticeTime) {
		VValueBag notice;
		MakeNoticeBag(ioServer, notice);
		ioServer.BroadcastBag(notice);
		// The shutdown-now notice stays owed through the notices before the time.
		return Renew(fShutdownTime, inNow + NoticeInterval(), fAnnounce);
	}
	return self;
}
