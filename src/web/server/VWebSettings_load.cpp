// The web settings loaded from the database's settings, in the family in force: the remote
// one when the host database was opened as a remote one, else the standalone one.

#include "web/server/VWebSettings.h"

#include "platform/base/VTextConverters.h"
#include "platform/base/VValueBag.h"
#include "web/server/WebFolderPaths.h"
#include "web/server/WebSettingsKeys.h"

#include <string>

using namespace ulmo;

// Without a stored value the read falls back to true for both protocols, so a load can turn HTTPS
// on although its field starts as false.
void VWebSettings::LoadHTTPEnabled(const VValueBag* inSettings, const VValueBag* inDefaults)
{
	const bool remote = IsRemote();
	SetHTTPEnabled(websettings::ReadBool(inSettings, inDefaults, remote, "configuration", "allowHttp", true));
	SetHTTPSEnabled(websettings::ReadBool(inSettings, inDefaults, remote, "configuration", "allow_ssl", true));
}

// A port out of range leaves the current one untouched, and a stored 0 becomes the protocol's
// usual port, 80 or 443.
void VWebSettings::LoadPorts(const VValueBag* inSettings, const VValueBag* inDefaults)
{
	const bool remote = IsRemote();
	sLONG port = websettings::ReadLong(inSettings, inDefaults, remote, "configuration", "port_number", 80);
	// The unsigned cast lets one comparison refuse both ends: -1 becomes 4294967295 and fails just
	// as 65536 does.
	if (uLONG(port) <= 65535)
		SetPortID(port == 0 ? 80 : port, remote);
	sLONG https = websettings::ReadLong(inSettings, inDefaults, remote, "configuration", "https_port_number", 443);
	if (uLONG(https) <= 65535)
		SetHTTPSPortID(https == 0 ? 443 : https);
}

void VWebSettings::LoadListeningAddress(const VValueBag* inSettings, const VValueBag* inDefaults)
{
	VString text = websettings::ReadString(inSettings, inDefaults, IsRemote(), "configuration", "listening_address", "");
	std::string address = text.ToUTF8();
	// Every form of the any address listens on every address of the host.
	if (address.empty() || address == "0.0.0.0" || address == "::" || address == "*")
		address = "0.0.0.0";
	// Any other text is passed on as it was stored; its form is not checked here.
	SetIPAddressToListen(VString(address.c_str()));
}

void VWebSettings::LoadFromDatabaseSettings(const VValueBag* inSettings, const VValueBag* inDefaults, sLONG inMaxRequestResource)
{
	// With neither level there is nothing to read, and inMaxRequestResource is not applied either.
	if (!inSettings && !inDefaults)
		return;
	// Held for the whole load, so other threads don't see half of the new settings. The setters
	// below take the same lock again, so it must allow re-entry by its owner; the pool bounds are
	// written directly and rely on this one.
	StLocker<VCriticalSection> lock(fLock);
	const bool remote = IsRemote();
	const VValueBag* s = inSettings;
	const VValueBag* d = inDefaults;

	VString standardSet = websettings::ReadString(s, d, remote, "options/text_conversion", "standard_set", "UTF-8");
	SetSendExtended(websettings::ReadBool(s, d, remote, "options/text_conversion", "send_extended", false));

	bool useCache = websettings::ReadBool(s, d, remote, "options/cache", "use_qz_web_cache", true);
	sLONG cacheMax = websettings::ReadLong(s, d, remote, "options/cache", "cache_max_size", 524288);
	sLONG cachedObjectMax = websettings::ReadLong(s, d, remote, "options/cache", "cached_object_max_size", 512);

	SetWithQzPasswords(websettings::ReadBool(s, d, remote, "options/web_passwords", "with_qz_passwords", false));
	SetWebPasswordKind(websettings::ReadLong(s, d, remote, "options/web_passwords", "kind", 0));
	// A stored 0 keeps the web guest.
	if (sLONG user = websettings::ReadLong(s, d, remote, "options/web_passwords", "generic_web_user", 0); user != 0)
		SetGenericWebUser(user);

	SetAllowSyncURLs(websettings::ReadBool(s, d, remote, "options/filters", "allow_qzsync_urls", false));
	SetPublishAtStartup(websettings::ReadBool(s, d, remote, "configuration", "publish_at_startup", false));

	SetKeepAlive(websettings::ReadBool(s, d, remote, "options/keep_alive", "with_keep_alive", true));
	// At least 3 requests per connection: a stored 1 or 0 becomes 3.
	SetKeepAliveMaxRequests(std::max<sLONG>(3, websettings::ReadLong(s, d, remote, "options/keep_alive", "requests_number", 100)));
	SetKeepAliveTimeout(websettings::ReadLong(s, d, remote, "options/keep_alive", "timeout", 15));

	SetRemoveSlash(websettings::ReadBool(s, d, remote, "misc", "remove_slash", false));

	SetRESTLaunchAtStartup(websettings::ReadBool(s, d, remote, "rest", "launch_at_startup", false));
	SetRESTPrefix(websettings::ReadString(s, d, remote, "rest", "rest_prefix", "rest"));
	SetRESTAccess(websettings::ReadLong(s, d, remote, "rest/access", "read_write", 0));

	// Stored in minutes but kept in seconds; the conversion comes further down.
	sLONG inactiveMinutes = websettings::ReadLong(s, d, remote, "options/web_processes", "timeout_for_inactives", 480);
	fPoolMinimum = websettings::ReadLong(s, d, remote, "options/web_processes", "pool_min", 0);
	fPoolMaximum = websettings::ReadLong(s, d, remote, "options/web_processes", "pool_max", 10);
	SetMaxConcurrentProcesses(websettings::ReadLong(s, d, remote, "options/web_processes", "max_concurrent", 100));

	sLONG logFormat = websettings::ReadLong(s, d, remote, "log", "format", 0);
	VString logTokens = websettings::ReadString(s, d, remote, "log", "tokens", "");
	SetAutomaticSessionManagement(websettings::ReadBool(s, d, remote, "configuration", "automatic_session_management", true));
	SetReuseContext(websettings::ReadBool(s, d, remote, "configuration", "reuse_context", true));
	SetAutomaticVariablesManagement(websettings::ReadBool(s, d, remote, "misc", "automatic_variables_management", false));

	// Always the standalone family's, in both modes.
	SetPreemptive(websettings::ReadBool(s, d, false, "options/web_processes", "preemptive", false));
	// Minutes to seconds: the default 480 gives 28800, and any negative value becomes -1. The
	// false says the value does not come from a command, so a timeout already set by one stays.
	SetInactiveProcessTimeout(inactiveMinutes < 0 ? -1 : inactiveMinutes * 60, false);

	// An empty name and a name the converters don't know both end as UTF-8, so the character set
	// is never left unknown.
	CharSet charSet = standardSet.IsEmpty() ? VTC_UTF_8 : VTextConverters::GetCharSetFromName(standardSet);
	SetCharacterSet(charSet == VTC_UNKNOWN ? VTC_UTF_8 : charSet);

	SetUseCache(useCache);
	// Both cache sizes are stored in units of 1024 bytes: the default 512 for one object becomes
	// 524288.
	SetCacheMaxSize(cacheMax * 1024);
	SetCachedObjectMaxSize(cachedObjectMax * 1024);

	// The format has to be set before the tokens, because SetLogTokens depends on the format in
	// force and keeps nothing when it lies outside 1 to 4.
	SetLogFormat(logFormat);
	SetLogTokens(logTokens);
	fLogBackup->LoadFromSettings(s, nullptr, d);

	// The pool may not exceed the number of concurrent processes. With a limit of 5, bounds of 8
	// and 10 become 5 and 5, while bounds of 0 and 10 become 0 and 5. A limit of 0 or less leaves
	// the bounds alone. The field is read back rather than the stored value, since the setter may
	// have adjusted it.
	if (fMaxConcurrentProcesses > 0 && fMaxConcurrentProcesses < fPoolMaximum) {
		fPoolMaximum = fMaxConcurrentProcesses;
		fPoolMinimum = std::min(fPoolMinimum, fMaxConcurrentProcesses);
	}

	SetMaxRequestSize(inMaxRequestResource, false);
	// A cookie name already chosen survives the load; only an empty one goes through the setter.
	if (fSessionCookieName.IsEmpty())
		SetSessionCookieName(VString());
}

void VWebSettings::LoadRootAndHomePage(const VValueBag* inSettings, const VValueBag* inDefaults, const VString& inDatabaseFolder)
{
	// Root and home page are set as a pair under one lock, since folders move from one to the
	// other below.
	StLocker<VCriticalSection> lock(fLock);
	const bool remote = IsRemote();
	VString root("WebFolder");
	VString home("index.html");
	// The default level first, then the settings' own: the first "host" of each.
	for (const VValueBag* bag : { inDefaults, inSettings }) {
		const VValueBag* hosts = bag ? bag->GetUniqueElementByPath(websettings::FamilyPath(remote, "configuration/hosts")) : nullptr;
		const VValueBag* host = hosts ? hosts->GetUniqueElement("host") : nullptr;
		// Without a unique "host" element, the first of the list is taken; GetNth counts from 1.
		if (!host) {
			const VBagArray* all = hosts ? hosts->GetElements("host") : nullptr;
			host = (all && all->GetCount() > 0) ? all->GetNth(1) : nullptr;
		}
		if (!host)
			continue;
		VString value;
		// An empty root is ignored, but an empty home page is accepted and replaces the default.
		if (host->GetString("html_root", value) && !value.IsEmpty())
			root = value;
		if (host->GetString("home_page", value))
			home = value;
	}
	std::string homeText = home.ToUTF8();
	std::vector<std::string> parts;
	size_t start = 0;
	// Splits the home page at "/" and drops empty names, so "a//b.html" gives "a" and "b.html".
	// The bound includes the size itself because start lands there after a trailing "/".
	while (start <= homeText.size()) {
		size_t end = homeText.find('/', start);
		std::string part = homeText.substr(start, end == std::string::npos ? std::string::npos : end - start);
		if (!part.empty())
			parts.push_back(part);
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	// Folders in front of the page's name move into the root. With "/db/" as database folder,
	// "WebFolder" and "shop/index.html" become the root "/db/WebFolder/shop/" and the page
	// "index.html". A plain page name still turns the root into a full path; with no name at all,
	// both texts stay as read.
	if (!parts.empty()) {
		std::string path = ResolveWebFolderPath(inDatabaseFolder, root).ToUTF8();
		for (size_t i = 0; i + 1 < parts.size(); ++i)
			path += parts[i] + "/";
		home = VString(parts.back().c_str());
		root = VString(path.c_str());
	}
	SetHomePage(home, false);
	SetHTMLRoot(root, false);
}
