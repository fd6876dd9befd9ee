#pragma once

// The one web server object: it fills the HTTP server project from the web settings, installs
// the program's handlers, starts and stops the project, reports start failures as language
// errors and answers a status report. The functions of the second half are the thin entry
// points the rest of the program calls.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/link/VSignal.h"

#include <atomic>
#include <chrono>
#include <string>

namespace ulmo {
class IHTTPServerProject;
class VTask;
class VJSONArray;
class VJSONObject;
}
class VQzDatabase;

class VWebServer {
public:
	static VWebServer& Get();

	// Attaches to the HTTP server component and resets the web settings to their defaults.
	void Init();
	// Starts processing; answers the started flag afterwards. A start already running answers
	// at once; a failure leaves 1029 'HTTP' (an address not of this machine), 1030 'HTTP' (a
	// port held) or the listener's error on the task's error context.
	bool Start(bool inAutomatic);
	// Stops processing; with inDetach the project is let go as well.
	bool Stop(bool inDetach);
	bool IsProcessing();
	// Retained; null before a start.
	ulmo::IHTTPServerProject* RetainServerProject();
	// The status report (the caller owns it): started, uptime, startMode, httpRequestCount,
	// SOAPServerStarted, cache (with "cacheInfo" true in the options), security, options.
	ulmo::VJSONObject* GetStatus(const ulmo::VJSONObject* inOptions);
	// The addresses served: every address of the machine for the any address.
	ulmo::VJSONArray* GetListeningAddresses();
	ulmo::sLONG8 GetRequestCount();
	// Seconds since the project started; 0 when it does not process.
	ulmo::sLONG GetUpTimeSeconds();
	// When the project started processing, or the cleared (null) time when it does not process.
	void GetStartTime(ulmo::VTime& outTime);
	// The time since the start, measured on the monotonic clock; cleared when it does not process.
	void GetUpTime(ulmo::VDuration& outDuration);
	// The ports listened on while it processes (the system's choice for port 0); 0 otherwise.
	void GetListeningPorts(ulmo::sLONG& outPort, ulmo::sLONG& outSecurePort);
	// Triggered (posted to each delegate's task) when processing starts, and when it stops,
	// asked or by the library itself.
	ulmo::VSignalT_0& GetStartedSignal() { return fStartedSignal; }
	ulmo::VSignalT_0& GetStoppedSignal() { return fStoppedSignal; }
	// Empties the page cache; nothing while it does not process.
	void ClearCache();

	// A listening address and port that replace the settings' (the serving tool's --listen;
	// port 0 lets the system choose), and the HTTPS port when not negative. Cleared with an
	// empty address.
	void SetListenOverride(const std::string& inAddress, ulmo::sLONG inPort, ulmo::sLONG inSecurePort = -1);

	// With HTTPS on, "cert.pem" and "key.pem" in the certificates folder and no "dhparams.pem":
	// a task of its own makes 2048-bit parameters and writes the file; the start does not wait.
	void CreateDHParamsIfNeeded();
	// Ends a parameter task still searching (the quit), waiting at most inMilliseconds.
	void StopDHParamsCreation(ulmo::sLONG inMilliseconds);

	static void ReportWebServerStartError(ulmo::VError inError, const ulmo::VString& inApplicationName, const ulmo::VString& inAddress, ulmo::sLONG inHTTPPort, ulmo::sLONG inHTTPSPort);

	// Creates the web folder with the localized default index page when the folder is missing.
	static void CreateDefaultIndexPage(const std::string& inWebFolder, const ulmo::VString& inIndexPageName);

private:
	VWebServer() = default;
	void ConnectStateSignals();
	void DisconnectStateSignals();
	// Stores the started flag; a change triggers the started or stopped signal.
	void SetStarted(bool inStarted);

	ulmo::VCriticalSection fLock;
	ulmo::VRefPtr<ulmo::IHTTPServerProject> fProject;
	std::atomic<bool> fStarted{ false };
	bool fStartedAutomatically = false;
	bool fSOAPServerStarted = false; // the SOAP request handler is installed
	std::chrono::steady_clock::time_point fStartTime;
	ulmo::sLONG8 fStartStamp = 0; // VTime::Now()'s stamp at the start
	std::string fOverrideAddress;
	std::string fApplicationName;
	ulmo::sLONG fOverridePort = -1;
	ulmo::sLONG fOverrideSecurePort = -1;
	ulmo::VRefPtr<ulmo::VTask> fDHParamsTask;
	ulmo::VSignalT_0 fStartedSignal{ ulmo::VSignal::ESM_Asynchronous };
	ulmo::VSignalT_0 fStoppedSignal{ ulmo::VSignal::ESM_Asynchronous };
};

// The address is empty, the any address or one of this machine's interfaces (getifaddrs).
bool IsServableListeningAddress(const std::string& inAddress);

bool StartWebServer(bool inAutomatic);
bool StopWebServer(bool inDetach);
bool GetWebServerState();
ulmo::sLONG GetWebServerHitCount();
ulmo::sLONG GetWebServerUpTimeSeconds();
void GetWebServerStartTime(ulmo::VTime& outTime);
void GetWebServerUpTime(ulmo::VDuration& outDuration);
// Applies the web settings of the database when it opens: the web server's Init, the pool's
// start and every web setting of the database's settings; its web folder and home page.
ulmo::VError ApplyWebSettingsAtOpen(VQzDatabase& inDatabase);
// Starts the web server when the settings say to publish at start-up (the database-opened
// sequence); answers 0.
ulmo::sLONG StartWebServerAtLaunch(VQzDatabase* inDatabase);
// The structure's largest request ('rmax' resource), the whole 32-bit range without one.
ulmo::sLONG ReadMaxRequestResource(VQzDatabase& inDatabase);
