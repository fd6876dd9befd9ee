// The server's shutdown: requests 91 and 94, the current agent and its steps, and what the
// agent asks of the server (counts, notices, the users it ends, the progress, the end).

#include "network/server/VQzServer.h"

#include "network/client/NetworkLog.h"
#include "network/server/VQzRequestReply.h"
#include "network/server/VResourceRequestHandler.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"

#include <filesystem>

#include <nlohmann/json.hpp>

using namespace ulmo;

namespace {

// The operation of a shutdown request that drops the sleeping users first.
constexpr char kOptionWaitForDisconnect[] = "rWaitForDisc1";

// A key that is found gives a value even if its text is empty, so callers that need a real text
// also test for empty.
std::optional<std::string> OptionalText(const VValueBag& inBag, const char* inKey)
{
	VString text;
	if (!inBag.GetString(inKey, text))
		return std::nullopt;
	return text.ToUTF8();
}

} // namespace

// The delay becomes an absolute stamp in milliseconds: at inNow 5000, a delay of 30 gives 35000.
// The widening to sLONG8 comes before the multiplication, so a long delay does not overflow 32
// bits. A delay of zero or less leaves the time at 0, which is what RequestShutdownWhenAlone
// passes.
void VQzServer::RequestShutdownIn(sLONG inDelaySeconds, std::optional<std::string> inMessage, std::optional<std::string> inClientMessage, std::optional<VServerRestart> inRestart, const VUUID& inLastUser, sLONG8 inNow)
{
	// RequestShutdown takes this mutex again on the same thread, which works because it is
	// recursive.
	std::lock_guard<std::recursive_mutex> lock(fShutdownMutex);
	sLONG8 shutdownTime = 0;
	if (inDelaySeconds > 0) {
		shutdownTime = inNow + sLONG8(inDelaySeconds) * 1000;
		// A delay of exactly one second also ends the sleeping users at once, before the agent
		// exists.
		if (inDelaySeconds == 1)
			DropSleepingUsers();
	}
	RequestShutdown(shutdownTime, std::move(inMessage), std::move(inClientMessage), std::move(inRestart), inLastUser, inNow);
}

void VQzServer::RequestShutdownWhenAlone(std::optional<std::string> inMessage, std::optional<std::string> inClientMessage, std::optional<VServerRestart> inRestart, const VUUID& inLastUser, sLONG8 inNow)
{
	std::lock_guard<std::recursive_mutex> lock(fShutdownMutex);
	RequestShutdown(0, std::move(inMessage), std::move(inClientMessage), std::move(inRestart), inLastUser, inNow);
}

void VQzServer::RequestShutdown(sLONG8 inShutdownTime, std::optional<std::string> inMessage, std::optional<std::string> inClientMessage, std::optional<VServerRestart> inRestart, const VUUID& inLastUser, sLONG8 inNow)
{
	std::lock_guard<std::recursive_mutex> lock(fShutdownMutex);
	StopListening();
	LogNetworkEvent(4, "Qz server, shutdown requested");
	// A request while another runs replaces its agent.
	fShutdownAgent = VShutdownAgent::CreateShutdownAgent(*this, inNow, inShutdownTime, std::move(inMessage), std::move(inClientMessage), std::move(inRestart), inLastUser);
	// An end recorded by an earlier shutdown and not yet taken is forgotten, so that
	// TakeFinishedShutdown does not report it for the new one.
	fShutdownFinished = false;
}

// Does nothing when the settings name no data file. The restart carries an empty path and the
// function instead, and the one message serves as both the message and the client message.
void VQzServer::RequestRestart(std::optional<sLONG> inDelaySeconds, std::optional<std::string> inMessage, std::function<std::string()> inMakeDataFile)
{
	if (fSettings.fDataFilePath.empty())
		return;
	VServerRestart restart{ std::string(), std::move(inMakeDataFile) };
	const sLONG8 now = VTime::Now().GetStamp();
	if (inDelaySeconds)
		RequestShutdownIn(*inDelaySeconds, inMessage, inMessage, restart, VUUID(false), now);
	else
		RequestShutdownWhenAlone(inMessage, inMessage, restart, VUUID(false), now);
}

// False means that the path was refused and nothing changed. True means only that the shutdown was
// requested: the swap itself is left to the restart handed out at its end.
bool VQzServer::RequestSwapDataFiles(std::optional<sLONG> inDelaySeconds, const std::string& inNewDataFile, std::optional<std::string> inMessage, const VUUID& inLastUser)
{
	if (inNewDataFile.empty() || !IsInDataFolder(inNewDataFile))
		return false;
	const sLONG8 now = VTime::Now().GetStamp();
	if (inDelaySeconds)
		RequestShutdownIn(*inDelaySeconds, inMessage, inMessage, VServerRestart{ inNewDataFile }, inLastUser, now);
	else
		RequestShutdownWhenAlone(inMessage, inMessage, VServerRestart{ inNewDataFile }, inLastUser, now);
	return true;
}

// Only leaves two flags for the next ShutdownTick, which does the cancelling. A second call before
// that tick overwrites the choice about listening.
void VQzServer::RequestCancelShutdown(bool inRestartListening)
{
	std::lock_guard<std::recursive_mutex> lock(fShutdownMutex);
	fCancelShutdown = true;
	fRestartListening = inRestartListening;
}

// Advances the shutdown by one step. The agent and the flags are taken under the mutex, but the
// step runs without it, so other threads can still make requests meanwhile; the local reference
// keeps the agent alive if one of them replaces it.
void VQzServer::ShutdownTick(sLONG8 inNow)
{
	VRefPtr<VShutdownAgent> agent;
	bool cancel = false;
	bool restartListening = false;
	{
		std::lock_guard<std::recursive_mutex> lock(fShutdownMutex);
		agent = fShutdownAgent;
		cancel = fCancelShutdown;
		restartListening = fRestartListening;
		// The flags are cleared before the agent is tested: a cancel that comes while no shutdown
		// runs is used up here and cannot stop a later one.
		fCancelShutdown = false;
		fRestartListening = false;
	}
	if (!agent)
		return;
	VRefPtr<VShutdownAgent> replacement;
	if (cancel) {
		CloseShutdownProgress();
		VShutdownAgent::SendCancelled(*this);
		LogNetworkEvent(4, "Qz server, shutdown canceled");
	} else {
		replacement = agent->Step(*this, inNow);
	}
	{
		// A request that came during the step keeps its own agent.
		std::lock_guard<std::recursive_mutex> lock(fShutdownMutex);
		// If agent A was stepped while a request installed B, fShutdownAgent is no longer A and B
		// stays. Otherwise the step's result takes its place; after a cancel that is null, which
		// ends the shutdown.
		if (fShutdownAgent == agent && fShutdownAgent != replacement)
			fShutdownAgent = replacement;
	}
	if (cancel && restartListening && !fStopping.load() && StartListening() != VE_OK)
		LogNetworkEvent(6, "Qz server, cannot listen again after the canceled shutdown");
}

VRefPtr<VShutdownAgent> VQzServer::GetShutdownAgent() const
{
	std::lock_guard<std::recursive_mutex> lock(fShutdownMutex);
	return fShutdownAgent;
}

// Hands out a finished shutdown once, as the flag is cleared on the way. outRestart is left alone
// when the answer is false; when it is true, an empty optional means quit.
bool VQzServer::TakeFinishedShutdown(std::optional<VServerRestart>& outRestart)
{
	std::lock_guard<std::recursive_mutex> lock(fShutdownMutex);
	if (!fShutdownFinished)
		return false;
	fShutdownFinished = false;
	outRestart = fFinishedRestart;
	return true;
}

VShutdownProgress VQzServer::GetShutdownProgress() const
{
	std::lock_guard<std::recursive_mutex> lock(fShutdownMutex);
	return fProgress;
}

size_t VQzServer::GetUserCount() const
{
	size_t count = 0;
	for (const VRefPtr<VQzServerUser>& user : fUsers.GetUsers())
		count += user->GetState() == VQzServerUser::EState::kSession;
	return count;
}

size_t VQzServer::CountSleepingUsers() const
{
	size_t count = 0;
	for (const VRefPtr<VQzServerUser>& user : fUsers.GetUsers())
		count += user->GetState() == VQzServerUser::EState::kSession && user->IsSleeping();
	return count;
}

// The user must be in session itself: with A and B in session the answer for A is false, and it
// turns true once B has left that state. With nobody in session it is false.
bool VQzServer::IsOnlyUser(const VUUID& inUserUUID) const
{
	std::vector<VRefPtr<VQzServerUser>> users = fUsers.GetUsers();
	size_t others = 0;
	bool found = false;
	for (const VRefPtr<VQzServerUser>& user : users) {
		if (user->GetState() != VQzServerUser::EState::kSession)
			continue;
		if (user->GetUUID() == inUserUUID)
			found = true;
		else
			++others;
	}
	return found && others == 0;
}

void VQzServer::BroadcastBag(const VValueBag& inBag)
{
	PushToSessions(VServerMessage(inBag), nullptr);
}

void VQzServer::DropSleepingUsers()
{
	for (const VRefPtr<VQzServerUser>& user : fUsers.GetUsers()) {
		if (!user->IsSleeping())
			continue;
		fPostponed.SetPostponedState(user->GetClientUUID(), kPostponeGiveUp, false);
		ShutdownUserNow(*user);
	}
}

// Ends whole users, not just their processes. Those already shut down are skipped, and if
// inLastUser matches nobody, no user is spared.
void VQzServer::KillOtherUsersProcesses(const VUUID& inLastUser)
{
	for (const VRefPtr<VQzServerUser>& user : fUsers.GetUsers()) {
		if (user->GetUUID() == inLastUser || user->GetState() == VQzServerUser::EState::kShutDown)
			continue;
		fPostponed.SetPostponedState(user->GetClientUUID(), kPostponeGiveUp, false);
		ShutdownUserNow(*user);
	}
}

// May be called repeatedly: the log gets a line only when the text changes or nothing was shown
// before, while the time and the user count are replaced on each call.
void VQzServer::ShowShutdownProgress(const std::string& inText, sLONG8 inShutdownTime, size_t inUserCount)
{
	std::lock_guard<std::recursive_mutex> lock(fShutdownMutex);
	if (!fProgress.fShown || fProgress.fText != inText)
		LogNetworkEvent(4, "Qz server, shutdown: " + inText);
	fProgress = VShutdownProgress{ true, inText, inShutdownTime, inUserCount };
}

void VQzServer::CloseShutdownProgress()
{
	std::lock_guard<std::recursive_mutex> lock(fShutdownMutex);
	fProgress = VShutdownProgress();
}

void VQzServer::FinishShutdown(const std::optional<VServerRestart>& inRestart)
{
	std::lock_guard<std::recursive_mutex> lock(fShutdownMutex);
	LogNetworkEvent(4, inRestart ? "Qz server, shutdown done: restart" : "Qz server, shutdown done: quit");
	fShutdownFinished = true;
	fFinishedRestart = inRestart;
}

// Accepts only an absolute path to another file directly in the data file's folder. With the data
// file at /data/a, /data/b and /data/x/../b pass, while /data/x/b, /data/a and a bare b do not.
// The comparison works on the path's text alone, so the file need not exist.
bool VQzServer::IsInDataFolder(const std::string& inPath) const
{
	if (fSettings.fDataFilePath.empty())
		return false;
	std::filesystem::path file(inPath);
	std::filesystem::path folder = std::filesystem::path(fSettings.fDataFilePath).parent_path();
	std::string name = file.filename().string();
	return file.is_absolute() && !name.empty() && name != "." && name != ".." && file.lexically_normal().parent_path() == folder.lexically_normal() && file.lexically_normal() != std::filesystem::path(fSettings.fDataFilePath).lexically_normal();
}

void VQzServer::HandleShutdownRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	if (RefuseUnlessAdministrator(ioRequest, ioSession, "shutdown"))
		return;
	VValueBag bag;
	if (VError error = bag.ReadFromStream(&ioRequest.GetRequestStream()); error != VE_OK) {
		ioRequest.SetReplyStatus(-1);
		return;
	}
	std::optional<std::string> message = OptionalText(bag, "message");
	std::optional<std::string> option = OptionalText(bag, "option");
	std::optional<std::string> newDataFile = OptionalText(bag, "new_data_file_path");
	VUUID lastUser(false);
	VString lastUserText;
	if (bag.GetString("last_user_uuid", lastUserText) && !lastUserText.IsEmpty())
		lastUser.FromString(lastUserText);
	const bool swap = newDataFile && !newDataFile->empty();
	// RequestSwapDataFiles makes the same test, but its result is dropped below. Testing here lets
	// the client get -1 before any sleeping user is ended.
	if (swap && !IsInDataFolder(*newDataFile)) {
		LogNetworkEvent(5, "Qz server, shutdown refused: the new data file is not in the data file's folder", VE_OK, ioSession.fConnection);
		ioRequest.SetReplyStatus(-1);
		return;
	}
	ioRequest.SetReplyStatus(0);
	if (option && *option == kOptionWaitForDisconnect)
		DropSleepingUsers();
	// A missing timeout stays distinct from a given one, though a timeout of 0 ends up as the same
	// request as none, with shutdown time 0.
	std::optional<sLONG> timeout;
	if (sLONG seconds = 0; bag.GetLong("timeout", seconds))
		timeout = seconds;
	if (swap) {
		(void)RequestSwapDataFiles(timeout, *newDataFile, message, lastUser);
		return;
	}
	const sLONG8 now = VTime::Now().GetStamp();
	if (timeout)
		RequestShutdownIn(*timeout, message, message, std::nullopt, lastUser, now);
	else
		RequestShutdownWhenAlone(message, message, std::nullopt, lastUser, now);
}

void VQzServer::HandleCancelShutdown(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	if (RefuseUnlessAdministrator(ioRequest, ioSession, "shutdown cancel"))
		return;
	VStream& in = ioRequest.GetRequestStream();
	uBYTE republish = 0;
	(void)in.GetData(&republish, 1);
	// The read's own result is ignored because the stream keeps its last error; a request without
	// the byte cancels nothing.
	if (in.GetLastError() != VE_OK) {
		ioRequest.SetReplyStatus(-1);
		return;
	}
	ioRequest.SetReplyStatus(0);
	RequestCancelShutdown(republish != 0);
}

// Extends the sessions' JSON, which must parse to an object. The progress is a copy taken under
// the shutdown mutex, so its text, time and count belong together; the shutdown key is absent
// while none is shown.
std::string VQzServer::GetStatusJSON() const
{
	nlohmann::json status = nlohmann::json::parse(GetSessionsJSON());
	status["listening"] = IsListening();
	VShutdownProgress progress = GetShutdownProgress();
	if (progress.fShown) {
		VTime shutdownTime;
		if (progress.fShutdownTime != 0)
			shutdownTime.FromStamp(progress.fShutdownTime);
		// Milliseconds since 1970, 0 for a shutdown when the users have left.
		status["shutdown"] = { { "text", progress.fText }, { "shutdown_time_ms", shutdownTime.GetMillisecondsSince1970() }, { "user_count", progress.fUserCount } };
	}
	return status.dump();
}
