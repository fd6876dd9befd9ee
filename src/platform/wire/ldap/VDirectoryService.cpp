/*
 * Talks to an LDAP directory through libldap, which is opened at run time and called through a
 * table of function pointers. CreateConnection checks the URL and prepares a Session, Login binds
 * on it, and Search returns the entries found, converted to VString. The network exchanges of
 * Login and Search go through RunAside, so that other cooperative tasks run while the server
 * answers. A bad URL, a refused bind or a failed search becomes a thrown error, numbered from
 * kDirectoryResultBase. The function table is shared by all connections, while an LDAP handle
 * belongs to one Session.
 */
#include "platform/wire/ldap/VDirectoryService.h"

#include "platform/base/RuntimeModules.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VSyncEvent.h"
#include "platform/base/VTask.h"

#include <ldap.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>

namespace ulmo {

namespace {

// The functions of libldap used here, opened at first use.
struct LDAPLibrary {
	// These types repeat the prototypes of ldap.h by hand. A symbol found by name carries no type,
	// so a wrong signature here would show only when the function is called.
	int (*fInitialize)(LDAP**, const char*);
	int (*fSetOption)(LDAP*, int, const void*);
	int (*fGetOption)(LDAP*, int, void*);
	int (*fStartTLS)(LDAP*, LDAPControl**, LDAPControl**);
	int (*fSaslBind)(LDAP*, const char*, const char*, struct berval*, LDAPControl**, LDAPControl**, struct berval**);
	int (*fSearch)(LDAP*, const char*, int, const char*, char**, int, LDAPControl**, LDAPControl**, struct timeval*, int, LDAPMessage**);
	LDAPMessage* (*fFirstEntry)(LDAP*, LDAPMessage*);
	LDAPMessage* (*fNextEntry)(LDAP*, LDAPMessage*);
	char* (*fFirstAttribute)(LDAP*, LDAPMessage*, BerElement**);
	char* (*fNextAttribute)(LDAP*, LDAPMessage*, BerElement*);
	struct berval** (*fGetValuesLen)(LDAP*, LDAPMessage*, const char*);
	void (*fValueFreeLen)(struct berval**);
	void (*fMemFree)(void*);
	void (*fBerFree)(BerElement*, int);
	int (*fMsgFree)(LDAPMessage*);
	int (*fUnbind)(LDAP*, LDAPControl**, LDAPControl**);
	char* (*fErrorText)(int);
	int (*fURLParse)(const char*, LDAPURLDesc**);
	void (*fFreeURLDesc)(LDAPURLDesc*);
};

const LDAPLibrary* OpenLibrary()
{
	static LDAPLibrary library;
	// RTLD_NOW makes a library with unresolved symbols fail here and not in a later call. The
	// handle has to stay open as long as the table is used, since the pointers lead into it.
	void* handle = ::dlopen("libldap-2.5.so.0", RTLD_NOW | RTLD_LOCAL);
	if (!handle)
		return nullptr;
	// All or nothing: one missing name gives null for the whole table, so callers test the table
	// and not its single functions.
	const bool bound = ResolveLibraryFunction(handle, "ldap_initialize", library.fInitialize) && ResolveLibraryFunction(handle, "ldap_set_option", library.fSetOption)
		&& ResolveLibraryFunction(handle, "ldap_get_option", library.fGetOption) && ResolveLibraryFunction(handle, "ldap_start_tls_s", library.fStartTLS)
		&& ResolveLibraryFunction(handle, "ldap_sasl_bind_s", library.fSaslBind) && ResolveLibraryFunction(handle, "ldap_search_ext_s", library.fSearch)
		&& ResolveLibraryFunction(handle, "ldap_first_entry", library.fFirstEntry) && ResolveLibraryFunction(handle, "ldap_next_entry", library.fNextEntry)
		&& ResolveLibraryFunction(handle, "ldap_first_attribute", library.fFirstAttribute) && ResolveLibraryFunction(handle, "ldap_next_attribute", library.fNextAttribute)
		&& ResolveLibraryFunction(handle, "ldap_get_values_len", library.fGetValuesLen) && ResolveLibraryFunction(handle, "ldap_value_free_len", library.fValueFreeLen)
		&& ResolveLibraryFunction(handle, "ldap_memfree", library.fMemFree) && ResolveLibraryFunction(handle, "ber_free", library.fBerFree)
		&& ResolveLibraryFunction(handle, "ldap_msgfree", library.fMsgFree) && ResolveLibraryFunction(handle, "ldap_unbind_ext_s", library.fUnbind)
		&& ResolveLibraryFunction(handle, "ldap_err2string", library.fErrorText) && ResolveLibraryFunction(handle, "ldap_url_parse", library.fURLParse)
		&& ResolveLibraryFunction(handle, "ldap_free_urldesc", library.fFreeURLDesc);
	return bound ? &library : nullptr;
}

const LDAPLibrary* Library()
{
	// Initialized once, even with several threads asking. A failure is kept too: a library
	// installed later is not found until the process starts again.
	static const LDAPLibrary* sLibrary = OpenLibrary();
	return sLibrary;
}

// Runs the blocking exchange on a thread of its own; the calling task waits, letting the
// other cooperative tasks run. Most answers come within a few milliseconds: the task yields
// while it looks for the end that long before it sleeps until woken.
void RunAside(const std::function<void()>& inWork)
{
	// The worker uses this event and inWork by reference, so neither may go before the join below.
	// inWork must let no exception out: on the worker thread it would end the process.
	VSyncEvent done;
	std::thread worker;
	try {
		worker = std::thread([&] {
			inWork();
			done.Unlock();
		});
	} catch (const std::system_error&) {
		// No thread to be had: the exchange blocks the process instead.
		inWork();
		return;
	}
	// An answer after 3 ms is met while yielding; one after 200 ms costs 5 ms of yielding, then
	// the wait in Lock.
	const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
	while (!done.TryToLock() && std::chrono::steady_clock::now() < spinUntil)
		VTask::YieldNow();
	(void)done.Lock();
	// Needed even though the event is set: the worker may still be returning from Unlock, and
	// destroying a joinable std::thread ends the process.
	worker.join();
}

VError RaiseResult(const LDAPLibrary* inLibrary, LDAP* inHandle, int inResult)
{
	// A null library stands for one that could not be opened, and a null handle for a session that
	// never began; the latter gives the general text without the server's details.
	VString message(inLibrary ? inLibrary->fErrorText(inResult) : "The directory client library is not available.");
	char* diagnostic = nullptr;
	if (inLibrary && inHandle && inLibrary->fGetOption(inHandle, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diagnostic) == LDAP_OPT_SUCCESS && diagnostic) {
		if (*diagnostic)
			message = message + VString(": ") + VString(diagnostic);
		// libldap allocates the diagnostic text for the caller, so it is freed even when empty.
		// The text from fErrorText is static and must not be freed.
		inLibrary->fMemFree(diagnostic);
	}
	// libldap's own client codes are negative, so the number can lie below the base, while result
	// codes sent by a server lie above it.
	return ThrowDirectoryError(kDirectoryResultBase + inResult, message);
}

// The text of a value: UTF-8 as it is, anything else (or a NUL inside) as Base64.
VString ValueText(const struct berval& inValue)
{
	VString text;
	// The NUL test is needed because the plain branch converts from c_str(), which would cut the
	// value there. The four bytes "ab", NUL, "c" become "YWIAYw==". The result does not say which
	// form it has.
	if (inValue.bv_len > 0 && (std::memchr(inValue.bv_val, 0, inValue.bv_len) || !IsValidUTF8(inValue.bv_val, inValue.bv_len)))
		text.EncodeBase64(inValue.bv_val, VSize(inValue.bv_len));
	else
		text = VString(std::string(inValue.bv_val, inValue.bv_len).c_str());
	return text;
}

} // namespace

struct VDirectoryConnection_ldap::Session {
	const LDAPLibrary* fLibrary = nullptr;
	LDAP* fHandle = nullptr;
	bool fSecure = false; // ldaps:// or ldapi://: the bind never travels in clear
	bool fLoopback = false;

	~Session()
	{
		// The handle is null when CreateConnection gave up before or during initialization.
		// Unbinding also frees the handle, so nothing may use it afterwards.
		if (fHandle)
			fLibrary->fUnbind(fHandle, nullptr, nullptr);
	}
};

VError ThrowDirectoryError(sLONG inNumber, const VString& inDescription, const VString& inParameter)
{
	VValueBag parameters;
	parameters.SetString(VErrorBase::kErrorDescription, inDescription);
	parameters.SetString("p1", inParameter);
	return vThrowError(MakeDirectoryError(inNumber), parameters);
}

bool IsDirectoryServiceAvailable()
{
	return Library() != nullptr;
}

// Decodes each sequence to its code point, then checks its range. E2 82 AC starts with 2, becomes
// 0x82, then 0x20AC, and is accepted. An empty input is valid.
bool IsValidUTF8(const char* inBytes, size_t inLength)
{
	const auto* bytes = reinterpret_cast<const unsigned char*>(inBytes);
	size_t i = 0;
	while (i < inLength) {
		const unsigned char lead = bytes[i];
		size_t count = 0;
		uLONG code = 0;
		if (lead < 0x80) {
			++i;
			// C0 and C1 are no lead bytes, as they could only start overlong forms of ASCII; F5
			// and above would pass 0x10FFFF.
			continue;
		} else if (lead >= 0xC2 && lead <= 0xDF) {
			count = 1;
			code = lead & 0x1F;
		} else if (lead >= 0xE0 && lead <= 0xEF) {
			count = 2;
			code = lead & 0x0F;
		} else if (lead >= 0xF0 && lead <= 0xF4) {
			count = 3;
			code = lead & 0x07;
		} else {
			return false;
		}
		// The last continuation byte is at i + count and must lie inside: E2 82 alone gives 0 + 2
		// >= 2 and is refused before any read past the end.
		if (i + count >= inLength)
			return false;
		for (size_t k = 1; k <= count; ++k) {
			if ((bytes[i + k] & 0xC0) != 0x80)
				return false;
			code = (code << 6) | (bytes[i + k] & 0x3F);
		}
		// E0 80 80 decodes to 0 and is overlong, ED A0 80 gives the surrogate 0xD800, and F4 90 80
		// 80 gives 0x110000; all three are refused.
		const bool overlong = (count == 2 && code < 0x800) || (count == 3 && code < 0x10000);
		if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
			return false;
		i += count + 1;
	}
	return true;
}

// Judges the text alone and looks up no name. Login relies on it to allow a bind without TLS, so a
// name such as "127.example" must not pass. The match is exact: "LOCALHOST" counts as remote.
bool IsLoopbackHost(const std::string& inHost)
{
	if (inHost == "localhost" || inHost == "::1" || inHost == "[::1]")
		return true;
	if (inHost.rfind("127.", 0) != 0)
		return false;
	// Four decimal parts of at most three digits.
	int parts = 1;
	size_t digits = 0;
	for (size_t i = 4; i < inHost.size(); ++i) {
		if (inHost[i] == '.') {
			if (digits == 0)
				return false;
			++parts;
			digits = 0;
		} else if (inHost[i] >= '0' && inHost[i] <= '9' && digits < 3) {
			++digits;
		} else {
			return false;
		}
	}
	return parts == 3 && digits > 0;
}

// --- Entries

const VDirectoryEntry::Attribute* VDirectoryEntry::Find(const VString& inName) const
{
	// The first match wins. The pointer leads into fAttributes and is good only while the entry
	// lives.
	for (const Attribute& attribute : fAttributes)
		if (attribute.first.EqualToString(inName))
			return &attribute;
	return nullptr;
}

bool VDirectoryEntry::GetAttributeName(sLONG inIndex, VString& outName) const
{
	// Indexes are 1-based here and in GetValue: with three attributes, 1 to 3 are valid, and 0 or
	// 4 leaves outName untouched.
	if (inIndex < 1 || inIndex > CountAttributes())
		return false;
	outName = fAttributes[size_t(inIndex - 1)].first;
	return true;
}

sLONG VDirectoryEntry::CountValues(const VString& inName) const
{
	const Attribute* attribute = Find(inName);
	// Zero stands both for an attribute the entry lacks and for one that came without values.
	return attribute ? sLONG(attribute->second.size()) : 0;
}

VString VDirectoryEntry::GetValue(const VString& inName, sLONG inIndex) const
{
	const Attribute* attribute = Find(inName);
	// An empty string is also what an empty value gives; CountValues tells the two apart.
	if (!attribute || inIndex < 1 || size_t(inIndex) > attribute->second.size())
		return VString();
	return attribute->second[size_t(inIndex - 1)];
}

// --- Connections

VDirectoryConnection_ldap::VDirectoryConnection_ldap(std::unique_ptr<Session> inSession, bool inDigest)
	: fSession(std::move(inSession))
	, fDigest(inDigest)
{}

// Defined here because unique_ptr needs the complete Session type to destroy it.
VDirectoryConnection_ldap::~VDirectoryConnection_ldap() = default;

VDirectoryConnection_ldap* CreateConnection(const VJSONObject& inOptions)
{
	const LDAPLibrary* library = Library();
	if (!library) {
		(void)RaiseResult(nullptr, nullptr, LDAP_OTHER);
		return nullptr;
	}
	const std::string url = inOptions.GetProperty(VString("url")).GetString().ToUTF8();
	const bool digest = inOptions.GetProperty(VString("digest")).IsTrue();
	LDAPURLDesc* description = nullptr;
	if (library->fURLParse(url.c_str(), &description) != LDAP_URL_SUCCESS || !description) {
		(void)ThrowDirectoryError(kDirectoryResultBase + LDAP_PARAM_ERROR, VString("Not a directory URL: ") + VString(url.c_str()), VString(url.c_str()));
		return nullptr;
	}
	auto session = std::make_unique<VDirectoryConnection_ldap::Session>();
	session->fLibrary = library;
	// Copied because the description is freed before the scheme is checked and reported.
	const std::string scheme = description->lud_scheme ? description->lud_scheme : "";
	session->fSecure = scheme == "ldaps" || scheme == "ldapi";
	session->fLoopback = scheme == "ldapi" || IsLoopbackHost(description->lud_host ? description->lud_host : "");
	library->fFreeURLDesc(description);
	if (scheme != "ldap" && scheme != "ldaps" && scheme != "ldapi") {
		(void)ThrowDirectoryError(kDirectoryResultBase + LDAP_PARAM_ERROR, VString("Not a directory URL: ") + VString(url.c_str()), VString(url.c_str()));
		return nullptr;
	}
	const int result = library->fInitialize(&session->fHandle, url.c_str());
	if (result != LDAP_SUCCESS || !session->fHandle) {
		// Keeps the Session destructor from unbinding a handle that was not properly set up.
		session->fHandle = nullptr;
		(void)RaiseResult(library, nullptr, result);
		return nullptr;
	}
	// ldap_initialize opens no connection yet, so these options are in place before the first
	// exchange in Login. They ask for protocol version 3, no following of referrals, a verified
	// server certificate and at most 10 seconds to connect.
	const int version = LDAP_VERSION3;
	const int demand = LDAP_OPT_X_TLS_DEMAND;
	const struct timeval connectTimeout = { 10, 0 };
	(void)library->fSetOption(session->fHandle, LDAP_OPT_PROTOCOL_VERSION, &version);
	(void)library->fSetOption(session->fHandle, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
	(void)library->fSetOption(session->fHandle, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
	(void)library->fSetOption(session->fHandle, LDAP_OPT_NETWORK_TIMEOUT, &connectTimeout);
	return new VDirectoryConnection_ldap(std::move(session), digest);
}

VError VDirectoryConnection_ldap::Login(const VString& inDN, const VString& inPassword)
{
	const LDAPLibrary* library = fSession->fLibrary;
	LDAP* handle = fSession->fHandle;
	std::string dn = inDN.ToUTF8();
	std::string password = inPassword.ToUTF8();
	// Without TLS of its own, a connection goes over StartTLS unless it is local and plain.
	const bool needsTLS = !fSession->fSecure && (fDigest || !fSession->fLoopback);
	int tls = LDAP_SUCCESS;
	int result = LDAP_SUCCESS;
	RunAside([&] {
		if (needsTLS)
			tls = library->fStartTLS(handle, nullptr, nullptr);
		if (tls == LDAP_SUCCESS) {
			struct berval credentials = { password.size(), password.data() };
			result = library->fSaslBind(handle, dn.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
		}
	});
	// Only after RunAside has returned, since the bind reads these bytes on the worker thread. It
	// wipes this local copy; explicit_bzero is used because a plain memset of a dying buffer may
	// be optimized away.
	explicit_bzero(password.data(), password.size());
	// Without StartTLS the password is never sent.
	if (tls != LDAP_SUCCESS)
		return ThrowDirectoryError(kDirectoryResultBase + LDAP_CONFIDENTIALITY_REQUIRED, VString("StartTLS failed, the password was not sent: ") + VString(library->fErrorText(tls)));
	if (result != LDAP_SUCCESS)
		return RaiseResult(library, handle, result);
	return VE_OK;
}

VError VDirectoryConnection_ldap::Search(const VString& inBaseDN, const VString& inFilter, sLONG inScope, const std::vector<VString>& inNames, VDirectoryEntries& outEntries)
{
	// Emptied first and filled only at the very end, so a failed search leaves no partial result.
	outEntries.clear();
	const LDAPLibrary* library = fSession->fLibrary;
	LDAP* handle = fSession->fHandle;
	const std::string base = inBaseDN.ToUTF8();
	const std::string filter = inFilter.IsEmpty() ? std::string("(objectClass=*)") : inFilter.ToUTF8();
	std::vector<std::string> names;
	for (const VString& name : inNames)
		names.push_back(name.ToUTF8());
	// A second pass, once names has its final size: growing that vector could move its strings and
	// leave these pointers dangling.
	std::vector<char*> attributes;
	for (std::string& name : names)
		attributes.push_back(name.data());
	attributes.push_back(nullptr);
	// A scope that is neither of the two named ones falls back to the base entry alone.
	const int scope = inScope == kDirectoryScopeOne ? LDAP_SCOPE_ONELEVEL : inScope == kDirectoryScopeSub ? LDAP_SCOPE_SUBTREE : LDAP_SCOPE_BASE;
	int result = LDAP_SUCCESS;
	VDirectoryEntries entries;
	RunAside([&] {
		struct timeval timeout = { kDirectorySearchSeconds, 0 };
		LDAPMessage* answer = nullptr;
		// One entry past the limit tells a full answer from a cut one.
		result = library->fSearch(handle, base.c_str(), scope, filter.c_str(), names.empty() ? nullptr : attributes.data(), 0, nullptr, nullptr, &timeout, kDirectoryMaxEntries + 1, &answer);
		VDirectorySearchTally tally;
		bool withinBytes = true;
		for (LDAPMessage* entry = result == LDAP_SUCCESS && answer ? library->fFirstEntry(handle, answer) : nullptr; entry; entry = library->fNextEntry(handle, entry)) {
			if (!tally.AddEntry()) {
				// Set by hand, as the server itself reported success; the caller then gets an
				// error and not a shortened list.
				result = LDAP_SIZELIMIT_EXCEEDED;
				break;
			}
			std::vector<VDirectoryEntry::Attribute> found;
			BerElement* position = nullptr;
			for (char* name = library->fFirstAttribute(handle, entry, &position); name; name = library->fNextAttribute(handle, entry, position)) {
				std::vector<VString> values;
				// A null list still leads to an attribute being recorded, with no values.
				if (struct berval** list = library->fGetValuesLen(handle, entry, name)) {
					for (struct berval** value = list; *value && withinBytes; ++value) {
						// A value past the limit is not converted: the search stops there.
						withinBytes = tally.AddValueBytes((*value)->bv_len);
						if (withinBytes)
							values.push_back(ValueText(**value));
					}
					library->fValueFreeLen(list);
				}
				found.emplace_back(VString(name), std::move(values));
				library->fMemFree(name);
			}
			// The position is allocated by fFirstAttribute. The 0 leaves its buffer alone, because
			// that memory belongs to the answer.
			if (position)
				library->fBerFree(position, 0);
			// Tested only here, after the value list, the name and the position have been freed,
			// so that stopping early leaks none of them.
			if (!withinBytes) {
				result = LDAP_SIZELIMIT_EXCEEDED;
				break;
			}
			entries.push_back(VRefPtr<VDirectoryEntry>(new VDirectoryEntry(std::move(found)), false));
		}
		// libldap can hand back an answer along with an error code, so it is freed whatever the
		// result. The entries do not depend on it any more.
		if (answer)
			library->fMsgFree(answer);
	});
	// Raised on the calling task, not on the worker thread, once the exchange is over.
	if (result != LDAP_SUCCESS)
		return RaiseResult(library, handle, result);
	outEntries = std::move(entries);
	return VE_OK;
}

} // namespace ulmo
