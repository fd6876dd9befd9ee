// The server's side of single sign-on: the users told to sign on, kept while their client
// reconnects for each step, and request 99, one step of a user's negotiate handshake.

#include "network/server/VQzServer.h"

#include "network/client/NetworkLog.h"
#include "network/client/NetworkTexts.h"
#include "network/client/VQzConnection.h"
#include "network/server/VQzRequestReply.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VSystem.h"
#include "platform/wire/negotiate/VNegotiate.h"

#include <utility>
#include <vector>

using namespace ulmo;

namespace {

// A received step: the handshake reads the request's stream and writes the reply.
class VReceivedSignOnStep final : public INegotiateRequest {
public:
	explicit VReceivedSignOnStep(VQzRequestReply& inRequest)
		: fRequest(inRequest)
	{}
	VStream* GetRequestStream() override { return &fRequest.GetRequestStream(); }
	bool Send() override { return true; }
	VStream* GetReplyStream() override { return &fRequest.GetReplyStream(); }

private:
	VQzRequestReply& fRequest;
};

} // namespace

void VQzServer::AddPendingSSOUser(VQzServerUser& inUser)
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		if (!fPendingSSO.emplace(&inUser, std::make_pair(VRefPtr<VQzServerUser>(&inUser), VSystem::GetCurrentTicks())).second)
			return;
	}
	Attach(inUser);
}

bool VQzServer::RemovePendingSSOUser(VQzServerUser& inUser)
{
	VRefPtr<VQzServerUser> user;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		auto found = fPendingSSO.find(&inUser);
		if (found == fPendingSSO.end())
			return false;
		user = std::move(found->second.first);
		fPendingSSO.erase(found);
	}
	Detach(*user);
	return true;
}

void VQzServer::ExpirePendingSSOUsers(uLONG inNowTick)
{
	std::vector<VRefPtr<VQzServerUser>> expired;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		for (auto entry = fPendingSSO.begin(); entry != fPendingSSO.end();) {
			if (uLONG(inNowTick - entry->second.second) > kPendingUserLifeTicks) {
				expired.push_back(std::move(entry->second.first));
				entry = fPendingSSO.erase(entry);
			} else {
				++entry;
			}
		}
	}
	for (const VRefPtr<VQzServerUser>& user : expired) {
		LogNetworkEvent(5, "Qz server, sign-on of user " + TextOfUUID(user->GetUUID()) + " did not end within 30 seconds");
		Detach(*user);
	}
}

size_t VQzServer::GetPendingSSOUserCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fPendingSSO.size();
}

void VQzServer::HandleSSOCompletion(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	if (!fSettings.fSignOnAuthenticate) {
		LogNetworkEvent(5, "Qz server, authenticate: sign-on negotiation not asked of this client", VE_OK, ioSession.fConnection);
		ioRequest.SetReplyStatus(kReplyUnknownRequest);
		return;
	}
	VStream& stream = ioRequest.GetRequestStream();
	VUUID userUUID(false);
	VUUID contextUUID(false);
	(void)stream.GetValue(userUUID);
	(void)stream.GetValue(contextUUID);
	VRefPtr<VQzServerUser> user = stream.GetLastError() == VE_OK ? fUsers.FindUserByUUID(userUUID) : VRefPtr<VQzServerUser>();
	// Only the client the user was made for runs its handshake, and only before its login.
	if (!user || user->GetClientUUID() != ioSession.fConnection->GetClientUUID() || user->GetState() != VQzServerUser::EState::kPending) {
		LogNetworkEvent(5, "Qz server, sign-on step refused: no such user waits for this client", VE_OK, ioSession.fConnection);
		ioRequest.SetReplyStatus(kReplyUnknownUser);
		return;
	}
	if (ioSession.fUser != user) {
		if (ioSession.fUser)
			Detach(*ioSession.fUser);
		ioSession.fUser = user;
		Attach(*user);
	}
	VReceivedSignOnStep step(ioRequest);
	// The library's reasons stay here: the log gets the code, the client was answered 8.
	StErrorContextInstaller errors(false);
	std::lock_guard<std::mutex> stepping(fSignOnMutex);
	VNegotiateInternalState* state = user->GetNegotiateState();
	(void)StepNegotiateServer(state, &step);
	if (IsNegotiationPending(state) || !RemovePendingSSOUser(*user))
		return;
	VString login;
	VString domain;
	bool kerberos = false;
	if (GetNegotiateResult(state, &login, &domain, &kerberos)) {
		user->SetSSOInfo(login.ToUTF8(), domain.ToUTF8(), kerberos);
		LogNetworkEvent(4, "Qz server, sign-on, client authenticated as (" + login.ToUTF8() + (domain.IsEmpty() ? "" : "@" + domain.ToUTF8()) + ")", VE_OK, ioSession.fConnection);
	} else {
		// Its login is refused (request 14 asks for a completed handshake).
		LogNetworkEvent(5, "Qz server, sign-on failed", errors.GetLastError(), ioSession.fConnection);
	}
}
