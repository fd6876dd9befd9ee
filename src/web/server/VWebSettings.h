#pragma once

// Every setting of the web server, held by the web server object. Each getter and setter
// holds the settings' lock for its access; the setters apply the settings' rules (clamps,
// defaults) and keep, for the settings the language may set, a mark that a later load (not
// by command) does not override. The loaders from the database's settings are in
// VWebSettings_load.cpp.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "web/server/VWebLogBackupSettings.h"

#include <memory>
#include <vector>

namespace ulmo {
class IHTTPServerProject;
class VFolder;
class VValueBag;
}
class VClientCertChainSource;

class VWebSettings {
public:
	VWebSettings();
	~VWebSettings();
	VWebSettings(const VWebSettings&) = delete;
	VWebSettings& operator=(const VWebSettings&) = delete;

	// The project that receives the values handed to it at once (retained; null: none).
	void SetProject(ulmo::IHTTPServerProject* inProject);
	// Copies every setting the HTTP server runs with into the project's settings.
	void ApplyToProject(ulmo::IHTTPServerProject* inProject) const;

	ulmo::sLONG GetHTTPCompressionLevel() const;
	void SetHTTPCompressionLevel(ulmo::sLONG inLevel);
	ulmo::sLONG GetHTTPCompressionThreshold() const;
	void SetHTTPCompressionThreshold(ulmo::sLONG inBytes);
	ulmo::sLONG GetHTTPCompressionMaxSize() const;
	void SetHTTPCompressionMaxSize(ulmo::sLONG inBytes);
	ulmo::CharSet GetCharacterSet() const;
	void SetCharacterSet(ulmo::CharSet inCharSet);
	ulmo::sLONG GetKeepAliveMaxRequests() const;
	void SetKeepAliveMaxRequests(ulmo::sLONG inCount);
	ulmo::VString GetIPAddressToListen() const;
	void SetIPAddressToListen(const ulmo::VString& inAddress);
	// Four bytes a.b.c.d, stored as their text.
	void SetIPAddressToListen(const ulmo::uBYTE (&inBytes)[4]);
	// The remote port when forced or when the host database is remote.
	ulmo::sLONG GetPortID(bool inForceRemote = false) const;
	// A port outside 0..65535 is ignored; 0 becomes 80.
	void SetPortID(ulmo::sLONG inPort, bool inToRemote = false);
	bool GetPublishAtStartup() const;
	void SetPublishAtStartup(bool inPublish);
	ulmo::sLONG GetHTTPSPortID() const;
	void SetHTTPSPortID(ulmo::sLONG inPort);
	bool GetAllowSyncURLs() const;
	void SetAllowSyncURLs(bool inAllow);
	// The user number requests without a token of their own run as: 0 the web guest.
	ulmo::sLONG GetGenericWebUser() const;
	void SetGenericWebUser(ulmo::sLONG inUser);
	// 0 none, 1 Basic, 2 Digest.
	ulmo::sLONG GetWebPasswordKind() const;
	void SetWebPasswordKind(ulmo::sLONG inKind);
	bool GetWithQzPasswords() const;
	void SetWithQzPasswords(bool inWith);
	ulmo::sLONG GetMaxConcurrentProcesses() const;
	void SetMaxConcurrentProcesses(ulmo::sLONG inCount);
	bool GetSendExtended() const;
	void SetSendExtended(bool inSend);
	bool GetKeepAlive() const;
	void SetKeepAlive(bool inKeepAlive);
	ulmo::sLONG GetKeepAliveTimeout() const;
	void SetKeepAliveTimeout(ulmo::sLONG inSeconds);
	bool GetSOAPClientKeepConnection() const;
	void SetSOAPClientKeepConnection(bool inKeep);
	bool GetRemoveSlash() const;
	void SetRemoveSlash(bool inRemove);
	ulmo::sLONG GetMaxRequestSize() const;
	void SetMaxRequestSize(ulmo::sLONG inBytes, bool inByCommand);
	bool GetUseCache() const;
	void SetUseCache(bool inUse);
	ulmo::sLONG GetCacheMaxSize() const;
	void SetCacheMaxSize(ulmo::sLONG inBytes);
	ulmo::sLONG GetCachedObjectMaxSize() const;
	void SetCachedObjectMaxSize(ulmo::sLONG inBytes);
	// The "Logs" folder beside the structure file when empty.
	ulmo::VString GetLogFolderPath() const;
	// Localized string 401,5 when empty.
	ulmo::VString GetLogFileName() const;
	ulmo::sLONG GetLogFormat() const;
	void SetLogFormat(ulmo::sLONG inFormat);
	std::vector<ulmo::sLONG> GetLogTokens() const;
	// Names joined by ";": nothing for an empty text or a format outside 1 to 4.
	void SetLogTokens(const ulmo::VString& inText);
	VWebLogBackupSettings& GetLogBackupSettings() { return *fLogBackup; }
	ulmo::VString GetHomePage() const;
	void SetHomePage(const ulmo::VString& inPage, bool inByCommand = true);
	ulmo::VString GetHTMLRoot() const;
	void SetHTMLRoot(const ulmo::VString& inRoot, bool inByCommand = true);
	bool GetReuseContext() const;
	void SetReuseContext(bool inReuse);
	bool GetAutomaticSessionManagement() const;
	void SetAutomaticSessionManagement(bool inOn);
	ulmo::sLONG GetMaxSessions() const;
	void SetMaxSessions(ulmo::sLONG inCount);
	ulmo::sLONG GetInactiveProcessTimeout() const;
	void SetInactiveProcessTimeout(ulmo::sLONG inSeconds, bool inByCommand);
	ulmo::sLONG GetInactiveSessionTimeout() const;
	void SetInactiveSessionTimeout(ulmo::sLONG inSeconds, bool inByCommand);
	ulmo::VString GetSessionCookieName() const;
	void SetSessionCookieName(const ulmo::VString& inName);
	ulmo::VString GetSessionCookieDomain() const;
	void SetSessionCookieDomain(const ulmo::VString& inDomain);
	ulmo::VString GetSessionCookiePath() const;
	void SetSessionCookiePath(const ulmo::VString& inPath);
	bool GetRESTLaunchAtStartup() const;
	void SetRESTLaunchAtStartup(bool inLaunch);
	ulmo::VString GetRESTPrefix() const;
	void SetRESTPrefix(const ulmo::VString& inPrefix);
	ulmo::sLONG GetRESTAccess() const;
	void SetRESTAccess(ulmo::sLONG inAccess);
	bool GetPreemptive() const;
	void SetPreemptive(bool inPreemptive);
	// The database folder when empty.
	ulmo::VString GetCertificatesFolderPath() const;
	bool GetAutomaticVariablesManagement() const;
	void SetAutomaticVariablesManagement(bool inOn);
	bool GetSessionIPAddressValidation() const;
	void SetSessionIPAddressValidation(bool inOn);
	ulmo::sLONG GetWebOption84() const;
	void SetWebOption84(ulmo::sLONG inValue);
	// The project's own switch: false and nothing set without a project.
	bool GetWebOption85() const;
	void SetWebOption85(bool inOn);
	ulmo::sLONG GetMaxLogFilesToKeep() const;
	void SetMaxLogFilesToKeep(ulmo::sLONG inCount);
	bool GetHSTSEnabled() const;
	void SetHSTSEnabled(bool inOn);
	ulmo::sLONG GetHSTSMaxAge() const;
	void SetHSTSMaxAge(ulmo::sLONG inSeconds);
	bool GetHTTPEnabled() const;
	void SetHTTPEnabled(bool inOn);
	bool GetHTTPSEnabled() const;
	void SetHTTPSEnabled(bool inOn);

	void Reset();
	// Reset, and the marks of the settings set by command cleared; the client certificates
	// folder is looked for again.
	void ResetAll();

	// The folder whose "key.pem" and "cert.pem" the HTTP client presents (retained for the
	// caller): the one set, else "ClientCertificatesFolder" beside the host database's
	// structure (null without a host database).
	ulmo::VFolder* RetainClientCertificatesFolder();
	// Keeps the folder (null: none) and loads its chain into the client certificate source.
	void SetClientCertificatesFolder(ulmo::VFolder* inFolder);
	// What the HTTP client is given (ClientCertificateSourceSlot).
	VClientCertChainSource& GetClientCertChainSource() { return *fClientCertChainSource; }

	// --- Loading (VWebSettings_load.cpp). inDefaults: the settings' default level, asked for
	// what inSettings lack.
	void LoadHTTPEnabled(const ulmo::VValueBag* inSettings, const ulmo::VValueBag* inDefaults = nullptr);
	void LoadPorts(const ulmo::VValueBag* inSettings, const ulmo::VValueBag* inDefaults = nullptr);
	void LoadListeningAddress(const ulmo::VValueBag* inSettings, const ulmo::VValueBag* inDefaults = nullptr);
	// inMaxRequestResource: the structure's 'rmax' value (2147483647 without one).
	void LoadFromDatabaseSettings(const ulmo::VValueBag* inSettings, const ulmo::VValueBag* inDefaults = nullptr, ulmo::sLONG inMaxRequestResource = 2147483647);
	// inDatabaseFolder: the folder of the structure file (native path, ending with "/").
	void LoadRootAndHomePage(const ulmo::VValueBag* inSettings, const ulmo::VValueBag* inDefaults, const ulmo::VString& inDatabaseFolder);

	// The web process pool's bounds the load sets.
	ulmo::sLONG GetPoolMinimum() const;
	ulmo::sLONG GetPoolMaximum() const;

	// The process's settings: those of the web server object.
	static VWebSettings& Get();

private:
	bool IsRemote() const;

	mutable ulmo::VCriticalSection fLock;
	ulmo::VRefPtr<ulmo::IHTTPServerProject> fProject;
	ulmo::sLONG fCompressionLevel = 1;
	ulmo::sLONG fCompressionThreshold = 1024;
	ulmo::sLONG fCompressionMaxSize = 52428800;
	ulmo::CharSet fCharacterSet = ulmo::VTC_UTF_8;
	ulmo::sLONG fKeepAliveMaxRequests = 100;
	ulmo::VString fIPAddressToListen;
	ulmo::sLONG fPortID = 80;
	bool fPublishAtStartup = false;
	ulmo::sLONG fHTTPSPortID = 443;
	bool fAllowSyncURLs = false;
	ulmo::sLONG fGenericWebUser = 0;
	ulmo::sLONG fWebPasswordKind = 2;
	bool fWithQzPasswords = false;
	ulmo::sLONG fMaxConcurrentProcesses = 100;
	bool fSendExtended = true;
	bool fKeepAlive = true;
	ulmo::sLONG fKeepAliveTimeout = 15;
	bool fSOAPClientKeepConnection = false;
	bool fRemoveSlash = false;
	ulmo::sLONG fMaxRequestSize = 0;
	bool fMaxRequestSizeMark = false;
	bool fUseCache = true;
	ulmo::sLONG fCacheMaxSize = 524288;
	ulmo::sLONG fCachedObjectMaxSize = 512;
	ulmo::VString fLogFolderPath;
	ulmo::VString fLogFileName;
	ulmo::sLONG fLogFormat = 0;
	std::vector<ulmo::sLONG> fLogTokens;
	ulmo::VRefPtr<VWebLogBackupSettings> fLogBackup;
	ulmo::VString fHomePage;
	bool fHomePageMark = false;
	ulmo::VString fHTMLRoot;
	bool fHTMLRootMark = false;
	bool fReuseContext = false;
	bool fAutomaticSessionManagement = true;
	ulmo::sLONG fMaxSessions = 100;
	ulmo::sLONG fInactiveProcessTimeout = 28800;
	bool fInactiveProcessTimeoutMark = false;
	ulmo::sLONG fInactiveSessionTimeout = 28800;
	bool fInactiveSessionTimeoutMark = false;
	ulmo::VString fSessionCookieName;
	ulmo::VString fSessionCookieDomain;
	ulmo::VString fSessionCookiePath;
	bool fRESTLaunchAtStartup = false;
	ulmo::VString fRESTPrefix{ "rest" };
	ulmo::sLONG fRESTAccess = 0;
	bool fPreemptive = false;
	ulmo::VString fCertificatesFolderPath;
	bool fAutomaticVariablesManagement = false;
	bool fSessionIPAddressValidation = true;
	ulmo::sLONG fWebOption84 = 0;
	bool fWebOption84Mark = false;
	ulmo::sLONG fMaxLogFilesToKeep = 0;
	bool fHSTSEnabled = false;
	ulmo::sLONG fHSTSMaxAge = 63072000;
	bool fHTTPEnabled = true;
	bool fHTTPSEnabled = false;
	// Outside the table: the remote mode's port and publishing flag, the pool's bounds.
	ulmo::sLONG fRemotePortID = 80;
	bool fRemotePublishAtStartup = false;
	ulmo::sLONG fPoolMinimum = 0;
	ulmo::sLONG fPoolMaximum = 10;
	ulmo::VRefPtr<ulmo::VFolder> fClientCertificatesFolder;
	std::unique_ptr<VClientCertChainSource> fClientCertChainSource;
};

// The copy of "allow_qzsync_urls" the URL handler reads without the settings' lock.
bool AreSyncURLsAllowed();
