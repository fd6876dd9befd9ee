#pragma once

// A client's session with the server: the connection opened with the handshake and checked
// against the trust, the opening request (13) with the client's bag, the login (14), and the
// service connection (15) on which the server's boxes arrive and are executed in order.

#include "network/client/ClientVersions.h"
#include "network/client/ServerMessages.h"
#include "network/client/VQzClientRequest.h"
#include "network/client/WireFrames.h"
#include "platform/base/VUUID.h"
#include "platform/base/VValueBag.h"
#include "platform/wire/net/VTCPEndPoint.h"

#include <array>
#include <atomic>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class VQzConnection;

// The idle time-out that stands for the default client idle time-out
// (VQzConnection::GetClientIdleTimeout), read when the connection opens.
constexpr ulmo::sLONG kDefaultClientIdleTimeoutMs = -1;

// Opens a connection to the address and runs the client side of the handshake: one
// reference, or null with the network error. A connection UUID other than the null one
// resumes that connection. A reconnection's tries are CreateClientConnection's. A connection
// of the default layer carries the idle time-out from its opening (SetIdleTimeout); it takes
// effect once a session gives the connection its postpone delegate.
int16_t OpenServerConnection(const std::string& inAddress, const ulmo::VTLSTrust& inTrust, const ulmo::VUUID& inClientUUID, ulmo::sLONG inTimeoutMs, VQzConnection** outConnection, const ulmo::VUUID& inResumedUUID = ulmo::VUUID(false), bool inReconnect = false,
	ulmo::sLONG inIdleTimeoutMs = kDefaultClientIdleTimeoutMs);
// The handshake's own error behind the last OpenServerConnection of this thread that failed in
// it (VE_OK after one that did not reach it or succeeded): VE_SRVR_PEER_NOT_TRUSTED when the
// server's certificate did not match the trust, which the network error (kNetErrorFailed)
// does not tell apart; over the older transport, that error or VE_OK.
ulmo::VError LastHandshakeError();

// A new connection that resumes the postponed connection of the UUIDs on the server, with the
// session's resume secret: one reference, or null with the network error (kNetErrorFailed
// when the server refused the resume).
int16_t ResumeServerConnection(const std::string& inAddress, const ulmo::VTLSTrust& inTrust, const ulmo::VUUID& inClientUUID, const ulmo::VUUID& inConnectionUUID, const std::array<ulmo::uBYTE, kResumeSecretSize>& inSecret, ulmo::sLONG inTimeoutMs,
	VQzConnection** outConnection);

struct VServerLogin {
	std::string fAddress;
	std::string fUserName;
	std::string fPassword;
	std::string fTaskName = "Application process";
	// Kept by the client between its connections; empty for none.
	std::string fPersistentPeerID;
	ulmo::VTLSTrust fTrust;
	ulmo::sLONG fTimeoutMs = 30000;
	// The idle time-out of the session's connections, the service connection's included: the
	// session's connection idle that long gives up its socket (request 97) and resumes at its
	// next request. The service connection waits for the server's boxes: it is never idle.
	ulmo::sLONG fIdleTimeoutMs = kDefaultClientIdleTimeoutMs;
	// Checked against the server's ranges before the login.
	VClientBuild fBuild;
	// A build outside the ranges upgrades itself from the server (an application's opening);
	// otherwise it is refused with kIncompatibleBuild.
	bool fMayUpgrade = false;
};

// The opening's answers that send it from the older transport to the default layer.
constexpr int16_t kLegacyServerMissing = -19191;
constexpr int16_t kLegacyLayerBusy = -10030;

// A sign-on the client could not make or the server refused.
constexpr int16_t kSignOnRefused = -9978;

class VQzServerSession {
public:
	~VQzServerSession();

	// 0 and the session, or the failing step's code: a network error, the server's reply
	// to 13, or its reply to 14 (-9978 for a wrong password). outAnswer is the answer to 13.
	// When that answer asks for it ("sso_authenticate"), the client signs on first by the
	// negotiate handshake toward "sso_spn", one request 99 per step each on a new connection,
	// the last one kept for the login; a failed handshake ends the login with
	// kSignOnRefused. The answer then also holds "sso_login", "sso_domain", "sso_kerberos".
	// A build the server does not work with (CheckServerCompatibility) is refused before any
	// password is sent; one the server offers an upgrade for upgrades itself when the login
	// allows it (UpgradeClientFromServer: kUpgradeStarted once the updater runs, the answer's
	// "upgrade_error" the first error the upgrade raised).
	static int16_t ConnectToServer(const VServerLogin& inLogin, std::unique_ptr<VQzServerSession>& outSession, ulmo::VValueBag& outAnswer);
	// An application's opening: over the older transport first, then, when that finds no
	// server of its layer (-19191, -10030, -10001, -10002), over the default one, which the
	// process then keeps; another failure leaves the older transport the layer.
	static int16_t ConnectToServerOnEitherLayer(const VServerLogin& inLogin, std::unique_ptr<VQzServerSession>& outSession, ulmo::VValueBag& outAnswer);

	// Opens the service connection and starts receiving the server's boxes, executed in
	// stamp order by the executor (on the receiving thread); the observer sees each stamp.
	// inReconnect: the connection is opened again (after a postponement), with the retries of
	// a reconnection. A service connection that breaks while the session is open is a
	// critical network error ("Service connection, peek next, Qz error"), reported to the
	// application (CriticalErrorSlot) unless the machine sleeps.
	int16_t CreateServiceConnection(IServerMessageExecutor& inExecutor, bool inReconnect = false);
	bool IsServiceConnectionOpen() const { return fReceiving.load(); }
	VServerMessageBoxObserver& GetObserver() { return fObserver; }

	VQzConnection* GetConnection() const { return fConnection; }
	VQzConnection* GetServiceConnection() const { return fServiceConnection; }
	const ulmo::VUUID& GetClientUUID() const { return fClientUUID; }
	// A request on the session's connection.
	std::unique_ptr<VQzClientRequest> MakeRequest(int16_t inCode);
	// A connection of a process of its own, served on the server by a client task of its own
	// (its semaphores, its own connection methods' run): a new connection logged in (14) with
	// the session's resume secret in place of the password, which the session does not keep.
	// It postpones itself when idle like the session's. 0 and the connection (one reference),
	// or the network error or the server's answer to 14.
	int16_t OpenProcessConnection(const std::string& inTaskName, VQzConnection** outConnection, const ulmo::VUUID& inProcessUUID, ulmo::sLONG inIdleTimeoutMs = kDefaultClientIdleTimeoutMs);
	void Close();

	// Before the machine sleeps: the server is asked to postpone the session's connection (98,
	// with sleep; one its idle time-out postponed resumes for it first), its socket goes, then
	// the service connection ends. 0 or the request's code.
	int16_t Postpone();
	// After the wake: the service connection opens again (a reconnection: its retries), then a
	// new socket resumes the connection with the session's secret. 0, the network error, or
	// kNetErrorFailed when the server refused the resume (it dropped the session).
	int16_t Resume();
	bool IsPostponed() const { return fPostponed.load(); }

private:
	VQzServerSession() = default;
	void Receive(IServerMessageExecutor& inExecutor);
	int16_t SignOn(ulmo::VValueBag& ioAnswer);
	void CloseServiceConnection();
	// The session's connection postpones itself when idle, with the login's time-out.
	void AttachPostponeDelegate();

	VServerLogin fLogin;
	ulmo::VUUID fClientUUID{ false };
	VQzConnection* fConnection = nullptr;
	VQzConnection* fServiceConnection = nullptr;
	VServerMessageBoxObserver fObserver;
	std::thread fReceiver;
	std::atomic<bool> fReceiving{ false };
	// The session itself ends the service connection: its end is no failure.
	std::atomic<bool> fEndingService{ false };
	IServerMessageExecutor* fExecutor = nullptr;
	std::array<ulmo::uBYTE, kResumeSecretSize> fResumeSecret{};
	std::atomic<bool> fPostponed{ false };
	// Postpone and resume run one at a time.
	std::mutex fSleepMutex;
	// The process connections opened (retained), which sleep with the session; the closed
	// ones leave at the next opening or sleep.
	std::mutex fProcessMutex;
	std::vector<ulmo::VRefPtr<VQzConnection>> fProcessConnections;
};
