/*
 * Gives a web request its session and takes it back afterwards. A request's cookie is matched
 * against the session list; failing that, an idle reusable session is popped or, once a place is
 * free, a new one is made and its task started. The session goes out retained and in use, carrying
 * the response, and EndSessionRequest undoes all three. The list and the count of reserved places
 * are guarded by the sessions lock, while waiting for a busy session happens outside it. Sessions
 * are ended by shortening their time-out, and their own task then takes them off the list.
 */
#include "web/processes/VQzWebSessionManager.h"

#include "database/application/VQzDatabase.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "platform/wire/http/VHTTPHeader.h"
#include "resources/TextNoCase.h"
#include "web/server/VWebSettings.h"

#include <algorithm>
#include <chrono>

using namespace ulmo;

namespace {

sLONG8 WallClockMilliseconds()
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

// --- VQzWebSession

VQzWebSession::VQzWebSession(sLONG inSessionTimeout, sLONG inProcessTimeout, const VString& inClientAddress, const VUUID& inClientUUID)
	: VQzWebProcess(inProcessTimeout, VString(), VUUID(), VUUID(), inClientUUID, false)
	, fSessionTimeout(inSessionTimeout)
	, fClientAddress(inClientAddress)
{
	// Called here because the base constructor can only reach the base version of this virtual
	// method; fSessionTimeout is already set when the body runs.
	TouchExpiry();
}

void VQzWebSession::TouchExpiry()
{
	VQzWebProcess::TouchExpiry();
	// Two clocks are kept: wall time for reporting, steady time for the eviction order, so that
	// setting the system clock does not reorder sessions. Widening comes before the
	// multiplication: 3,000,000 s gives 3,000,000,000 ms, which a signed 32-bit value cannot hold.
	// Without a session time-out both stay 0.
	if (fSessionTimeout > 0) {
		fSessionExpiry.store(WallClockMilliseconds() + sLONG8(fSessionTimeout) * 1000);
		fSessionExpiryClock.store(GetWebProcessClock() + sLONG8(fSessionTimeout) * 1000);
	}
}

VError VQzWebSession::Execute(VMessage* inMessage)
{
	VError err = VQzWebProcess::Execute(inMessage);
	// Counted even when the execution failed, because EndSessionRequest relies on the count to
	// recognise a session's first request.
	CountRequestAnswered(nullptr);
	return err;
}

void VQzWebSession::CountRequestAnswered(IHTTPResponse* inResponse)
{
	++fRequestCount;
	// The pool is stopped with the web server: a request served after it closes its connection.
	if (!VQzWebSessionManager::Get().IsStarted()) {
		VRefPtr<IHTTPResponse> response(inResponse);
		if (!response)
			response = GetCurrentResponse();
		if (response)
			response->SetWantsToCloseConnection(true);
	}
}

void VQzWebSession::OnTaskEnded(VDBLanguageContext* inContext)
{
	// The suspend method is language code, so a task being killed does not run it. Reusable
	// sessions and those with time-out 0, which serve one request, skip it too.
	if (!VTask::GetCurrent()->IsDying() && VWebSettings::Get().GetAutomaticSessionManagement() && !fReusable && GetTimeout() != 0)
		RunSessionSuspendMethod(inContext);
	VQzWebSessionManager::Get().RemoveSession(GetIdentifier());
}

// The reference is taken under the lock, so a concurrent SetCurrentResponse(nullptr) cannot
// release the response between reading the pointer and retaining it.
VRefPtr<IHTTPResponse> VQzWebSession::GetCurrentResponse() const
{
	StLocker<VCriticalSection> lock(fProcessLock);
	return fCurrentResponse;
}

void VQzWebSession::SetCurrentResponse(IHTTPResponse* inResponse)
{
	StLocker<VCriticalSection> lock(fProcessLock);
	fCurrentResponse.Set(inResponse);
}

// A reusable session passes for any client because it is handed from one to another, and a session
// without a recorded address has nothing to compare. Otherwise the whole text must match apart
// from letter case, so "FE80::1" equals "fe80::1".
bool VQzWebSession::MatchesClientAddress(const VString& inAddress) const
{
	return fReusable || fClientAddress.IsEmpty() || EqualsNoCase(fClientAddress.ToUTF8(), inAddress.ToUTF8());
}

// --- The session side of the manager

VString VQzWebSessionManager::GetSessionCookieName()
{
	VString name = VWebSettings::Get().GetSessionCookieName();
	return name.IsEmpty() ? VString("QzSID") : name;
}

VError VQzWebSessionManager::GetWebSession(IHTTPResponse* inResponse, VQzWebSession** outSession)
{
	if (!outSession)
		return VE_INDEX_OUT_OF_RANGE;
	*outSession = nullptr;
	if (!inResponse)
		return vThrowError(VE_HTTP_INTERNAL_ERROR);
	VError err = VE_OK;
	VRefPtr<VQzWebSession> session(FindOrCreateSession(inResponse, err), false);
	if (err == VE_OK && session)
		session->SetCurrentResponse(inResponse);
	else
		session = nullptr;
	// A missing session without an error of its own still has to reach the caller as a failure,
	// here 503.
	if (err == VE_OK && !session)
		err = VE_HTTP_SERVICE_UNAVAILABLE;
	if (err == VE_OK)
		SetSessionCookie(inResponse, session.Get());
	else if (err == VE_HTTP_BAD_REQUEST)
		ClearSessionCookie(inResponse);
	*outSession = session.Forget();
	return err;
}

bool VQzWebSessionManager::TryGetLiveWebSession(IHTTPResponse* inResponse, VQzWebSession** outSession)
{
	if (!outSession || !inResponse)
		return false;
	*outSession = nullptr;
	VWebSettings& settings = VWebSettings::Get();
	if (!fStarted.load() || !settings.GetAutomaticSessionManagement())
		return false;
	const IHTTPRequest& request = inResponse->GetRequest();
	VString cookie;
	if (!request.GetCookie(GetSessionCookieName(), cookie) || cookie.IsEmpty())
		return false;
	// Declared outside the locked block so that, on the early return, the lock is released before
	// this reference is dropped.
	VRefPtr<VQzWebSession> session;
	{
		StLocker<VCriticalSection> lock(fSessionsLock);
		session.Adopt(FindSessionByID(cookie));
		if (!session || !session->IsAlive())
			return false;
		session->IncrementUseCount();
	}
	// TryBeginUse does not wait. When it fails nothing was begun, so only the count raised under
	// the lock is taken back, without EndUse.
	if (!session->TryBeginUse()) {
		session->DecrementUseCount();
		return false;
	}
	const VString address = request.GetPeerIP();
	// A client mismatch is not answered here: the use is ended and the cookie left alone, so that
	// GetWebSession decides on the 400.
	if (!address.IsEmpty() && settings.GetSessionIPAddressValidation() && !session->MatchesClientAddress(address)) {
		session->EndUse();
		return false;
	}
	session->SetUserUUID(request.GetClientUUID());
	session->SetCurrentResponse(inResponse);
	SetSessionCookie(inResponse, session.Get());
	*outSession = session.Forget();
	return true;
}

VQzWebSession* VQzWebSessionManager::FindOrCreateSession(IHTTPResponse* inResponse, VError& outError)
{
	outError = VE_OK;
	if (!inResponse) {
		outError = vThrowError(VE_INDEX_OUT_OF_RANGE);
		return nullptr;
	}
	VWebSettings& settings = VWebSettings::Get();
	const IHTTPRequest& request = inResponse->GetRequest();
	const VString address = request.GetPeerIP();
	const VUUID client = request.GetClientUUID();
	VString cookie;
	if (!request.GetCookie(GetSessionCookieName(), cookie))
		cookie.Clear();

	const bool automatic = settings.GetAutomaticSessionManagement();
	const bool reuse = settings.GetReuseContext();
	VRefPtr<VQzWebSession> session;
	bool created = false;
	if (automatic && !cookie.IsEmpty())
		session.Adopt(RetainLiveSessionByID(cookie));
	if (!session && reuse)
		session.Adopt(PopReusableSession());
	// Passing true to both calls belongs together: MakeRoom counts a reserved place and
	// CreateSessionIn gives it back. A reservation not handed on would lower the room for good.
	if (!session) {
		outError = MakeRoom(true);
		if (outError == VE_OK) {
			session.Adopt(CreateSessionIn(address, client, true));
			created = true;
		}
	}
	// A session just created recorded this very address, so only found or popped ones are checked.
	// The use must be ended before returning, since the caller gets no pointer to end it with.
	if (session && !created && !address.IsEmpty() && settings.GetSessionIPAddressValidation() && !session->MatchesClientAddress(address)) {
		session->EndUse();
		outError = VE_HTTP_BAD_REQUEST;
		return nullptr;
	}
	if (session)
		session->SetUserUUID(client);
	else if (outError == VE_OK)
		outError = VE_HTTP_SERVICE_UNAVAILABLE;
	return session.Forget();
}

VQzWebSession* VQzWebSessionManager::RetainLiveSessionByID(const VString& inIdentifier)
{
	if (inIdentifier.IsEmpty())
		return nullptr;
	VRefPtr<VQzWebSession> session;
	{
		StLocker<VCriticalSection> lock(fSessionsLock);
		session.Adopt(FindSessionByID(inIdentifier));
		if (session && session->IsAlive())
			session->IncrementUseCount();
		else
			session = nullptr;
	}
	// BeginUse can wait for another request of the same session, so it runs after the sessions
	// lock is released; otherwise one slow request would hold up the lookups of the others.
	if (session)
		session->BeginUse();
	return session.Forget();
}

VQzWebSession* VQzWebSessionManager::PopReusableSession()
{
	if (!VWebSettings::Get().GetReuseContext())
		return nullptr;
	VRefPtr<VQzWebSession> session;
	{
		StLocker<VCriticalSection> lock(fSessionsLock);
		// The queue holds bare pointers, hence Set, which retains, where a FindSessionByID result
		// is adopted. A popped session that is no longer alive is dropped and null returned; the
		// caller then creates a new one.
		session.Set(fReusableSessions.PopFront());
		if (session && session->IsAlive())
			session->IncrementUseCount();
		else
			session = nullptr;
	}
	if (session)
		session->BeginUse();
	return session.Forget();
}

VError VQzWebSessionManager::MakeRoomForSession()
{
	return MakeRoom(false);
}

VError VQzWebSessionManager::MakeRoom(bool inReserve)
{
	VWebSettings& settings = VWebSettings::Get();
	StLocker<VCriticalSection> lock(fSessionsLock);
	// Testing for room and reserving it happen under the same lock, so two requests cannot both
	// claim the last place.
	auto answer = [&](bool inRoom) {
		if (inRoom && inReserve)
			++fReservedPlaces;
		return inRoom ? VE_OK : VE_HTTP_SERVICE_UNAVAILABLE;
	};
	// With neither mode on, a session serves a single request, so none is evicted and the process
	// limit applies instead.
	if (!settings.GetAutomaticSessionManagement() && !settings.GetReuseContext())
		return answer(sLONG(CountTakenPlaces()) < settings.GetMaxConcurrentProcesses());
	const size_t most = size_t(std::max<sLONG>(0, settings.GetMaxSessions()));
	// Evicts idle sessions, earliest expiry first, until a place is free or none is idle. With a
	// maximum of 100, 98 listed and 2 reserved, one eviction leaves 99 and the reservation brings
	// it back to 100. Sessions without a session time-out all compare as 0, and the stable sort
	// keeps their list order. A negative maximum counts as 0, which never gives room.
	while (CountTakenPlaces() >= most) {
		std::stable_sort(fSessions.begin(), fSessions.end(), [](const VRefPtr<VQzWebSession>& a, const VRefPtr<VQzWebSession>& b) { return a->GetSessionExpiryClock() < b->GetSessionExpiryClock(); });
		auto idle = std::find_if(fSessions.begin(), fSessions.end(), [](const VRefPtr<VQzWebSession>& s) { return !s->IsInUse() && s->IsAlive() && !s->HasPendingMessage(); });
		if (idle == fSessions.end())
			break;
		// This reference keeps the session valid after the erase, for the SetTimeout that ends its
		// task.
		VRefPtr<VQzWebSession> evicted(*idle);
		if (evicted->IsReusable())
			fReusableSessions.Remove(evicted.Get());
		fSessions.erase(idle);
		evicted->SetTimeout(1);
		if (CountTakenPlaces() < most)
			break;
		VTask::Yield();
	}
	return answer(CountTakenPlaces() < most);
}

VQzWebSession* VQzWebSessionManager::CreateSession(const VString& inClientAddress, const VUUID& inClientUUID)
{
	return CreateSessionIn(inClientAddress, inClientUUID, false);
}

VQzWebSession* VQzWebSessionManager::CreateSessionIn(const VString& inClientAddress, const VUUID& inClientUUID, bool inReserved)
{
	// The place reserved is given back however this ends; listed, the session takes it.
	struct StReservation {
		VQzWebSessionManager& fManager;
		bool fHeld;
		void Release()
		{
			if (fHeld)
				--fManager.fReservedPlaces;
			// Cleared so that the destructor does not give the same place back twice.
			fHeld = false;
		}
		~StReservation()
		{
			if (fHeld) {
				StLocker<VCriticalSection> lock(fManager.fSessionsLock);
				Release();
			}
		}
	} reservation{ *this, inReserved };
	if (!IsStarted())
		return nullptr;
	VWebSettings& settings = VWebSettings::Get();
	sLONG sessionTimeout = 0, processTimeout = 0;
	bool reusable = false;
	if (settings.GetAutomaticSessionManagement()) {
		sessionTimeout = settings.GetInactiveSessionTimeout();
		processTimeout = settings.GetInactiveProcessTimeout();
		StLocker<VCriticalSection> lock(fSessionsLock);
		// The request's own reservation must not count against it: with a maximum of 100, 99
		// listed plus its own place is 100, less 1 is 99, and creation goes on.
		if (sLONG(CountTakenPlaces() - (inReserved ? 1 : 0)) >= settings.GetMaxSessions())
			return nullptr;
	} else if (settings.GetReuseContext()) {
		processTimeout = settings.GetInactiveProcessTimeout();
		reusable = true;
	}
	VRefPtr<VQzWebSession> session(new (std::nothrow) VQzWebSession(sessionTimeout, processTimeout, inClientAddress, inClientUUID), false);
	if (!session) {
		vThrowError(VE_MEMORY_FULL);
		return nullptr;
	}
	if (session->StartTaskWithDefaultName() != VE_OK)
		return nullptr;
	{
		StLocker<VCriticalSection> lock(fSessionsLock);
		// Released under the same lock as the push_back below, so no other request can see the
		// place as free in between.
		reservation.Release();
		// The pool stopped while the task started: the session ends as the stop ended the
		// others, never listed (the stop clears the list under this lock).
		if (!IsStarted()) {
			session->SetTimeout(1);
			return nullptr;
		}
		fSessions.push_back(session);
		session->IncrementUseCount();
	}
	session->BeginUse();
	session->SetReusable(reusable);
	return session.Forget();
}

void VQzWebSessionManager::EndSessionRequest(VQzWebSession*& ioSession)
{
	VQzWebSession* session = ioSession;
	// Cleared first, so a second call with the same variable does nothing.
	ioSession = nullptr;
	if (!session)
		return;
	VRefPtr<IHTTPResponse> response = session->GetCurrentResponse();
	if (response) {
		// A session whose first request failed is not kept: 404 / 100 is 4, and with a count of 1
		// it gets a one-second time-out. The same 404 on a second request leaves it alone.
		const sLONG family = response->GetResponseStatus() / 100;
		if (session->GetRequestCount() == 1 && (family == 4 || family == 5))
			session->SetTimeout(1);
	}
	session->SetCurrentResponse(nullptr);
	session->SetUserUUID(VUUID());
	session->EndUse();
	if (VWebSettings::Get().GetReuseContext() && session->IsReusable())
		fReusableSessions.Push(session);
	session->Release();
}

VQzWebSession* VQzWebSessionManager::FindSessionByID(const VString& inIdentifier)
{
	if (inIdentifier.IsEmpty())
		return nullptr;
	// Some callers already hold this lock, so it has to be re-entrant.
	StLocker<VCriticalSection> lock(fSessionsLock);
	for (VRefPtr<VQzWebSession>& session : fSessions)
		if (EqualStringsNoCase(session->GetIdentifier(), inIdentifier)) {
			session->Retain();
			return session.Get();
		}
	return nullptr;
}

void VQzWebSessionManager::RemoveSession(const VString& inIdentifier)
{
	StLocker<VCriticalSection> lock(fSessionsLock);
	auto it = std::find_if(fSessions.begin(), fSessions.end(), [&](const VRefPtr<VQzWebSession>& s) { return EqualStringsNoCase(s->GetIdentifier(), inIdentifier); });
	if (it == fSessions.end())
		return;
	// The reusable queue must lose its bare pointer before the list drops its reference, or it
	// could later hand out a destroyed session.
	VRefPtr<VQzWebSession> keep(*it);
	if (keep->IsReusable())
		fReusableSessions.Remove(keep.Get());
	fSessions.erase(it);
}

void VQzWebSessionManager::ExpireAllSessions()
{
	StLocker<VCriticalSection> lock(fSessionsLock);
	// Sessions stay listed here; each leaves when its task ends and calls RemoveSession. Time-out
	// 0 is left as it is, since such a session ends after its request anyway.
	for (VRefPtr<VQzWebSession>& session : fSessions)
		if (session->GetTimeout() != 0)
			session->SetTimeout(1);
}

void VQzWebSessionManager::ExpireSessionsByID(const VString& inIdentifier)
{
	StLocker<VCriticalSection> lock(fSessionsLock);
	for (VRefPtr<VQzWebSession>& session : fSessions)
		if (EqualStringsNoCase(session->GetIdentifier(), inIdentifier))
			session->SetTimeout(1);
}

void VQzWebSessionManager::SetSessionCookie(IHTTPResponse* inResponse, VQzWebSession* inSession)
{
	VWebSettings& settings = VWebSettings::Get();
	const VString name = GetSessionCookieName();
	// A session with time-out 0 gets no cookie, as no later request could find it. A cookie of
	// that name already on the response is kept.
	if (!inResponse || !inSession || !settings.GetAutomaticSessionManagement() || inSession->GetTimeout() == 0 || inResponse->HasCookie(name))
		return;
	WriteSessionCookie(inResponse, name, inSession->GetIdentifier(), settings.GetSessionCookieDomain(), settings.GetSessionCookiePath(), settings.GetInactiveSessionTimeout());
}

void VQzWebSessionManager::ClearSessionCookie(IHTTPResponse* inResponse)
{
	VWebSettings& settings = VWebSettings::Get();
	const VString name = GetSessionCookieName();
	VString value;
	if (!inResponse || !settings.GetAutomaticSessionManagement() || !inResponse->GetRequest().GetCookie(name, value))
		return;
	// A maximum age of 0 makes the browser discard the cookie, but only if name, domain and path
	// equal those it was set with, so they come from the same settings as in SetSessionCookie.
	WriteSessionCookie(inResponse, name, value, settings.GetSessionCookieDomain(), settings.GetSessionCookiePath(), 0);
}

void VQzWebSessionManager::WriteSessionCookie(IHTTPResponse* inResponse, const VString& inName, const VString& inValue, const VString& inDomain, const VString& inPath, sLONG inMaxAge)
{
	std::string agent;
	(void)inResponse->GetRequest().GetHTTPHeaders().GetHeaderValue("User-Agent", agent);
	const bool oldBrowser = !agent.empty() && FindNoCase(agent, "msie") != std::string::npos;
	// Secure on every TLS exchange (the response adds it), HttpOnly, SameSite=Lax.
	(void)inResponse->AddCookie(inName, inValue, VString(), inDomain, inPath, inResponse->IsSecure(), true, inMaxAge, oldBrowser);
}
