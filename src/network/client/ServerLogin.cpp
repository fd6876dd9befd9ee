/*
 * Opens a client's connections to a server, logs them in, and puts the session to sleep and
 * restores it. ConnectToServer opens the first connection, signs on when the server asks for it,
 * checks that the builds fit, then logs in and receives the resume secret. That secret, with the
 * address, trust and client UUID kept in the session, is what process connections and resumed
 * connections rely on, so none of them can be made before the login has ended. A separate service
 * connection is read by its own thread, which must be stopped and joined before that connection is
 * released. Postpone and Resume exclude each other through fSleepMutex, and fPostponed tells the
 * other methods which state the session is in.
 */
#include "network/client/ServerLogin.h"

#include "network/client/ClientUpgrade.h"
#include "network/client/Handshake.h"
#include "network/client/NetworkLayer.h"
#include "network/client/NetworkLog.h"
#include "network/client/VQzClientPostponeDelegate.h"
#include "network/client/VQzClientProcessManager.h"
#include "network/client/VQzConnection.h"
#include "network/client/WireFrames.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"
#include "platform/base/VSystem.h"
#include "platform/wire/net/NetErrors.h"
#include "platform/wire/net/UlmoWireTools.h"
#include "platform/wire/net/VNetAddress.h"
#include "platform/wire/negotiate/VNegotiate.h"
#include "runtime/errors/VErrorQz.h"

#include <unistd.h>

using namespace ulmo;

namespace {

// Request codes, which the server has to know by the same numbers. Code 14 serves two logins: the
// session's, with a password, and a process connection's, which adds a mark byte and the resume
// secret.
constexpr int16_t kOpenNewClient = 13;
constexpr int16_t kAuthenticateClient = 14;
constexpr int16_t kServiceConnection = 15;
constexpr int16_t kPostponeAndSleep = 98;
constexpr int16_t kSignOnStep = 99;
// A handshake that has not ended after this many steps is given up.
constexpr int kMaxSignOnSteps = 16;

// An error that has a language error number keeps it; the network number is only the fallback for
// the others.
int16_t CodeOf(VError inError)
{
	if (inError == VE_OK)
		return 0;
	int16_t code = LanguageErrorNumberOf(inError);
	return code != 0 ? code : ToNetworkError(inError);
}

VString TextOf(const std::string& inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

// One step of the sign-on handshake on a connection of its own: the user's identity leads the
// request, the handshake writes the rest.
class VSignOnStepRequest final : public INegotiateRequest {
public:
	VSignOnStepRequest(VQzConnection* inConnection, const VUUID& inUserUUID, const VUUID& inContextUUID)
		: fRequest(inConnection, kSignOnStep, false, true)
	{
		(void)fRequest.GetOutputStream()->PutValue(inUserUUID, false);
		(void)fRequest.GetOutputStream()->PutValue(inContextUUID, false);
	}
	VStream* GetRequestStream() override { return fRequest.GetOutputStream(); }
	// True only when the exchange worked and the server returned code 0. After a false,
	// GetErrorCode tells a refusal by the server from a failure without a server code, which
	// SignOn depends on.
	bool Send() override { return fRequest.SendRequest() == VE_OK && fRequest.GetErrorCode() == 0; }
	VStream* GetReplyStream() override { return fRequest.GetReplyStream(); }
	int16_t GetErrorCode() const { return fRequest.GetErrorCode(); }

private:
	VQzClientRequest fRequest;
};

// Holds the detailed error behind the 16-bit code, one per thread. Each opening resets it, so it
// must be read on the same thread before the next opening. It stays VE_OK when the failure came
// from resolving the address or creating the connection.
thread_local VError sLastHandshakeError = VE_OK;

VUUID UUIDOf(const VValueBag& inBag, const char* inKey)
{
	VString text;
	VUUID uuid(false);
	if (inBag.GetString(inKey, text))
		uuid.FromString(text, nullptr);
	return uuid;
}

} // namespace

// On success the caller holds the connection and ends it with CloseConnection; on failure
// *outConnection is null and there is nothing to close. The older transport's branch uses neither
// the resumed UUID, nor the time-outs, nor inReconnect.
int16_t OpenServerConnection(const std::string& inAddress, const VTLSTrust& inTrust, const VUUID& inClientUUID, sLONG inTimeoutMs, VQzConnection** outConnection, const VUUID& inResumedUUID, bool inReconnect, sLONG inIdleTimeoutMs)
{
	*outConnection = nullptr;
	sLastHandshakeError = VE_OK;
	VTLSTrust trust = inTrust;
	// Without a host name from the caller, the server is checked against the host in the address.
	// A leading '^' is removed from the copy first, so "^name:port" is parsed as "name:port";
	// inAddress itself goes on unchanged.
	if (trust.fHostName.empty()) {
		std::string host;
		int32_t port = -1;
		std::string text = inAddress;
		if (!text.empty() && text.front() == '^')
			text.erase(0, 1);
		if (ParseTransportAddress(text, host, port))
			trust.fHostName = host;
	}
	// The older transport's sessions are TLS at their connection, the server checked there:
	// each then tells the client's identifiers alone.
	if (UsesLegacyNetworkLayer()) {
		// A connection that cannot be opened is the opening's error, which it reports: the
		// transport's disconnection events are not reported meanwhile.
		const bool reporting = StartNetwork() && LegacyQueryFlag();
		// Switched back on right after the opening, before its result is looked at, and only if it
		// was on before: an early return must not leave the events silenced.
		SetLogCallback(false);
		VQzConnection* connection = nullptr;
		bool refused = false;
		int16_t opened = OpenLegacyConnection(inAddress, trust, &connection, &refused);
		if (reporting)
			SetLogCallback(true);
		if (opened != 0) {
			// Lets LastHandshakeError tell a server that was not trusted from one that could not
			// be reached.
			if (refused)
				sLastHandshakeError = VE_SRVR_PEER_NOT_TRUSTED;
			return opened;
		}
		if (VError error = WriteClientUUID(connection, inClientUUID, VUUID(false), trust); error != VE_OK) {
			CloseConnection(connection);
			sLastHandshakeError = error;
			return ToNetworkError(error);
		}
		*outConnection = connection;
		return 0;
	}
	VNetAddress* address = nullptr;
	if (int16_t error = ResolveServerAddress(inAddress, &address); error != 0)
		return error;
	// Deletes the address when the function returns, on success as well as on failure.
	std::unique_ptr<VNetAddress> owned(address);
	VQzConnection* connection = nullptr;
	if (int16_t error = CreateClientConnection(address, &connection, inTimeoutMs, inReconnect); error != 0)
		return error;
	// A negative time-out means the client's default; 0 is passed on as it is, which
	// ResumeServerConnection uses while its exchange is under way.
	connection->SetIdleTimeout(inIdleTimeoutMs < 0 ? VQzConnection::GetClientIdleTimeout() : inIdleTimeoutMs);
	if (VError error = WriteClientUUID(connection, inClientUUID, inResumedUUID, trust); error != VE_OK) {
		CloseConnection(connection);
		sLastHandshakeError = error;
		return ToNetworkError(error);
	}
	*outConnection = connection;
	return 0;
}

VError LastHandshakeError()
{
	return sLastHandshakeError;
}

// Opens a new connection that names the sleeping one by its UUID, writes the secret as raw bytes,
// then waits for a one-byte verdict. No request may be sent before that byte has been read, or the
// two sides would no longer agree on what comes next.
int16_t ResumeServerConnection(const std::string& inAddress, const VTLSTrust& inTrust, const VUUID& inClientUUID, const VUUID& inConnectionUUID, const std::array<uBYTE, kResumeSecretSize>& inSecret, sLONG inTimeoutMs, VQzConnection** outConnection)
{
	*outConnection = nullptr;
	VQzConnection* connection = nullptr;
	if (int16_t error = OpenServerConnection(inAddress, inTrust, inClientUUID, inTimeoutMs, &connection, inConnectionUUID, false, 0); error != 0) {
		LogNetworkEvent(6, "Qz client session, restore, failed to create connection");
		return error;
	}
	uBYTE verdict = kResumeRefused;
	VError error = connection->WriteExactly(inSecret.data(), inSecret.size(), 0);
	if (error == VE_OK)
		error = connection->ReadExactly(&verdict, sizeof verdict, inTimeoutMs);
	if (error != VE_OK || verdict != kResumeAccepted) {
		LogNetworkEvent(6, "Qz client session, restore, the server refused the resume", error, connection);
		CloseConnection(connection);
		// A refusal arrives without a transport error, so it needs a code of its own: converting
		// VE_OK would return 0, a success without a connection.
		return error != VE_OK ? ToNetworkError(error) : kNetErrorFailed;
	}
	*outConnection = connection;
	return 0;
}

VQzServerSession::~VQzServerSession()
{
	Close();
}

// Can be called again, as the destructor does: each pointer is nulled once closed. An awake
// session closes its own connection first and the service connection second; a postponed one does
// the reverse, through the last block.
void VQzServerSession::Close()
{
	VQzClientProcessManager::Get().RemoveConnection(this);
	// The session's connection first (woken when it sleeps): its server process ends with it
	// rather than with the client's end.
	if (fConnection && !fPostponed.load()) {
		CloseConnection(fConnection);
		fConnection = nullptr;
	}
	CloseServiceConnection();
	if (fConnection) {
		CloseConnection(fConnection);
		fConnection = nullptr;
	}
}

// The order matters. The flag tells the receiver that the end is wanted, so it reports no error;
// the abort wakes its read, which waits without limit; the join comes before the release because
// the thread still uses the connection. It must not run on the receiver's own thread, which would
// be joining itself.
void VQzServerSession::CloseServiceConnection()
{
	fEndingService.store(true);
	if (fServiceConnection)
		AbortConnection(fServiceConnection);
	if (fReceiver.joinable())
		fReceiver.join();
	if (fServiceConnection) {
		fServiceConnection->Release();
		fServiceConnection = nullptr;
	}
}

// Does nothing and returns 0 when the session already sleeps or has no connection.
int16_t VQzServerSession::Postpone()
{
	std::lock_guard<std::mutex> lock(fSleepMutex);
	VQzClientProcessManager::StRestoring restoring;
	if (fPostponed.load() || !fConnection)
		return 0;
	// The processes' connections that nothing uses sleep first (their server processes wait
	// for them), and resume at their next use; one in use keeps its socket.
	{
		std::lock_guard<std::mutex> lock(fProcessMutex);
		// A sleeping connection is closed too but will come back, so only those closed and not
		// postponed are dropped.
		std::erase_if(fProcessConnections, [](const VRefPtr<VQzConnection>& inOpen) { return inOpen->IsClosed() && !inOpen->IsPostponed(); });
		for (const VRefPtr<VQzConnection>& connection : fProcessConnections) {
			if (!connection->IsPostponed() && !connection->ForcePostponeIfIdle(nullptr))
				LogNetworkEvent(5, "Qz client session, a process connection in use stays awake", VE_OK, connection.Get());
		}
	}
	// The session's connection next: the server marks the user asleep before its service
	// connection ends, which would otherwise say the client is gone.
	int16_t code = 0;
	{
		// The inner block ends the request before its connection is aborted below.
		VQzClientRequest request(fConnection, kPostponeAndSleep, false, false);
		code = CodeOf(request.SendRequest());
	}
	// The session is not marked postponed and keeps its connection, so a later call tries again,
	// although process connections may already sleep and the service connection is gone.
	if (code != 0) {
		LogNetworkEvent(6, "Qz client session, failed to postpone connection", VE_OK, fConnection);
		CloseServiceConnection();
		return code;
	}
	LogNetworkEvent(4, "Qz client session, postponed connection", VE_OK, fConnection);
	(void)AbortConnection(fConnection);
	// The connection object is kept although its socket is aborted: Resume reads its UUID to name
	// the connection to restore.
	fPostponed.store(true);
	CloseServiceConnection();
	return 0;
}

int16_t VQzServerSession::Resume()
{
	std::lock_guard<std::mutex> lock(fSleepMutex);
	// The connections it opens restore no session more: this one is being restored.
	VQzClientProcessManager::StRestoring restoring;
	if (!fPostponed.load())
		return 0;
	// The service connection first, as a reconnection: the network may come back slowly.
	if (fExecutor) {
		// fExecutor is set once a service connection has been asked for; without one this step is
		// skipped. If the session's own connection then fails to resume, the service connection
		// stays open, and the next Resume finds it and returns from this call at once.
		if (int16_t error = CreateServiceConnection(*fExecutor, true); error != 0) {
			LogNetworkEvent(6, "Qz application, failed to restore controller task connection");
			(void)CriticalErrorSlot().Get().ReportCriticalError(kCriticalNetError);
			// A server that answers but refuses the connection dropped the session.
			return error <= kNetErrorNoConnection && error > -10100 ? error : kNetErrorFailed;
		}
	}
	VQzConnection* connection = nullptr;
	// The old connection is replaced only after the new one is accepted. On failure the session
	// stays postponed with its UUID and secret intact, so Resume can be called again.
	if (int16_t error = ResumeServerConnection(fLogin.fAddress, fLogin.fTrust, fClientUUID, fConnection->GetConnectionUUID(), fResumeSecret, fLogin.fTimeoutMs, &connection); error != 0)
		return error;
	LogNetworkEvent(4, "Qz application, resume connection", VE_OK, connection);
	CloseConnection(fConnection);
	fConnection = connection;
	// The resumed connection was opened with a time-out of 0; the login's own setting is applied
	// here, a negative one again meaning the client's default.
	fConnection->SetIdleTimeout(fLogin.fIdleTimeoutMs < 0 ? VQzConnection::GetClientIdleTimeout() : fLogin.fIdleTimeoutMs);
	AttachPostponeDelegate();
	fPostponed.store(false);
	return 0;
}

// Needs the secret to have been read, as it hands over what a resume requires: address, trust and
// secret. The delegate belongs to one connection object, so Resume attaches a new one to the new
// connection. Connections of the older transport get none.
void VQzServerSession::AttachPostponeDelegate()
{
	if (fConnection->IsLegacy())
		return;
	(void)fConnection->AttachPostponeDelegate(std::make_unique<VQzClientPostponeDelegate>(*fConnection, fLogin.fAddress, fLogin.fTrust, fResumeSecret));
}

// The last argument is true here, while the login requests pass false so that their bytes are
// never swapped. fConnection is not checked: the caller must have an awake session.
std::unique_ptr<VQzClientRequest> VQzServerSession::MakeRequest(int16_t inCode)
{
	return std::make_unique<VQzClientRequest>(fConnection, inCode, false, true);
}

// Gives a process a connection of its own under the session's client UUID. It refuses while the
// session sleeps instead of waking it.
int16_t VQzServerSession::OpenProcessConnection(const std::string& inTaskName, VQzConnection** outConnection, const VUUID& inProcessUUID, sLONG inIdleTimeoutMs)
{
	*outConnection = nullptr;
	if (fPostponed.load() || !fConnection)
		return kNetErrorNoConnection;
	VQzConnection* connection = nullptr;
	if (int16_t error = OpenServerConnection(fLogin.fAddress, fLogin.fTrust, fClientUUID, fLogin.fTimeoutMs, &connection, VUUID(false), false, inIdleTimeoutMs); error != 0)
		return error;
	int16_t code = 0;
	{
		// The session wiped its password at login, so the secret received then vouches for this
		// connection; the mark byte before it sets this login apart from the session's.
		VQzClientRequest login(connection, kAuthenticateClient, false, true);
		VStream& out = *login.GetOutputStream();
		(void)out.PutValue(TextOf(inTaskName), false);
		(void)out.PutValue(TextOf(fLogin.fUserName), false);
		(void)out.PutValue(VString(), false);
		(void)out.PutValue(inProcessUUID, false);
		(void)out.PutByte(kProcessLoginMark);
		(void)out.PutData(fResumeSecret.data(), fResumeSecret.size());
		code = CodeOf(login.SendRequest());
	}
	if (code != 0) {
		LogNetworkEvent(5, "Qz client session, process connection refused, Qz error " + std::to_string(code), VE_OK, connection);
		CloseConnection(connection);
		return code;
	}
	if (!connection->IsLegacy())
		(void)connection->AttachPostponeDelegate(std::make_unique<VQzClientPostponeDelegate>(*connection, fLogin.fAddress, fLogin.fTrust, fResumeSecret));
	{
		std::lock_guard<std::mutex> lock(fProcessMutex);
		// Connections that ended for good are removed at each opening, which keeps the list from
		// growing as processes come and go. Postpone walks this list under the same mutex.
		std::erase_if(fProcessConnections, [](const VRefPtr<VQzConnection>& inOpen) { return inOpen->IsClosed() && !inOpen->IsPostponed(); });
		fProcessConnections.emplace_back(connection);
	}
	*outConnection = connection;
	return 0;
}

// Tries the older transport first and the other one only after the four codes listed. Any other
// result, such as a refused login, is final, since the server was reached. The layer is a global
// setting that later openings follow: it stays on the one that worked, and goes back to the older
// one when both fail.
int16_t VQzServerSession::ConnectToServerOnEitherLayer(const VServerLogin& inLogin, std::unique_ptr<VQzServerSession>& outSession, VValueBag& outAnswer)
{
	SetLegacyNetworkLayer(true);
	int16_t code = ConnectToServer(inLogin, outSession, outAnswer);
	switch (code) {
		case kLegacyServerMissing:
		case kLegacyLayerBusy:
		case -10001:
		case -10002:
			break;
		default:
			return code;
	}
	// The first attempt may have filled part of the answer, which must not mix with the second
	// one's.
	outAnswer.Destroy();
	SetLegacyNetworkLayer(false);
	code = ConnectToServer(inLogin, outSession, outAnswer);
	if (code == 0 || code == kUpgradeStarted) {
		// Nothing runs over the older transport: its thread ends.
		StopNetwork();
		return code;
	}
	SetLegacyNetworkLayer(true);
	return code;
}

// Until the last lines the session belongs to a local pointer, so every early return destroys it
// and its destructor closes the connection. outSession is therefore empty unless the result is 0.
int16_t VQzServerSession::ConnectToServer(const VServerLogin& inLogin, std::unique_ptr<VQzServerSession>& outSession, VValueBag& outAnswer)
{
	outSession.reset();
	std::unique_ptr<VQzServerSession> session(new VQzServerSession);
	session->fLogin = inLogin;
	// One UUID for the whole session: the service, process and resumed connections send it too,
	// which ties them to this client.
	session->fClientUUID = VUUID::Generate();
	if (int16_t error = OpenServerConnection(inLogin.fAddress, inLogin.fTrust, session->fClientUUID, inLogin.fTimeoutMs, &session->fConnection, VUUID(false), false, inLogin.fIdleTimeoutMs); error != 0)
		return error;

	// The login requests are made before the server's byte order is known: never swapped.
	VQzClientRequest open(session->fConnection, kOpenNewClient, false, false);
	VValueBag clientBag;
	clientBag.SetString("persistent_peer_id", TextOf(inLogin.fPersistentPeerID));
	// The zeroed array and the size less one keep an ending zero even when the name fills the
	// buffer.
	char machine[256] = {};
	gethostname(machine, sizeof machine - 1);
	clientBag.SetString("machine_name", TextOf(machine));
	clientBag.SetBool("sso_protocol", true);
	VString text;
	VSystem::GetHostName(text);
	clientBag.SetString("host_name", text);
	VSystem::GetLoginUserName(text);
	clientBag.SetString("user_name", text);
	clientBag.SetString("system_login_name", text);
	clientBag.SetString("task_name", TextOf(inLogin.fTaskName));
	clientBag.SetLong("host_type", 1);
	clientBag.SetLong8("client_version", sLONG8(inLogin.fBuild.fClientVersion));
	if (clientBag.WriteToStream(open.GetOutputStream()) != VE_OK)
		return kNetErrorMemory;
	if (int16_t code = CodeOf(open.SendRequest()); code != 0)
		return code;
	if (outAnswer.ReadFromStream(open.GetReplyStream()) != VE_OK)
		return kNetErrorFailed;
	// The sign-on replaces session->fConnection, so the login request has to be made after it, on
	// the new connection.
	if (outAnswer.GetBoolOrDefault("sso_authenticate", false)) {
		if (int16_t error = session->SignOn(outAnswer); error != 0)
			return error;
	}
	bool upgrade = false;
	// Done before the login, so that no password goes to a server whose build does not fit.
	if (int16_t refused = CheckServerCompatibility(outAnswer, inLogin.fBuild, &upgrade); refused != 0) {
		LogNetworkEvent(5, std::string("Qz client, connection refused: ") + CompatibilityRefusalText(refused), VE_OK, session->fConnection);
		session->fConnection->DisableIdleTimeout();
		if (!upgrade || !inLogin.fMayUpgrade)
			return refused;
		// The server offers the build it works with: the client upgrades itself from it.
		int16_t detail = 0;
		// The detail is put in the answer whatever the result. The session is not handed out even
		// when the upgrade has started.
		const int16_t result = UpgradeClientFromServer(*session, inLogin.fBuild, &detail);
		outAnswer.SetLong("upgrade_error", detail);
		return result;
	}

	VQzClientRequest login(session->fConnection, kAuthenticateClient, false, false);
	VStream& out = *login.GetOutputStream();
	VString password = TextOf(inLogin.fPassword);
	(void)out.PutValue(TextOf(inLogin.fTaskName), false);
	(void)out.PutValue(TextOf(inLogin.fUserName), false);
	(void)out.PutValue(password, false);
	(void)out.PutValue(VUUID::Generate(), false);
	// The local copy is cleared as soon as it is written to the request, before the exchange that
	// may return early.
	password.Clear();
	if (int16_t code = CodeOf(login.SendRequest()); code != 0)
		return code;
	// The secret a resume of the session's connections carries.
	if (login.GetReplyStream()->GetData(session->fResumeSecret.data(), session->fResumeSecret.size()) != VE_OK)
		return kNetErrorFailed;
	// The structure the server offers is writable for this user only when the server says so
	// after the login (a server that does not say keeps the opening's answer).
	uBYTE writable = login.GetReplyStream()->GetByte();
	// The reply is read in a fixed order: secret, this byte, then the user number. The byte can
	// only take the right away: true at the opening with 0 here gives false, and false with 1
	// stays false. When the byte is absent the opening's answer stands.
	if (login.GetReplyStream()->GetLastError() == VE_OK)
		outAnswer.SetBool("is_structure_writable", outAnswer.GetBoolOrDefault("is_structure_writable", false) && writable == 1);
	// Who the server logged in: the number of the user the name and password are, and the name.
	const sLONG userNumber = login.GetReplyStream()->GetLong();
	// The number and the name are set together or not at all, so a caller that finds one key can
	// count on the other.
	if (login.GetReplyStream()->GetLastError() == VE_OK && userNumber > 0) {
		outAnswer.SetLong("login_user_number", userNumber);
		outAnswer.SetString("login_user_name", TextOf(inLogin.fUserName));
	}
	// The request's copy of the password goes with the request; the login keeps none.
	session->fLogin.fPassword.assign(session->fLogin.fPassword.size(), '\0');
	// clear() alone would only shorten the string, hence the overwriting just before it. The
	// caller's inLogin is not touched.
	session->fLogin.fPassword.clear();
	// Idle past its time-out, the connection now sleeps on the server and comes back.
	session->AttachPostponeDelegate();
	// Registered only once the login is complete. The manager gets the plain pointer, which stays
	// valid when the unique_ptr is moved, and Close takes it out again.
	VQzClientProcessManager::Get().AddConnection(session.get());
	outSession = std::move(session);
	return 0;
}

// Runs the handshake with a new connection for each step and keeps the last one as the session's,
// on which the login then continues.
int16_t VQzServerSession::SignOn(VValueBag& ioAnswer)
{
	VString principal;
	ioAnswer.GetString("sso_spn", principal);
	const VUUID userUUID = UUIDOf(ioAnswer, "server_user_uuid");
	const VUUID contextUUID = UUIDOf(ioAnswer, "dbqz_context_uuid");
	// The library's reasons are not the caller's: a failed handshake is one refusal.
	StErrorContextInstaller errors(false);
	VNegotiateInternalState* state = NewNegotiateClient(principal);
	if (!state) {
		LogNetworkEvent(6, "Qz client session, sign-on: the GSS-API library is missing", errors.GetLastError(), fConnection);
		return kSignOnRefused;
	}
	// The opening's connection is not used for the handshake; each step below opens its own.
	CloseConnection(fConnection);
	fConnection = nullptr;
	int16_t error = 0;
	for (int step = 0; step < kMaxSignOnSteps && error == 0 && IsNegotiationPending(state); ++step) {
		VQzConnection* connection = nullptr;
		if ((error = OpenServerConnection(fLogin.fAddress, fLogin.fTrust, fClientUUID, fLogin.fTimeoutMs, &connection, VUUID(false), false, fLogin.fIdleTimeoutMs)) != 0)
			break;
		VSignOnStepRequest request(connection, userUUID, contextUUID);
		// A step that fails without a server code leaves error at 0; the outcome is then decided
		// by the negotiation's result after the loop.
		if (StepNegotiateClient(state, &request) != VE_OK && request.GetErrorCode() != 0)
			error = request.GetErrorCode();
		// The connection is also kept on an error, so that the session closes it. If 16 steps pass
		// without an end, fConnection stays null and the sign-on is refused below.
		if (!IsNegotiationPending(state) || error != 0) {
			fConnection = connection;
			break;
		}
		CloseConnection(connection);
	}
	VString login;
	VString domain;
	bool kerberos = false;
	// The result has to be read before the state is deleted. A server error then takes precedence
	// over the general refusal.
	const bool done = GetNegotiateResult(state, &login, &domain, &kerberos);
	DeleteNegotiateState(state);
	if (error != 0)
		return error;
	if (!done || !fConnection) {
		LogNetworkEvent(6, "Qz client session, sign-on refused", errors.GetLastError(), fConnection);
		return kSignOnRefused;
	}
	ioAnswer.SetString("sso_login", login);
	ioAnswer.SetString("sso_domain", domain);
	ioAnswer.SetBool("sso_kerberos", kerberos);
	return 0;
}

// Returns 0 at once when a service connection exists, even if its receiver has ended;
// CloseServiceConnection must come first to replace it. The executor is kept by address for Resume
// and for the thread, so it has to outlive both uses.
int16_t VQzServerSession::CreateServiceConnection(IServerMessageExecutor& inExecutor, bool inReconnect)
{
	if (fServiceConnection)
		return 0;
	fExecutor = &inExecutor;
	VQzConnection* connection = nullptr;
	if (int16_t error = OpenServerConnection(fLogin.fAddress, fLogin.fTrust, fClientUUID, fLogin.fTimeoutMs, &connection, VUUID(false), inReconnect, fLogin.fIdleTimeoutMs); error != 0)
		return error;
	VQzClientRequest attach(connection, kServiceConnection, false, false);
	if (int16_t code = CodeOf(attach.SendRequest()); code != 0) {
		CloseConnection(connection);
		return code;
	}
	connection->SetForControllerTask(true);
	// The connection and both flags are set before the thread starts, because Receive reads them
	// from its first moments.
	fServiceConnection = connection;
	fEndingService.store(false);
	fReceiving.store(true);
	fReceiver = std::thread([this, &inExecutor] { Receive(inExecutor); });
	return 0;
}

// Runs on the receiver's thread until a read fails. Frames other than server messages are skipped,
// and the orderer passes the messages on to the executor.
void VQzServerSession::Receive(IServerMessageExecutor& inExecutor)
{
	VServerMessageOrderer orderer(inExecutor, fObserver);
	VError error = VE_OK;
	for (;;) {
		VFrameHeader header;
		std::vector<uBYTE> body;
		// The wait of -1 has no limit, so a quiet server does not end the loop; closing the
		// service connection does, by aborting it.
		if ((error = ReadFrame(*fServiceConnection, kDefaultMaxBody, false, -1, header, body)) != VE_OK)
			break;
		if (header.fCode != kReplyServerMessage)
			continue;
		VConstPtrStream stream(body.data(), body.size());
		(void)stream.OpenReading();
		orderer.Receive(VServerMessageBox::CreateFromStream(stream));
	}
	fReceiving.store(false);
	// An end that the session asked for, or one during sleep, is silent; any other is logged and
	// reported as a critical network error. The connection is not released here: that is left to
	// CloseServiceConnection, after the join.
	if (fEndingService.load() || VQzClientProcessManager::Get().IsSleeping())
		return;
	LogNetworkEvent(6, "Service connection, peek next, Qz error " + std::to_string(ToNetworkError(error)), error, fServiceConnection);
	(void)CriticalErrorSlot().Get().ReportCriticalError(kCriticalNetError);
}
