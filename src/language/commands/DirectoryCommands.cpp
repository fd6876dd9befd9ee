// The directory commands: a process logs into an LDAP server, searches it for one entry or
// for all matching ones, each as an object, and logs out. The process's connection sits in
// its root language context; the protocol is the directory component's
// (platform/wire/ldap). The filter is the method's own text: texts from users put inside
// one must be escaped first (RFC 4515).

#include "language/commands/CommandBodies.h"
#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/wire/ldap/VDirectoryService.h"
#include "runtime/RuntimeHooks.h"
#include "values/LanguageValue.h"

#include <map>
#include <vector>

using namespace ulmo;

namespace {

// The process's connection as the language context keeps it.
class VDirectorySession : public VDirectoryConnection {
public:
	explicit VDirectorySession(VDirectoryConnection_ldap* inConnection)
		: fConnection(inConnection)
	{}
	VDirectoryConnection_ldap* GetConnection() const { return fConnection.Get(); }

private:
	const VRefPtr<VDirectoryConnection_ldap> fConnection;
};

// A directory error already on the task's error stack becomes the command's error.
void Report(VError inError)
{
	if (inError == VE_OK)
		return;
	IRuntimeLanguage& language = GetRuntimeLanguage();
	language.SetLanguageErrorCode(language.GetCurrentDatabaseContext(), sWORD(uWORD(NATIVE_ERRCODE_FROM_VERROR(inError) & 0xFFFF)));
}

// The commands' own errors, described with their parameter.
void Raise(sLONG inNumber, const VString& inParameter = VString())
{
	static const char* const kDescriptions[] = {
		"The process is already logged into a directory.",
		"The directory client is not available.",
		"The process is not logged into a directory.",
		"The scope is none of \"base\", \"one\" and \"sub\": ",
		"A login parameter is missing or not valid: ",
		"The all-values flags do not match the attribute names.",
	};
	VString description(kDescriptions[inNumber - kDirectoryAlreadyLoggedIn]);
	description += inParameter;
	Report(ThrowDirectoryError(inNumber, description, inParameter));
}

VRefPtr<VDirectorySession> HeldSession(VDBLanguageContext* inContext)
{
	VRefPtr<VDirectoryConnection> held(inContext ? inContext->GetDirectoryConnection() : nullptr, false);
	return VRefPtr<VDirectorySession>(dynamic_cast<VDirectorySession*>(held.Get()));
}

struct SearchParams {
	VString fFilter;
	sLONG fScope = kDirectoryScopeBase;
	std::vector<VString> fNames;
	std::vector<bool> fFlags;
};

// The filter, the scope, the attribute names and their all-values flags from parameter
// inFirst on; false (1006 raised) when the flags do not match the names.
bool ParseSearchParams(CommandCallBlock& ioBlock, int32_t inFirst, SearchParams& outParams)
{
	int32_t at = inFirst;
	VString text;
	if (at <= ioBlock.count && GetParamStringIfText(ioBlock, at, text)) {
		outParams.fFilter = text;
		++at;
	}
	if (at <= ioBlock.count && GetParamStringIfText(ioBlock, at, text)) {
		static const char* const kScopes[] = { "base", "one", "sub" };
		bool known = false;
		for (sLONG scope = 0; scope < 3 && !known; ++scope)
			if (text == VString(kScopes[scope])) {
				outParams.fScope = scope;
				known = true;
			}
		if (!known)
			Raise(kDirectoryUnknownScope, text);
		++at;
	}
	if (at <= ioBlock.count) {
		VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, at, true), false);
		if (source) {
			VDataSource_array_link array(source.Get(), nullptr);
			for (int32_t i = 1, count = array.GetArraySize(); i <= count; ++i) {
				VString name;
				(void)array.GetElementString(i, name);
				outParams.fNames.push_back(name);
			}
		}
		++at;
	}
	if (at <= ioBlock.count) {
		VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, at, true), false);
		if (source) {
			VDataSource_array_link array(source.Get(), nullptr);
			for (int32_t i = 1, count = array.GetArraySize(); i <= count; ++i) {
				uBYTE flag = 0;
				(void)array.GetElementBoolean(i, &flag);
				outParams.fFlags.push_back(flag != 0);
			}
		}
		if (!outParams.fFlags.empty() && outParams.fFlags.size() != outParams.fNames.size()) {
			Raise(kDirectoryFlagCount);
			return false;
		}
	}
	if (outParams.fFlags.empty())
		outParams.fFlags.assign(outParams.fNames.size(), false);
	return true;
}

// The attributes of the entry: all values of those marked all-values that have more than
// one, else the first value; attributes without values are left out.
VJSONObject* EntryToJSON(const VDirectoryEntry& inEntry, const std::map<VString, bool>& inAllValues)
{
	VJSONObject* object = new VJSONObject;
	for (sLONG i = 1, count = inEntry.CountAttributes(); i <= count; ++i) {
		VString name;
		if (!inEntry.GetAttributeName(i, name))
			continue;
		const sLONG values = inEntry.CountValues(name);
		bool allValues = false;
		for (const auto& [marked, flag] : inAllValues)
			if (marked.EqualToString(name))
				allValues = flag;
		if (allValues && values > 1) {
			VRefPtr<VJSONArray> array(new VJSONArray, false);
			for (sLONG v = 1; v <= values; ++v)
				array->Push(VJSONValue(inEntry.GetValue(name, v)));
			(void)object->SetProperty(name, VJSONValue(array.Get()));
		} else if (values > 0) {
			(void)object->SetPropertyAsString(name, inEntry.GetValue(name, 1));
		}
	}
	return object;
}

// The entries of the search from parameter inFirst on; false when nothing was searched.
bool RunSearch(CommandCallBlock& ioBlock, int32_t inFirst, VDirectoryEntries& outEntries, std::map<VString, bool>& outAllValues)
{
	VRefPtr<VDirectorySession> session = HeldSession(GetCommandContext(ioBlock));
	if (!session) {
		Raise(kDirectoryNotLoggedIn);
		return false;
	}
	VString base;
	(void)GetParamStringIfText(ioBlock, 1, base);
	SearchParams params;
	if (!ParseSearchParams(ioBlock, inFirst, params))
		return false;
	for (size_t i = 0; i < params.fNames.size(); ++i)
		outAllValues[params.fNames[i]] = params.fFlags[i];
	Report(session->GetConnection()->Search(base, params.fFilter, params.fScope, params.fNames, outEntries));
	return true;
}

// 1326: url; dn; password; mode (0, the default: digest; 1: plain).
void LoginDirectory(CommandCallBlock& ioBlock)
{
	static const char* const kParameters[] = { "url", "dn", "password" };
	VString texts[3];
	for (int32_t i = 0; i < 3; ++i)
		if (ioBlock.count <= i || !GetParamStringIfText(ioBlock, i + 1, texts[i])) {
			Raise(kDirectoryLoginParameter, VString(kParameters[i]));
			return;
		}
	int32_t mode = 0;
	(void)GetOptionalParamLong(ioBlock, 4, mode);
	if (mode >= 2) {
		Raise(kDirectoryLoginParameter, VString("digest"));
		return;
	}
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context)
		return;
	if (HeldSession(context)) {
		Raise(kDirectoryAlreadyLoggedIn);
		return;
	}
	if (!IsDirectoryServiceAvailable()) {
		Raise(kDirectoryNoComponent);
		return;
	}
	VRefPtr<VJSONObject> options(new VJSONObject, false);
	(void)options->SetPropertyAsString(VString("url"), texts[0]);
	if (mode == 0)
		(void)options->SetPropertyAsBool(VString("digest"), true);
	VRefPtr<VDirectoryConnection_ldap> connection(CreateConnection(*options), false);
	if (!connection) {
		Report(vGetLastError());
		return;
	}
	const VError status = connection->Login(texts[1], texts[2]);
	texts[2].Clear();
	Report(status);
	if (status == VE_OK) {
		VRefPtr<VDirectorySession> session(new VDirectorySession(connection.Get()), false);
		context->SetDirectoryConnection(session.Get());
	}
}

// 1327
void LogoutDirectory(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!HeldSession(context)) {
		Raise(kDirectoryNotLoggedIn);
		return;
	}
	context->SetDirectoryConnection(nullptr);
}

// 1328: the first entry found, or null.
void SearchDirectoryEntry(CommandCallBlock& ioBlock)
{
	VDirectoryEntries entries;
	std::map<VString, bool> allValues;
	VRefPtr<VJSONObject> object;
	if (RunSearch(ioBlock, 2, entries, allValues) && !entries.empty())
		object = VRefPtr<VJSONObject>(EntryToJSON(*entries.front(), allValues), false);
	SetResultObject(ioBlock, object.Get());
}

// 1329: base dn; the variable that gets the entries as objects (none found, or a refused
// search: an empty array); the search from 3 on.
void SearchDirectoryEntries(CommandCallBlock& ioBlock)
{
	VDirectoryEntries entries;
	std::map<VString, bool> allValues;
	(void)RunSearch(ioBlock, 3, entries, allValues);
	VRefPtr<VJSONArray> found(new VJSONArray, false);
	for (const VRefPtr<VDirectoryEntry>& entry : entries) {
		VRefPtr<VJSONObject> object(EntryToJSON(*entry, allValues), false);
		found->Push(VJSONValue(object.Get()));
	}
	VRefPtr<VDataSource> target(GetParamDataSource(ioBlock, 2, false), false);
	if (target)
		(void)ReportDataSourceError(ioBlock.frame, target->SetJSONValue(VJSONValue(found.Get()), 12), lkTwoDimArray);
}

const CommandRow kDirectoryCommandRows[] = {
	{ 1326, &LoginDirectory },
	{ 1327, &LogoutDirectory },
	{ 1328, &SearchDirectoryEntry },
	{ 1329, &SearchDirectoryEntries },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(DirectoryCommands, kDirectoryCommandRows);
