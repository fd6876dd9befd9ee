/*
 * Keeps the web settings in one process-wide object and hands them to an HTTP server project.
 * Setters correct out-of-range values and store them under one lock. Most stored values reach a
 * project only when ApplyToProject copies them across, while a few setters also change the
 * attached project at once. Some settings carry a mark once a command has set them, and later
 * calls that are not by command then leave them alone. Public methods call each other with the
 * lock held, so that lock has to be re-entrant.
 */
#include "web/server/VWebSettings.h"
#include "web/server/WebServerState.h"

#include "platform/base/VFolder.h"
#include "web/server/VClientCertChainSource.h"

#include "database/application/VQzDatabase.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VHTTPServerProjectSettings.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "web/processes/VQzWebSessionManager.h"

#include <atomic>
#include <filesystem>

using namespace ulmo;

namespace {

// Copy of fAllowSyncURLs outside the object, so that AreSyncURLsAllowed can answer without taking
// the settings lock. SetAllowSyncURLs writes both, and any new code that changes the field must do
// the same.
std::atomic<bool> sAllowSyncURLs{ false };

// The folder of the host database's structure file, ending with "/"; empty without one.
std::string HostDatabaseFolder()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	if (!database || database->GetStructureFilePath().IsEmpty())
		return {};
	// A structure file "/data/App.x" gives "/data/". A bare file name has no parent path and gives
	// the empty string rather than "/", which would point at the root.
	std::filesystem::path folder = std::filesystem::path(database->GetStructureFilePath().ToUTF8()).parent_path();
	return folder.empty() ? std::string() : folder.string() + "/";
}

} // namespace

bool AreSyncURLsAllowed() { return sAllowSyncURLs.load(); }

VWebSettings& VWebSettings::Get()
{
	// Built on the first call; the language guarantees that concurrent first calls construct it
	// once.
	static VWebSettings settings;
	return settings;
}

// The false lets fLogBackup take over the reference that new already holds, without adding a
// second one.
VWebSettings::VWebSettings()
	: fLogBackup(new VWebLogBackupSettings, false)
	, fClientCertChainSource(std::make_unique<VClientCertChainSource>())
{}

// Defined here because the unique_ptr member needs the complete VClientCertChainSource type to
// delete it.
VWebSettings::~VWebSettings() = default;

// Decides which of the paired fields, port and publish at start-up, the other methods read and
// write. Without a host database the answer is false, so the local fields are used.
bool VWebSettings::IsRemote() const
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	return database && database->IsApplicationRemote();
}

// Only attaches the project that the immediate setters write to; no stored value is copied here,
// which is the work of ApplyToProject.
void VWebSettings::SetProject(IHTTPServerProject* inProject)
{
	StLocker<VCriticalSection> lock(fLock);
	fProject.Set(inProject);
}

// Copies the stored settings into inProject in a single Change, under the lock, so the project
// gets one consistent set. It works on the project passed in, which need not be the one attached
// by SetProject. A null project is ignored.
void VWebSettings::ApplyToProject(IHTTPServerProject* inProject) const
{
	if (!inProject)
		return;
	StLocker<VCriticalSection> lock(fLock);
	// The paths and names go through their getters rather than the fields, so that an empty field
	// is replaced by its default before the project sees it.
	const std::string logFolder = GetLogFolderPath().ToUTF8();
	const std::string logFile = GetLogFileName().ToUTF8();
	const sLONG backupMode = fLogBackup->GetMode();
	const sLONG backupSize = fLogBackup->GetSizeLimit();
	const sLONG backupEvery = fLogBackup->GetEvery();
	const sLONG backupAt = fLogBackup->GetAt();
	const std::map<sLONG, sLONG> backupDays = fLogBackup->GetDays();
	const std::string certificates = GetCertificatesFolderPath().ToUTF8();
	// The lambda captures locals and this by reference, so it must run before this method returns
	// and gives up the lock.
	inProject->GetSettings().Change([&](VHTTPServerProjectSettings::Values& ioValues) {
		ioValues.fLogFolder = logFolder;
		ioValues.fLogFileName = logFile;
		ioValues.fListeningAddress = fIPAddressToListen.IsEmpty() ? "0.0.0.0" : fIPAddressToListen.ToUTF8();
		ioValues.fPort = IsRemote() ? fRemotePortID : fPortID;
		ioValues.fHTTPEnabled = fHTTPEnabled;
		ioValues.fHTTPSEnabled = fHTTPSEnabled;
		ioValues.fHTTPSPort = fHTTPSPortID;
		ioValues.fCertificatesFolder = certificates;
		ioValues.fKeepAlive = fKeepAlive;
		ioValues.fKeepAliveMaxRequests = fKeepAliveMaxRequests;
		ioValues.fKeepAliveTimeout = fKeepAliveTimeout;
		ioValues.fCompressionLevel = fCompressionLevel;
		ioValues.fCompressionThreshold = fCompressionThreshold;
		ioValues.fCompressionMaxSize = fCompressionMaxSize;
		ioValues.fMaxRequestSize = fMaxRequestSize;
		ioValues.fWebFolder = fHTMLRoot.ToUTF8();
		ioValues.fDefaultIndexPage = fHomePage;
		ioValues.fUseCache = fUseCache;
		ioValues.fCacheMaxSize = fCacheMaxSize;
		ioValues.fCachedObjectMaxSize = fCachedObjectMaxSize;
		ioValues.fLogFormat = fLogFormat;
		ioValues.fLogTokens = fLogTokens;
		ioValues.fLogBackupMode = backupMode;
		ioValues.fLogBackupSize = backupSize;
		ioValues.fLogBackupEvery = backupEvery;
		ioValues.fLogBackupAt = backupAt;
		ioValues.fLogBackupDays = backupDays;
		ioValues.fMaxLogFilesToKeep = fMaxLogFilesToKeep;
		ioValues.fHSTSEnabled = fHSTSEnabled;
		ioValues.fHSTSMaxAge = fHSTSMaxAge;
	});
}

// The getter returns a copy made under the lock, so the caller's value stays stable while another
// thread sets the field.
#define QZ_WEB_GETTER(Type, Name, Field) \
	Type VWebSettings::Get##Name() const \
	{ \
		StLocker<VCriticalSection> lock(fLock); \
		return Field; \
	}
#define QZ_WEB_PLAIN_SETTER(Type, Name, Field) \
	void VWebSettings::Set##Name(Type inValue) \
	{ \
		StLocker<VCriticalSection> lock(fLock); \
		Field = inValue; \
	}
// Uses the same Type for the result and the parameter. String settings use the two macros
// separately instead, to return a VString by value but take a const reference.
#define QZ_WEB_PLAIN(Type, Name, Field) QZ_WEB_GETTER(Type, Name, Field) QZ_WEB_PLAIN_SETTER(Type, Name, Field)

QZ_WEB_GETTER(sLONG, HTTPCompressionLevel, fCompressionLevel)
void VWebSettings::SetHTTPCompressionLevel(sLONG inLevel)
{
	StLocker<VCriticalSection> lock(fLock);
	// Levels -1 to 9 are kept; anything else becomes 1, so 12 is stored as 1.
	fCompressionLevel = (inLevel >= -1 && inLevel <= 9) ? inLevel : 1;
}

QZ_WEB_PLAIN(sLONG, HTTPCompressionThreshold, fCompressionThreshold)
QZ_WEB_GETTER(sLONG, HTTPCompressionMaxSize, fCompressionMaxSize)
void VWebSettings::SetHTTPCompressionMaxSize(sLONG inBytes)
{
	StLocker<VCriticalSection> lock(fLock);
	// Keeps the maximum from falling below the threshold. With a threshold of 1024, asking for 500
	// stores 2048, while 1024 is kept as given. The check uses the threshold of this moment, so
	// set the threshold first.
	fCompressionMaxSize = inBytes < fCompressionThreshold ? fCompressionThreshold + 1024 : inBytes;
}

QZ_WEB_PLAIN(CharSet, CharacterSet, fCharacterSet)
QZ_WEB_PLAIN(sLONG, KeepAliveMaxRequests, fKeepAliveMaxRequests)
QZ_WEB_GETTER(VString, IPAddressToListen, fIPAddressToListen)
QZ_WEB_PLAIN_SETTER(const VString&, IPAddressToListen, fIPAddressToListen)

void VWebSettings::SetIPAddressToListen(const uBYTE (&inBytes)[4])
{
	SetIPAddressToListen(VString::Printf("%d.%d.%d.%d", int(inBytes[0]), int(inBytes[1]), int(inBytes[2]), int(inBytes[3])));
}

sLONG VWebSettings::GetPortID(bool inForceRemote) const
{
	StLocker<VCriticalSection> lock(fLock);
	return (inForceRemote || IsRemote()) ? fRemotePortID : fPortID;
}

void VWebSettings::SetPortID(sLONG inPort, bool inToRemote)
{
	// The unsigned cast turns a negative port into a very large number, so one comparison rejects
	// both ends: -1 and 70000 leave the stored port unchanged.
	if (uLONG(inPort) > 65535)
		return;
	StLocker<VCriticalSection> lock(fLock);
	// Port 0 is stored as 80 here, not as a request for a port chosen by the system.
	sLONG port = inPort == 0 ? 80 : inPort;
	if (inToRemote || IsRemote())
		fRemotePortID = port;
	else
		fPortID = port;
}

bool VWebSettings::GetPublishAtStartup() const
{
	StLocker<VCriticalSection> lock(fLock);
	return IsRemote() ? fRemotePublishAtStartup : fPublishAtStartup;
}

void VWebSettings::SetPublishAtStartup(bool inPublish)
{
	StLocker<VCriticalSection> lock(fLock);
	if (IsRemote())
		fRemotePublishAtStartup = inPublish;
	else
		fPublishAtStartup = inPublish;
}

QZ_WEB_PLAIN(sLONG, HTTPSPortID, fHTTPSPortID)
QZ_WEB_GETTER(bool, AllowSyncURLs, fAllowSyncURLs)
void VWebSettings::SetAllowSyncURLs(bool inAllow)
{
	StLocker<VCriticalSection> lock(fLock);
	fAllowSyncURLs = inAllow;
	sAllowSyncURLs.store(inAllow);
}

QZ_WEB_PLAIN(sLONG, GenericWebUser, fGenericWebUser)
QZ_WEB_PLAIN(sLONG, WebPasswordKind, fWebPasswordKind)
QZ_WEB_PLAIN(bool, WithQzPasswords, fWithQzPasswords)
QZ_WEB_GETTER(sLONG, MaxConcurrentProcesses, fMaxConcurrentProcesses)
void VWebSettings::SetMaxConcurrentProcesses(sLONG inCount)
{
	StLocker<VCriticalSection> lock(fLock);
	// Held between 10 and 32000: 5 becomes 10 and 40000 becomes 32000.
	fMaxConcurrentProcesses = inCount < 10 ? 10 : inCount > 32000 ? 32000 : inCount;
	// Lowering the processes pulls the sessions down too: with 100 sessions, a count of 50 leaves
	// 50 of both. Raising the count leaves the sessions as they are.
	if (fMaxSessions > fMaxConcurrentProcesses)
		fMaxSessions = fMaxConcurrentProcesses;
}

QZ_WEB_PLAIN(bool, SendExtended, fSendExtended)
QZ_WEB_PLAIN(bool, KeepAlive, fKeepAlive)
QZ_WEB_PLAIN(sLONG, KeepAliveTimeout, fKeepAliveTimeout)
QZ_WEB_PLAIN(bool, SOAPClientKeepConnection, fSOAPClientKeepConnection)
QZ_WEB_PLAIN(bool, RemoveSlash, fRemoveSlash)
QZ_WEB_GETTER(sLONG, MaxRequestSize, fMaxRequestSize)
void VWebSettings::SetMaxRequestSize(sLONG inBytes, bool inByCommand)
{
	StLocker<VCriticalSection> lock(fLock);
	// Once a command has set the size, values from other callers are dropped until ResetAll clears
	// the mark.
	if (fMaxRequestSizeMark && !inByCommand)
		return;
	// The floor is 102400 bytes, so 50000 is stored as 102400.
	fMaxRequestSize = inBytes < 102400 ? 102400 : inBytes;
	if (inByCommand)
		fMaxRequestSizeMark = true;
	// Passes on the corrected size, not the argument, so an attached project uses the new limit
	// without waiting for ApplyToProject.
	if (fProject) {
		sLONG size = fMaxRequestSize;
		fProject->GetSettings().Change([size](VHTTPServerProjectSettings::Values& ioValues) { ioValues.fMaxRequestSize = size; });
	}
}

QZ_WEB_PLAIN(bool, UseCache, fUseCache)
QZ_WEB_PLAIN(sLONG, CacheMaxSize, fCacheMaxSize)
QZ_WEB_PLAIN(sLONG, CachedObjectMaxSize, fCachedObjectMaxSize)

VString VWebSettings::GetLogFolderPath() const
{
	StLocker<VCriticalSection> lock(fLock);
	if (!fLogFolderPath.IsEmpty())
		return fLogFolderPath;
	// An empty result means there is neither a chosen folder nor a host database folder to place
	// "Logs/" in.
	std::string folder = HostDatabaseFolder();
	return folder.empty() ? VString() : VString((folder + "Logs/").c_str());
}

VString VWebSettings::GetLogFileName() const
{
	StLocker<VCriticalSection> lock(fLock);
	if (!fLogFileName.IsEmpty())
		return fLogFileName;
	VString name;
	(void)GetListStringOrId(401, 5, name);
	return name;
}

QZ_WEB_GETTER(sLONG, LogFormat, fLogFormat)
void VWebSettings::SetLogFormat(sLONG inFormat)
{
	bool changed = false;
	{
		// The inner block ends this method's hold on the lock before the signal is triggered, and
		// the comparison is made inside it so that setting the same format again triggers nothing.
		StLocker<VCriticalSection> lock(fLock);
		changed = fLogFormat != inFormat;
		fLogFormat = inFormat;
		if (fProject)
			fProject->GetSettings().Change([inFormat](VHTTPServerProjectSettings::Values& ioValues) { ioValues.fLogFormat = inFormat; });
	}
	if (changed)
		GetWebSettingsChangedSignal().Trigger();
}

QZ_WEB_GETTER(std::vector<sLONG>, LogTokens, fLogTokens)
void VWebSettings::SetLogTokens(const VString& inText)
{
	StLocker<VCriticalSection> lock(fLock);
	// Tokens are accepted only while the log format is 1 to 4, so SetLogFormat has to come first.
	// Empty text keeps the current list instead of clearing it.
	if (inText.IsEmpty() || fLogFormat < 1 || fLogFormat > 4)
		return;
	fLogTokens.clear();
	std::string text = inText.ToUTF8();
	size_t start = 0;
	// Splits at semicolons. For "A;B" the first pass takes "A" and moves start to 2; the second
	// finds no separator, takes "B" and ends. Names that give a negative token are skipped, and
	// the order of the text is kept.
	while (start <= text.size()) {
		size_t end = text.find(';', start);
		std::string name = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
		sLONG token = LogTokenFromName(VString(name.c_str()));
		if (token >= 0)
			fLogTokens.push_back(token);
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
}

QZ_WEB_GETTER(VString, HomePage, fHomePage)
void VWebSettings::SetHomePage(const VString& inPage, bool inByCommand)
{
	StLocker<VCriticalSection> lock(fLock);
	if (fHomePageMark && !inByCommand)
		return;
	fHomePage = inPage;
	if (inByCommand)
		fHomePageMark = true;
}

QZ_WEB_GETTER(VString, HTMLRoot, fHTMLRoot)
void VWebSettings::SetHTMLRoot(const VString& inRoot, bool inByCommand)
{
	StLocker<VCriticalSection> lock(fLock);
	if (fHTMLRootMark && !inByCommand)
		return;
	fHTMLRoot = inRoot;
	if (inByCommand)
		fHTMLRootMark = true;
}

bool VWebSettings::GetReuseContext() const
{
	StLocker<VCriticalSection> lock(fLock);
	// The stored flag counts only in a remote application; elsewhere the answer is false whatever
	// SetReuseContext stored.
	return IsRemote() && fReuseContext;
}
QZ_WEB_PLAIN_SETTER(bool, ReuseContext, fReuseContext)

QZ_WEB_GETTER(bool, AutomaticSessionManagement, fAutomaticSessionManagement)
void VWebSettings::SetAutomaticSessionManagement(bool inOn)
{
	{
		StLocker<VCriticalSection> lock(fLock);
		fAutomaticSessionManagement = inOn;
	}
	// Runs after the block above has released the lock, so the session manager is not called under
	// this method's hold. Turning management on expires nothing.
	if (!inOn)
		VQzWebSessionManager::Get().ExpireAllSessions();
}

QZ_WEB_GETTER(sLONG, MaxSessions, fMaxSessions)
void VWebSettings::SetMaxSessions(sLONG inCount)
{
	StLocker<VCriticalSection> lock(fLock);
	fMaxSessions = inCount <= 0 ? 100 : inCount;
	// The mirror of SetMaxConcurrentProcesses: a session limit of 50 brings 100 processes down to
	// 50. The later of the two calls therefore decides when they conflict.
	if (fMaxConcurrentProcesses > fMaxSessions)
		fMaxConcurrentProcesses = fMaxSessions;
}

QZ_WEB_GETTER(sLONG, InactiveProcessTimeout, fInactiveProcessTimeout)
void VWebSettings::SetInactiveProcessTimeout(sLONG inSeconds, bool inByCommand)
{
	StLocker<VCriticalSection> lock(fLock);
	if (fInactiveProcessTimeoutMark && !inByCommand)
		return;
	// Zero and -1 are kept as given; other negative values become 28800 seconds, which is eight
	// hours.
	fInactiveProcessTimeout = (inSeconds < 0 && inSeconds != -1) ? 28800 : inSeconds;
	if (inByCommand)
		fInactiveProcessTimeoutMark = true;
}

QZ_WEB_GETTER(sLONG, InactiveSessionTimeout, fInactiveSessionTimeout)
void VWebSettings::SetInactiveSessionTimeout(sLONG inSeconds, bool inByCommand)
{
	StLocker<VCriticalSection> lock(fLock);
	if (fInactiveSessionTimeoutMark && !inByCommand)
		return;
	// Unlike the process timeout, zero is replaced by 28800 here as well; -1 is still kept.
	fInactiveSessionTimeout = (inSeconds == 0 || (inSeconds < 0 && inSeconds != -1)) ? 28800 : inSeconds;
	if (inByCommand)
		fInactiveSessionTimeoutMark = true;
}

QZ_WEB_GETTER(VString, SessionCookieName, fSessionCookieName)
void VWebSettings::SetSessionCookieName(const VString& inName)
{
	StLocker<VCriticalSection> lock(fLock);
	fSessionCookieName = inName.IsEmpty() ? VString("QzSID") : inName;
}

QZ_WEB_GETTER(VString, SessionCookieDomain, fSessionCookieDomain)
QZ_WEB_PLAIN_SETTER(const VString&, SessionCookieDomain, fSessionCookieDomain)
QZ_WEB_GETTER(VString, SessionCookiePath, fSessionCookiePath)
QZ_WEB_PLAIN_SETTER(const VString&, SessionCookiePath, fSessionCookiePath)
QZ_WEB_PLAIN(bool, RESTLaunchAtStartup, fRESTLaunchAtStartup)
QZ_WEB_GETTER(VString, RESTPrefix, fRESTPrefix)
QZ_WEB_PLAIN_SETTER(const VString&, RESTPrefix, fRESTPrefix)
QZ_WEB_PLAIN(sLONG, RESTAccess, fRESTAccess)
QZ_WEB_PLAIN(bool, Preemptive, fPreemptive)

VString VWebSettings::GetCertificatesFolderPath() const
{
	StLocker<VCriticalSection> lock(fLock);
	if (!fCertificatesFolderPath.IsEmpty())
		return fCertificatesFolderPath;
	// The default is the host database's own folder, not a subfolder, and is empty without a host
	// database.
	return VString(HostDatabaseFolder().c_str());
}

QZ_WEB_PLAIN(bool, AutomaticVariablesManagement, fAutomaticVariablesManagement)
QZ_WEB_PLAIN(bool, SessionIPAddressValidation, fSessionIPAddressValidation)
bool VWebSettings::GetWebOption85() const
{
	StLocker<VCriticalSection> lock(fLock);
	// This option has no field here and lives only in the attached project, so without one it
	// reads as false and SetWebOption85 has no effect.
	return fProject && fProject->GetSettings().Get().fWebOption85;
}

void VWebSettings::SetWebOption85(bool inOn)
{
	StLocker<VCriticalSection> lock(fLock);
	if (fProject)
		fProject->GetSettings().Change([inOn](VHTTPServerProjectSettings::Values& ioValues) { ioValues.fWebOption85 = inOn; });
}

QZ_WEB_GETTER(sLONG, WebOption84, fWebOption84)
void VWebSettings::SetWebOption84(sLONG inValue)
{
	StLocker<VCriticalSection> lock(fLock);
	fWebOption84 = inValue;
	fWebOption84Mark = true;
}

QZ_WEB_PLAIN(sLONG, MaxLogFilesToKeep, fMaxLogFilesToKeep)
QZ_WEB_GETTER(bool, HSTSEnabled, fHSTSEnabled)
void VWebSettings::SetHSTSEnabled(bool inOn)
{
	StLocker<VCriticalSection> lock(fLock);
	fHSTSEnabled = inOn;
	if (fProject)
		fProject->GetSettings().Change([inOn](VHTTPServerProjectSettings::Values& ioValues) { ioValues.fHSTSEnabled = inOn; });
}

QZ_WEB_GETTER(sLONG, HSTSMaxAge, fHSTSMaxAge)
void VWebSettings::SetHSTSMaxAge(sLONG inSeconds)
{
	StLocker<VCriticalSection> lock(fLock);
	fHSTSMaxAge = inSeconds;
	if (fProject)
		fProject->GetSettings().Change([inSeconds](VHTTPServerProjectSettings::Values& ioValues) { ioValues.fHSTSMaxAge = inSeconds; });
}

QZ_WEB_PLAIN(bool, HTTPEnabled, fHTTPEnabled)
QZ_WEB_PLAIN(bool, HTTPSEnabled, fHTTPSEnabled)
QZ_WEB_GETTER(sLONG, PoolMinimum, fPoolMinimum)
QZ_WEB_GETTER(sLONG, PoolMaximum, fPoolMaximum)

#undef QZ_WEB_PLAIN
#undef QZ_WEB_PLAIN_SETTER
#undef QZ_WEB_GETTER

void VWebSettings::Reset()
{
	// Held across the whole reset so that other threads do not read a mix of old and default
	// values. The setters called below take it again.
	StLocker<VCriticalSection> lock(fLock);
	fCompressionLevel = 1;
	fCompressionThreshold = 1024;
	// Must follow the threshold, because the setter compares against it: 52428800 is above 1024
	// and is stored unchanged.
	SetHTTPCompressionMaxSize(52428800);
	fCharacterSet = VTC_UTF_8;
	fKeepAliveMaxRequests = 100;
	// Goes through the setter, so a remote application gets 80 in its remote port and any other in
	// its local one; the other port keeps its value.
	SetPortID(80, false);
	fHTTPSPortID = 443;
	SetAllowSyncURLs(false);
	fGenericWebUser = 0;
	fWebPasswordKind = 2;
	fWithQzPasswords = false;
	// A timeout given by a command survives the reset. The maximum request size, home page and web
	// folder are not touched here at all.
	if (!fInactiveProcessTimeoutMark)
		fInactiveProcessTimeout = 28800;
	SetMaxConcurrentProcesses(100);
	SetMaxSessions(100);
	fSendExtended = true;
	fKeepAlive = true;
	fKeepAliveTimeout = 15;
	fSOAPClientKeepConnection = false;
	fRemoveSlash = false;
	fUseCache = true;
	fCacheMaxSize = 524288;
	fCachedObjectMaxSize = 512;
	if (!fInactiveSessionTimeoutMark)
		fInactiveSessionTimeout = 28800;
	SetLogFormat(0);
	fLogTokens.clear();
	fLogBackup->Reset();
	fIPAddressToListen.Clear();
	fReuseContext = false;
	fAutomaticSessionManagement = true;
	fRESTLaunchAtStartup = false;
	fRESTPrefix = VString("rest");
	fRESTAccess = 0;
	fAutomaticVariablesManagement = false;
	fSessionIPAddressValidation = true;
	fWebOption84 = 0;
	fMaxLogFilesToKeep = 0;
	fPreemptive = false;
	// These go through setters so that an attached project changes with the fields.
	SetHSTSEnabled(false);
	SetHSTSMaxAge(63072000);
	fHTTPEnabled = true;
	fHTTPSEnabled = false;
}

void VWebSettings::ResetAll()
{
	StLocker<VCriticalSection> lock(fLock);
	Reset();
	// With the marks cleared, calls that are not by command can change these settings again.
	fMaxRequestSizeMark = false;
	fHomePageMark = false;
	fHTMLRootMark = false;
	fInactiveProcessTimeoutMark = false;
	fInactiveSessionTimeoutMark = false;
	fWebOption84Mark = false;
	// Dropping the folder first makes the next call build the default from the current host
	// database and load its certificates. The reference it returns is not needed, so the local
	// pointer releases it.
	SetClientCertificatesFolder(nullptr);
	VRefPtr<VFolder> folder(RetainClientCertificatesFolder(), false);
}

// Returns a reference the caller must release, or null when no folder is set and no host database
// can supply a default. The default is worked out on first use and then kept.
VFolder* VWebSettings::RetainClientCertificatesFolder()
{
	StLocker<VCriticalSection> lock(fLock);
	if (!fClientCertificatesFolder) {
		VQzDatabase* database = VQzDatabase::GetHostDatabase();
		if (!database || database->GetStructureFilePath().IsEmpty())
			return nullptr;
		VString path;
		path.FromUTF8((std::filesystem::path(database->GetStructureFilePath().ToUTF8()).parent_path() / "ClientCertificatesFolder").string() + "/");
		VRefPtr<VFolder> folder(new VFolder(path), false);
		// Stored through the setter rather than the field, so that the certificate source loads
		// from the default folder too.
		SetClientCertificatesFolder(folder.Get());
	}
	return RetainRefCountable(fClientCertificatesFolder.Get());
}

void VWebSettings::SetClientCertificatesFolder(VFolder* inFolder)
{
	StLocker<VCriticalSection> lock(fLock);
	// Takes a reference of its own and leaves the caller's alone. The new one is retained before
	// the old is let go, so passing the folder already held is fine.
	fClientCertificatesFolder = VRefPtr<VFolder>(RetainRefCountable(inFolder), false);
	VString path;
	if (inFolder)
		inFolder->GetPath(path);
	// Runs for null as well, with an empty path, so the source is told of the removal and stays in
	// step with the folder.
	fClientCertChainSource->Load(path.ToUTF8());
}
