// The commands with which a method looks at and ends the web server's processes and sessions,
// checks the Digest credentials of the request it serves, drives the server and its settings,
// and makes and checks TLS Diffie-Hellman parameters.

#include "language/commands/CommandBodies.h"

#include "language/datasources/VDataSource.h"
#include "language/commands/BlobParameters.h"
#include "values/LanguageArray.h"
#include "platform/base/VTime.h"
#include "platform/base/VErrorContext.h"
#include "platform/wire/SslFramework.h"

#include "language/context/VDBLanguageContext.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VTask.h"
#include "platform/base/VTextConverters.h"
#include "platform/wire/http/HTTPDigest.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "platform/wire/http/VHTTPHeader.h"
#include "language/commands/ApplicationFileCommands.h"
#include "web/auth/VDigestAuthentification.h"
#include "web/processes/VQzWebSessionManager.h"
#include "platform/base/VJSONObject.h"
#include "values/LanguageValue.h"
#include "database/application/VQzDatabase.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VHTTPServerProjectSettings.h"
#include "web/server/VWebServer.h"
#include "web/server/WebFolderPaths.h"
#include "web/server/VWebSettings.h"
#include "web/server/WebErrorPageSender.h"
#include "web/server/WebServerState.h"

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <string>

using namespace ulmo;

namespace {

// Carries out the server side commands by passing each call on to a long-lived object: the session
// manager for processes and sessions, the settings object for options, the server and its
// component for status and cache, and the TLS layer for key parameters. Most bodies read their
// parameters, ask that object and write a result or parameters back, keeping no state of their
// own. Options go through a reading and a writing switch over the same selectors, and lists go
// through one helper that replaces whole arrays. The closing part registers the bodies and
// installs the log path and error page services.
VRefPtr<IHTTPResponse> ServedWebRequest(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	// The context returns a counted reference, which false makes the pointer adopt. With no
	// context or no request the result is null, and callers must test it.
	return VRefPtr<IHTTPResponse>(context ? context->RetainWebRequest() : nullptr, false);
}

void ValidateWebDigest(CommandCallBlock& ioBlock)
{
	VString user, password;
	GetParamString(ioBlock, 1, user);
	GetParamString(ioBlock, 2, password);
	VRefPtr<IHTTPResponse> response = ServedWebRequest(ioBlock);
	bool valid = false;
	std::string authorization;
	// Without a request or an Authorization header the answer stays false; no error is raised.
	if (response && response->GetRequest().GetHTTPHeaders().GetHeaderValue("Authorization", authorization)) {
		std::string_view value = TrimSpaces(authorization);
		if (BeginsWithNoCase(value, "Digest ")) {
			// Drops the seven characters of "Digest ", leaving the comma-separated parameters for
			// ReadParameters. Other schemes, such as Basic, never get here.
			value.remove_prefix(7);
			VDigestAuthentification digest;
			digest.ReadParameters(value.data(), value.size(), VTC_UTF_8);
			// The expected digest is worked out from the request's method, the given user and
			// password and the fields the client sent, then compared in constant time so that
			// timing does not tell how many characters matched. AcceptNonce stands last in the
			// chain, so it is asked only after user and digest agree.
			const std::string expected = CalcDigestPasswordChallenge(response->GetRequest().GetRequestMethodName().ToUTF8(), user.ToUTF8(), password.ToUTF8(), digest.GetFields());
			// The nonce must be one this server made, answered once; the user must be the one asked.
			valid = !expected.empty() && digest.fUserName == user && EqualDigestsConstantTime(expected, digest.fResponse.ToUTF8()) && digest.AcceptNonce();
		}
	}
	SetResultBoolean(ioBlock, valid);
}

// The web process the calling process is (retained), null outside one.
VQzWebProcess* RetainCurrentWebProcess()
{
	// Goes by the task that runs the calling code, so the answer depends on the process in which
	// the command is called. The caller owns the reference returned.
	return VQzWebSessionManager::Get().RetainProcessOfTask(VTask::GetCurrent());
}

void GetWebContextID(CommandCallBlock& ioBlock)
{
	VRefPtr<VQzWebProcess> process(RetainCurrentWebProcess(), false);
	// An empty text tells the caller that it does not run in a web process.
	SetResultString(ioBlock, process ? process->GetIdentifier() : VString());
}

void ExpireWebContext(CommandCallBlock& ioBlock)
{
	VString identifier;
	GetParamString(ioBlock, 1, identifier);
	VQzWebSessionManager& manager = VQzWebSessionManager::Get();
	// With automatic session management off, or for an empty identifier, the command does nothing,
	// not even for processes.
	if (!VWebSettings::Get().GetAutomaticSessionManagement() || identifier.IsEmpty())
		return;
	VRefPtr<VQzWebSession> session(manager.FindSessionByID(identifier), false);
	if (session) {
		// A session that reports itself reusable is left as it is. Either way the command returns
		// once a session was found, so the processes are searched only when no session has the
		// identifier.
		if (!session->IsReusable()) {
			// The client of the request being served loses the cookie only when it is that
			// session's own.
			VRefPtr<IHTTPResponse> response = ServedWebRequest(ioBlock);
			VString cookie;
			if (response && response->GetRequest().GetCookie(VQzWebSessionManager::GetSessionCookieName(), cookie) && EqualsNoCase(cookie.ToUTF8(), identifier.ToUTF8()))
				manager.ClearSessionCookie(response.Get());
			// The session is ended through a timeout of -1 and not removed here; the reference
			// held is just for the length of this block.
			session->SetTimeout(-1);
		}
		return;
	}
	manager.ExpireProcessesByID(identifier);
}

void CountWebContexts(CommandCallBlock& ioBlock)
{
	VString identifier;
	GetParamString(ioBlock, 1, identifier);
	VQzWebSessionManager& manager = VQzWebSessionManager::Get();
	VRefPtr<VQzWebSession> session(manager.FindSessionByID(identifier), false);
	// A session counts as one context whatever runs in it; only when there is none are the
	// processes with that identifier counted.
	SetResultLong(ioBlock, session ? 1 : manager.CountProcessesByID(identifier));
}

void StartWebServerCommand(CommandCallBlock& ioBlock)
{
	// The outcome is reported through the success flag; the stopping command below drops its
	// outcome and leaves the flag alone.
	SetSuccessFlag(ioBlock, StartWebServer(false) ? 1 : 0);
}

void StopWebServerCommand(CommandCallBlock&) { (void)StopWebServer(false); }

void IsHTTPServerRunning(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, VWebServer::Get().IsProcessing()); }

void GetWebServerInfo(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> options;
	// The options take three forms: nothing passes null, a Boolean becomes an object with the
	// single property cacheInfo, and an object is passed as given. A parameter of another kind
	// counts as none.
	if (ioBlock.count >= 1) {
		const uint8_t kind = GetParamKind(ioBlock, 1);
		if (kind == lkBoolean) {
			options.Adopt(new VJSONObject);
			options->SetPropertyAsBool(VString("cacheInfo"), GetParamBoolean(ioBlock, 1));
		} else if (kind == lkObject) {
			options.Adopt(GetParamObject(ioBlock, 1, true));
		}
	}
	// GetStatus returns a counted object, adopted here and released when the body ends, after the
	// result was set.
	VRefPtr<VJSONObject> status(VWebServer::Get().GetStatus(options.Get()), false);
	SetResultObject(ioBlock, status.Get());
}

// The dotted form of a long whose four bytes are reversed (1.2.3.4 is 0x04030201), and back.
VString DottedFromReversedLong(int32_t inValue)
{
	const uint32_t v = uint32_t(inValue);
	return VString::Printf("%u.%u.%u.%u", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF);
}

int32_t ReversedLongFromDotted(const VString& inText)
{
	unsigned a = 0, b = 0, c = 0, d = 0;
	char rest = 0;
	const std::string text = inText.ToUTF8();
	if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) != 4 || a > 255 || b > 255 || c > 255 || d > 255)
		return 0;
	return int32_t(a | (b << 8) | (c << 16) | (d << 24));
}

// In seconds, as HSTS counts its max-age: 730 days of 86400 seconds. WriteWebOption holds values
// to it.
constexpr int32_t kMaxHSTSAge = 63072000;

// The setting a selector names, read as a long or as a text; false for a selector not known.
bool ReadWebOption(int32_t inSelector, int32_t& outLong, VString& outText, bool& outIsText)
{
	VWebSettings& settings = VWebSettings::Get();
	// Numeric options set just the long, and those with a text set outIsText as well. For an
	// unknown selector both values stay as the caller prepared them.
	outIsText = false;
	switch (inSelector) {
		case 15: outLong = settings.GetPortID(false); return true;
		// Two selectors share the address. It is given in both forms, so the caller can receive it
		// in a text or as a long.
		case 16:
		case 23:
			outText = settings.GetIPAddressToListen();
			outLong = ReversedLongFromDotted(outText);
			outIsText = true;
			return true;
		// The long is the charset's MIB number and the text its name; WriteWebOption takes either
		// form back.
		case 17:
			outLong = VTextConverters::GetMIBEnumFromCharSet(settings.GetCharacterSet());
			(void)VTextConverters::GetNameFromCharSet(settings.GetCharacterSet(), outText);
			outIsText = true;
			return true;
		case 18: outLong = settings.GetMaxConcurrentProcesses(); return true;
		case 27: outLong = settings.GetCacheMaxSize(); return true;
		case 29: outLong = settings.GetLogFormat(); return true;
		case 39: outLong = settings.GetHTTPSPortID(); return true;
		case 50: outLong = settings.GetHTTPCompressionLevel(); return true;
		case 51: outLong = settings.GetHTTPCompressionThreshold(); return true;
		case 70: outLong = settings.GetAutomaticSessionManagement() ? 1 : 0; return true;
		case 71: outLong = settings.GetMaxSessions(); return true;
		// Kept in seconds, given in minutes with the rest cut off: 28800 becomes 480 and 90
		// becomes 1.
		case 72: outLong = settings.GetInactiveSessionTimeout() / 60; return true;
		// Options that exist just as a text report 0 to a caller who asks for a long.
		case 73: outText = VQzWebSessionManager::GetSessionCookieName(); outIsText = true; outLong = 0; return true;
		case 78: outLong = settings.GetInactiveProcessTimeout() / 60; return true;
		case 81: outText = settings.GetSessionCookieDomain(); outIsText = true; outLong = 0; return true;
		case 82: outText = settings.GetSessionCookiePath(); outIsText = true; outLong = 0; return true;
		case 83: outLong = settings.GetSessionIPAddressValidation() ? 1 : 0; return true;
		case 84: outLong = settings.GetWebOption84(); return true;
		case 85: outLong = settings.GetWebOption85() ? 1 : 0; return true;
		case 86: outLong = settings.GetHSTSEnabled() ? 1 : 0; return true;
		case 87: outLong = settings.GetHSTSMaxAge(); return true;
		case 88: outLong = settings.GetHTTPEnabled() ? 1 : 0; return true;
		case 89: outLong = settings.GetHTTPSEnabled() ? 1 : 0; return true;
		default: return false;
	}
}

void WriteWebOption(int32_t inSelector, int32_t inLong, const VString& inText, bool inIsText)
{
	VWebSettings& settings = VWebSettings::Get();
	switch (inSelector) {
		case 15:
			// Ports above 65535 are ignored and the old one stays; 0 or less chooses the standard
			// port 80. Selector 39 does the same with 443.
			if (inLong <= 65535)
				settings.SetPortID(inLong <= 0 ? 80 : inLong);
			break;
		case 16:
		case 23: settings.SetIPAddressToListen(inIsText ? inText : DottedFromReversedLong(inLong)); break;
		case 17: {
			// A text that is not empty is looked up as a name, otherwise the long as a MIB number.
			// A charset that is not known leaves the setting unchanged.
			CharSet charset = (inIsText && !inText.IsEmpty()) ? VTextConverters::GetCharSetFromName(inText) : VTextConverters::GetCharSetFromMIBEnum(inLong);
			if (charset != VTC_UNKNOWN)
				settings.SetCharacterSet(charset);
			break;
		}
		case 18: settings.SetMaxConcurrentProcesses(inLong); break;
		// Smaller values are raised to the floor: 5000 becomes 102400. Selector 51 has a floor of
		// 1024.
		case 27: settings.SetCacheMaxSize(std::max<int32_t>(102400, inLong)); break;
		case 29: settings.SetLogFormat(inLong); break;
		case 39:
			if (inLong <= 65535)
				settings.SetHTTPSPortID(inLong <= 0 ? 443 : inLong);
			break;
		case 50: settings.SetHTTPCompressionLevel(inLong); break;
		case 51: settings.SetHTTPCompressionThreshold(std::max<int32_t>(1024, inLong)); break;
		case 70: settings.SetAutomaticSessionManagement(inLong != 0); break;
		case 71: settings.SetMaxSessions(inLong); break;
		case 72: {
			// Multiplied in 64 bits, since minutes from 35791395 up would overflow a long once
			// turned into seconds. Such values, and 0 or less, fall back to 28800 seconds, which
			// is 480 minutes.
			const sLONG8 seconds = sLONG8(inLong) * 60;
			settings.SetInactiveSessionTimeout(seconds <= 0 || seconds > 0x7FFFFFFF ? 28800 : sLONG(seconds), true);
			break;
		}
		case 73: settings.SetSessionCookieName(inText); break;
		case 78: {
			const sLONG8 seconds = sLONG8(inLong) * 60;
			// Differs from the session timeout in one point: 0 is accepted and stored here, and
			// just negative or too large values become 28800.
			settings.SetInactiveProcessTimeout(seconds < 0 || seconds > 0x7FFFFFFF ? 28800 : sLONG(seconds), true);
			break;
		}
		case 81: settings.SetSessionCookieDomain(inText); break;
		case 82: settings.SetSessionCookiePath(inText); break;
		case 83: settings.SetSessionIPAddressValidation(inLong != 0); break;
		case 84: settings.SetWebOption84(inLong); break;
		case 85: settings.SetWebOption85(inLong != 0); break;
		case 86: settings.SetHSTSEnabled(inLong != 0); break;
		// The unsigned comparison catches negative values too: -1 reads as 4294967295 and is cut
		// to the maximum, like any age above it.
		case 87: settings.SetHSTSMaxAge(uint32_t(inLong) > uint32_t(kMaxHSTSAge) ? kMaxHSTSAge : inLong); break;
		case 88: settings.SetHTTPEnabled(inLong != 0); break;
		case 89: settings.SetHTTPSEnabled(inLong != 0); break;
		// An unknown selector is passed over without an error.
		default: break;
	}
}

void GetSetWebOption(CommandCallBlock& ioBlock)
{
	const int32_t selector = GetParamLong(ioBlock, 1);
	const bool textParam = IsTextKind(GetParamKind(ioBlock, 2));
	// One body serves two commands: 1210 writes the option, the other number registered for it
	// reads it.
	if (ioBlock.commandNumber == 1210) {
		VString text;
		int32_t value = 0;
		if (textParam)
			GetParamString(ioBlock, 2, text);
		else
			value = GetParamLong(ioBlock, 2);
		WriteWebOption(selector, value, text, textParam);
		return;
	}
	int32_t value = 0;
	VString text;
	bool isText = false;
	// The kind of parameter 2 picks the form. A numeric option asked for in a text gives an empty
	// text; an address asked for as a long gives its reversed form. An unknown selector clears the
	// parameter to an empty text or 0.
	const bool known = ReadWebOption(selector, value, text, isText);
	if (textParam)
		SetParamString(ioBlock, 2, known && isText ? text : VString());
	else
		SetParamLong(ioBlock, 2, known ? value : 0);
}

// The folder of the host database's structure, with its slash.
VString DatabaseFolder()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	// Without a host database the folder is empty, and callers pass that on as the base path.
	// Otherwise "/srv/app/Main.db" would give "/srv/app/".
	if (!database)
		return VString();
	VString folder;
	folder.FromUTF8(std::filesystem::path(database->GetStructureFilePath().ToUTF8()).parent_path().string() + "/");
	return folder;
}

void SetWebRootFolder(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	// The text is resolved against the database's folder before it is stored. The project is
	// updated afterwards, by a call that gets no path, so the setting has to be in place first.
	VWebSettings::Get().SetHTMLRoot(ResolveWebFolderPath(DatabaseFolder(), text), true);
	GiveRootAndHomePageToProject();
}

void SetWebHomePage(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	// The home page is stored as the text given, without resolving it to a folder as the web root
	// is.
	VWebSettings::Get().SetHomePage(text, true);
	GiveRootAndHomePageToProject();
}

// Replaces the array of a parameter with inCount new elements; false (the error reported) when
// the parameter holds no array of that kind.
template <class Fill>
bool FillWebArrayParameter(CommandCallBlock& ioBlock, int32_t inNumber, bool inTexts, int32_t inCount, Fill inFill)
{
	VDataSource* source = GetParamDataSource(ioBlock, inNumber, false);
	if (!source) {
		ReportDataSourceError(ioBlock.frame, kDsNotWritable, inTexts ? lkTextArray : lkLongArray);
		return false;
	}
	// The present value is read just to learn its kind. A text array may be of either text kind,
	// and the new array is made with the same one, so the variable does not change kind.
	StLanguageValue current;
	int32_t err = source->GetValue(current.Get());
	const uBYTE kind = current->fKind;
	const bool fits = inTexts ? (kind == lkTextArray || kind == lkUnicodeTextArray) : kind == lkLongArray;
	if (err == kDsOK && !fits)
		err = kDsWrongKind;
	if (err == kDsOK) {
		StLanguageValue array;
		err = MakeLanguageArrayValue(array.Get(), kind, 0, inCount);
		// Elements run from 1 to inCount while the callers' vectors start at 0, hence their i - 1.
		// The first element that fails ends the loop.
		for (int32_t i = 1; err == kLvOK && i <= inCount; ++i)
			err = inFill(array.Get(), i);
		// The parameter is written once, after every element was filled, so a failure on the way
		// leaves its old array in place.
		if (err == kLvOK)
			err = source->SetValue(array.Get(), int32_t(VDataSource::kNotify | VDataSource::kHandOver));
	}
	// The one release for all paths after the null check; an early return added above would leak
	// the source.
	source->Release();
	return ReportDataSourceError(ioBlock.frame, err, inTexts ? lkTextArray : lkLongArray);
}

// 658: the page cache's URLs and their hits; parameter 3 the bytes the cache keeps.
void ListWebCachePages(CommandCallBlock& ioBlock)
{
	std::vector<VString> urls;
	std::vector<sLONG> hits;
	sLONG8 total = 0;
	IHTTPServerComponent* component = GetHTTPServerComponent();
	// Without a server component or a cache the lists stay empty and the total 0, so both arrays
	// are replaced by empty ones.
	if (IHTTPCacheManager* cache = component ? component->GetCacheManager() : nullptr)
		total = cache->GetPageList(urls, hits);
	// The size is capped to fit a long: three billion bytes are reported as 2147483647. It is set
	// before the arrays, so it arrives even when an array parameter is of the wrong kind.
	SetParamLong(ioBlock, 3, int32_t(std::min<sLONG8>(total, 0x7FFFFFFF)));
	const int32_t count = int32_t(urls.size());
	if (!FillWebArrayParameter(ioBlock, 1, true, count, [&](LanguageValue& ioArray, int32_t i) { return SetTextArrayElement(ioArray, i, urls[size_t(i - 1)]); }))
		return;
	(void)FillWebArrayParameter(ioBlock, 2, false, count, [&](LanguageValue& ioArray, int32_t i) {
		// The outcome of the setter is not passed on; the filler reports success so that the loop
		// continues.
		SetNumericArrayElementFromLong(ioArray, i, hits[size_t(i - 1)]);
		return int32_t(kLvOK);
	});
}

// 1207: the last use of a web process or of a session, as a local date and a time of day;
// both left as they are for an identifier of neither.
void GetWebContextLastUse(CommandCallBlock& ioBlock)
{
	VString identifier;
	GetParamString(ioBlock, 1, identifier);
	VQzWebSessionManager& manager = VQzWebSessionManager::Get();
	sLONG8 lastUse = 0;
	// Processes are searched first, so an identifier found among both gives the process's time.
	// The pointers live to the end of the whole if chain.
	if (VRefPtr<VQzWebProcess> process(manager.FindProcessByID(identifier), false); process)
		lastUse = process->GetLastUse();
	else if (VRefPtr<VQzWebSession> session(manager.FindSessionByID(identifier), false); session)
		lastUse = session->GetLastUse();
	if (lastUse <= 0)
		return;
	VTime when;
	when.FromMillisecondsSince1970(lastUse);
	sWORD year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
	// The instant is split in local time because parameter 3 takes the seconds since local
	// midnight: 14:30:05 is 50400 + 1800 + 5, or 52205.
	when.GetLocalTime(year, month, day, hour, minute, second, millisecond);
	SetParamDateFromTime(ioBlock, 2, when);
	SetParamTime(ioBlock, 3, int32_t(hour) * 3600 + int32_t(minute) * 60 + int32_t(second));
}

// 1396: every live web process: its task's number, its identifier and its expiry (RFC 822).
void ListWebProcesses(CommandCallBlock& ioBlock)
{
	std::vector<VTaskID> tasks;
	std::vector<VString> identifiers;
	std::vector<sLONG8> expiries;
	VQzWebSessionManager::Get().ListWebProcesses(tasks, identifiers, expiries);
	// The three lists run in parallel, one index for one process, and the task list sets the
	// length of all three arrays.
	const int32_t count = int32_t(tasks.size());
	// The arrays are filled one after the other, and a parameter of the wrong kind ends the
	// command. Arrays before it have then already been replaced.
	if (!FillWebArrayParameter(ioBlock, 1, false, count, [&](LanguageValue& ioArray, int32_t i) {
			SetNumericArrayElementFromLong(ioArray, i, tasks[size_t(i - 1)]);
			return int32_t(kLvOK);
		}))
		return;
	if (!FillWebArrayParameter(ioBlock, 2, true, count, [&](LanguageValue& ioArray, int32_t i) { return SetTextArrayElement(ioArray, i, identifiers[size_t(i - 1)]); }))
		return;
	(void)FillWebArrayParameter(ioBlock, 3, true, count, [&](LanguageValue& ioArray, int32_t i) {
		VTime expiry;
		// Expiries come as milliseconds since 1970 and are turned into text one by one as the
		// array is filled.
		expiry.FromMillisecondsSince1970(expiries[size_t(i - 1)]);
		VString text;
		expiry.GetRfc822String(text);
		return SetTextArrayElement(ioArray, i, text);
	});
}

// 1555: parameter 2 the size (2048), parameter 3 the generator (2), passed on unchecked.
void GenerateDHParams(CommandCallBlock& ioBlock)
{
	const sLONG bits = IsParamGiven(ioBlock, 2) ? GetParamLong(ioBlock, 2) : 2048;
	const sLONG generator = IsParamGiven(ioBlock, 3) ? GetParamLong(ioBlock, 3) : 2;
	std::string parameters;
	const VError error = SslFramework::GenerateDHparams(bits, generator, parameters);
	// A failure is raised as an error and also gives false; the BLOB is not touched.
	if (error != VE_OK) {
		(void)vThrowError(error);
		SetResultBoolean(ioBlock, false);
		return;
	}
	// True needs both steps: parameters generated, and the BLOB able to take them.
	SetResultBoolean(ioBlock, SetParamBlobBytes(ioBlock, 1, parameters.data(), int32_t(parameters.size())));
}

void VerifyDHParams(CommandCallBlock& ioBlock)
{
	VMemoryBuffer<> buffer;
	bool valid = false;
	// A BLOB that is unreadable or empty answers false without being passed to the TLS layer. No
	// error is raised for parameters that fail.
	if (GetParamBlobToBuffer(ioBlock, 1, buffer) && buffer.GetDataSize() > 0)
		valid = SslFramework::CheckDHparams(std::string(static_cast<const char*>(buffer.GetDataPtr()), buffer.GetDataSize()));
	SetResultBoolean(ioBlock, valid);
}

} // namespace

// 1209 and 1210 name the same body, which tells them apart by the number in the call block, so
// those numbers and the test in GetSetWebOption must change together. The last three rows go
// without the preemptive flag.
const CommandRow kWebServerRows[] = {
	{ 634, &SetWebRootFolder, kCommandPreemptive },
	{ 639, &SetWebHomePage, kCommandPreemptive },
	{ 617, &StartWebServerCommand, kCommandPreemptive },
	{ 618, &StopWebServerCommand, kCommandPreemptive },
	{ 1313, &IsHTTPServerRunning, kCommandPreemptive },
	{ 1531, &GetWebServerInfo, kCommandPreemptive },
	{ 1209, &GetSetWebOption, kCommandPreemptive },
	{ 1210, &GetSetWebOption, kCommandPreemptive },
	{ 946, &ValidateWebDigest, kCommandPreemptive },
	{ 1162, &GetWebContextID, kCommandPreemptive },
	{ 1208, &ExpireWebContext, kCommandPreemptive },
	{ 1350, &CountWebContexts, kCommandPreemptive },
	{ 658, &ListWebCachePages, kCommandPreemptive },
	{ 1207, &GetWebContextLastUse, kCommandPreemptive },
	{ 1396, &ListWebProcesses, 0 },
	{ 1555, &GenerateDHParams, 0 },
	{ 1556, &VerifyDHParams, 0 },
};

namespace {

// Where the server writes its log, for the file path command.
class VWebServerLogFile final : public IWebLogFile {
public:
	VString GetWebLogFilePath() override
	{
		VWebSettings& settings = VWebSettings::Get();
		VString folder = settings.GetLogFolderPath();
		VString name = settings.GetLogFileName();
		// A missing folder or name gives an empty path instead of half of one. It also ensures
		// that the index of the last character below is valid.
		if (folder.IsEmpty() || name.IsEmpty())
			return VString();
		// Adds the slash just when it is missing, so "/var/log" and "/var/log/" both give
		// "/var/log/web.log" for a file named "web.log".
		if (folder[folder.GetLength() - 1] != '/')
			folder.AppendUniChar('/');
		return folder + name;
	}
};

// The web area's services the language calls, installed with its commands: where the server
// writes its log, and the error page a web process's failing code answers its request with.
void InstallWebServerServices(VLegacyLanguage&)
{
	InstallWebErrorPage();
	// The slot is handed a bare pointer, so the object is static and outlives this call. A service
	// already in the slot is kept.
	static VWebServerLogFile sLogFile;
	if (!WebLogFileSlot().IsInstalled())
		WebLogFileSlot().Install(&sLogFile);
}

} // namespace

// Passes the installer along with the rows, which ties the two services to the registration of
// these commands.
QZ_REGISTER_COMMAND_ROWS_WITH(WebServerCommands, kWebServerRows, &InstallWebServerServices);
