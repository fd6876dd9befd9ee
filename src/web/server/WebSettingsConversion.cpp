#include "web/server/WebSettingsConversion.h"

#include "platform/base/VPlainXMLReader.h"
#include "platform/base/VValueBag.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/memory/MemHandles.h"
#include "web/server/VWebLogBackupSettings.h"
#include "web/server/WebSettingsKeys.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

using namespace ulmo;

namespace {

constexpr sLONG kStandaloneResourceID = -1;
constexpr sLONG kRemoteResourceID = -101;

// A copy of a resource's bytes; empty when it is absent.
std::string ReadResourceBytes(CPseudoResContainer* inResources, const char (&inType)[5], sLONG inID)
{
	if (!inResources)
		return {};
	int16_t error = 0;
	MemHandle handle = inResources->GetResource(MakeOsType(inType), inID, &error);
	if (!handle)
		return {};
	return std::string(*handle, size_t(GetMemHandleSize(handle))); // the container keeps the handle
}

// The parts end to end (appended one by one: gcc 12 takes chains of + on temporaries for
// overflows).
std::string JoinPath(std::initializer_list<std::string_view> inParts)
{
	std::string path;
	for (std::string_view part : inParts)
		path.append(part);
	return path;
}

// An XML preference document ("PreferencesQz" root), or null when it does not parse.
VRefPtr<VValueBag> ReadPreferenceDocument(const void* inData, VSize inSize)
{
	if (!inData || inSize == 0)
		return {};
	VString text;
	text.FromUTF8(std::string_view(static_cast<const char*>(inData), inSize));
	VRefPtr<VValueBag> bag(new VValueBag, false);
	if (!ReadPlainXMLBag(text, VString("PreferencesQz"), 16, *bag))
		return {};
	return bag;
}

// The integer held by the element at the path below the root; false when absent.
bool ReadPreferenceLong(const VValueBag& inDocument, const std::string& inPath, sLONG& outValue)
{
	const VValueBag* element = inDocument.GetUniqueElementByPath(VString(inPath.c_str()));
	VString text;
	if (!element || !element->GetCData(text))
		return false;
	outValue = sLONG(std::strtol(text.ToUTF8().c_str(), nullptr, 10));
	return true;
}

bool ReadPreferenceBool(const VValueBag& inDocument, const std::string& inPath)
{
	const VValueBag* element = inDocument.GetUniqueElementByPath(VString(inPath.c_str()));
	VString text;
	if (!element || !element->GetCData(text))
		return false;
	std::string value = text.ToUTF8();
	return value == "true" || value == "1";
}

// A value the defaults hold as well is left to them: the settings' own copy goes.
void StoreBoolInheriting(VValueBag* ioSettings, const VValueBag* inDefaults, bool inRemote, const char* inElement, const char* inName, bool inValue)
{
	if (websettings::Holds(nullptr, inDefaults, inRemote, inElement, inName) && websettings::ReadBool(nullptr, inDefaults, inRemote, inElement, inName, !inValue) == inValue) {
		if (VValueBag* element = ioSettings->GetUniqueElementByPath(websettings::FamilyPath(inRemote, inElement)))
			element->RemoveAttribute(inName);
		return;
	}
	websettings::WriteBool(ioSettings, inRemote, inElement, inName, inValue);
}

} // namespace

void VWebLogBackupSettings::LoadFromLegacyPreferences(const void* inData, VSize inSize)
{
	VWebLogBackupSettings& ioBackup = *this;
	VRefPtr<VValueBag> document = ReadPreferenceDocument(inData, inSize);
	if (!document)
		return;
	StLocker<VCriticalSection> lock(fLock); // the object's lock is reentrant: the setters take it too
	constexpr std::string_view base = "LogFileBackup/Settings/";
	sLONG mode = 0, value = 0;
	(void)ReadPreferenceLong(*document, JoinPath({ base, "Advanced/BackupCriteria" }), mode);
	ioBackup.SetMode(mode);
	auto read = [&](const char* inPath) {
		value = 0;
		(void)ReadPreferenceLong(*document, JoinPath({ base, inPath }), value);
		return value;
	};
	switch (mode) {
		case VWebLogBackupSettings::kBySize: ioBackup.SetSizeLimit(read("Advanced/LogFileSize")); break;
		case VWebLogBackupSettings::kHourly:
			ioBackup.SetEvery(read("Scheduler/Hourly/Every"));
			ioBackup.SetAt(read("Scheduler/Hourly/StartingAt"));
			break;
		case VWebLogBackupSettings::kDaily:
			ioBackup.SetEvery(read("Scheduler/Daily/Every"));
			ioBackup.SetAt(read("Scheduler/Daily/Hour"));
			break;
		case VWebLogBackupSettings::kWeekly: {
			ioBackup.SetEvery(read("Scheduler/Weekly/Every"));
			const std::pair<const char*, sLONG> days[] = { { "Monday", 1 }, { "Tuesday", 2 }, { "Wednesday", 3 }, { "Thursday", 4 }, { "Friday", 5 }, { "Saturday", 6 }, { "Sunday", 0 } };
			for (const auto& [name, day] : days)
				if (ReadPreferenceBool(*document, JoinPath({ base, "Scheduler/Weekly/", name, "/Save" })))
					ioBackup.SetDayHour(day, read(JoinPath({ "Scheduler/Weekly/", name, "/Hour" }).c_str()));
			break;
		}
		case VWebLogBackupSettings::kMonthly: {
			ioBackup.SetEvery(read("Scheduler/Monthly/Every"));
			sLONG day = read("Scheduler/Monthly/Day");
			ioBackup.SetDayHour(day, read("Scheduler/Monthly/Hour"));
			break;
		}
		default: break;
	}
}

void ParseLegacyLogTokens(const void* inData, VSize inSize, sLONG inFormat, std::vector<sLONG>& outTokens)
{
	outTokens.clear();
	if (inFormat != 3 && inFormat != 4)
		return;
	VRefPtr<VValueBag> document = ReadPreferenceDocument(inData, inSize);
	if (!document)
		return;
	const char* family = inFormat == 3 ? "ELF" : "WLF";
	sLONG count = 0;
	(void)ReadPreferenceLong(*document, JoinPath({ "LogFileTokens/Nb", family, "Token" }), count);
	sLONG token = 0;
	for (sLONG i = 1; i <= count; ++i) {
		(void)ReadPreferenceLong(*document, JoinPath({ "LogFileTokens/", family, "/Token_", std::to_string(i) }), token);
		if (token >= 0 && token <= 26)
			outTokens.push_back(token);
	}
}

void ConvertOldWebLogSettings(CPseudoResContainer* inResources, sLONG inStructureVersion, sLONG, VValueBag* ioSettings, const VValueBag* inDefaults)
{
	if (!ioSettings || inStructureVersion < 16 || inStructureVersion > 18)
		return;
	for (sLONG id : { kStandaloneResourceID, kRemoteResourceID }) {
		const bool remote = id == kRemoteResourceID;
		sLONG format = 0;
		std::string formatBytes = ReadResourceBytes(inResources, "wlog", id);
		if (formatBytes.size() >= 4)
			std::memcpy(&format, formatBytes.data(), sizeof(format));
		std::string tokenBytes = ReadResourceBytes(inResources, "wlto", id);
		if (!tokenBytes.empty()) {
			std::vector<sLONG> tokens;
			ParseLegacyLogTokens(tokenBytes.data(), tokenBytes.size(), format, tokens);
			std::string text;
			for (sLONG token : tokens) {
				VString name;
				LogTokenName(token, name);
				if (!text.empty())
					text += ';';
				text += name.ToUTF8();
			}
			websettings::WriteLong(ioSettings, remote, "log", "format", format);
			websettings::WriteString(ioSettings, remote, "log", "tokens", VString(text.c_str()));
		}
	}
	for (sLONG id : { kStandaloneResourceID, kRemoteResourceID }) {
		std::string backupBytes = ReadResourceBytes(inResources, "wlbk", id);
		if (backupBytes.empty())
			continue;
		VRefPtr<VWebLogBackupSettings> backup(new VWebLogBackupSettings, false);
		backup->LoadFromLegacyPreferences(backupBytes.data(), backupBytes.size());
		backup->SaveToSettings(ioSettings, id == kStandaloneResourceID, id == kStandaloneResourceID, inDefaults);
	}
}

void ConvertOldWebSettings(CPseudoResContainer*, sLONG inStructureVersion, sLONG inDataVersion, VValueBag* ioSettings, const VValueBag* inDefaults)
{
	if (!ioSettings)
		return;
	for (bool remote : { false, true }) {
		if (inStructureVersion < 19)
			websettings::WriteBool(ioSettings, remote, "configuration", "automatic_session_management", false);
		if (inDataVersion < 20) {
			if (websettings::Holds(ioSettings, inDefaults, remote, "misc", "automatic_variables_management")) {
				bool value = websettings::ReadBool(ioSettings, inDefaults, remote, "misc", "automatic_variables_management", false);
				StoreBoolInheriting(ioSettings, inDefaults, remote, "misc", "automatic_variables_management", value);
			}
			bool cache = websettings::Holds(ioSettings, nullptr, remote, "options/cache", "use_qz_web_cache") && websettings::ReadBool(ioSettings, nullptr, remote, "options/cache", "use_qz_web_cache", false);
			StoreBoolInheriting(ioSettings, inDefaults, remote, "options/cache", "use_qz_web_cache", cache);
		}
		sLONG address = 0;
		if (websettings::Holds(ioSettings, nullptr, remote, "configuration", "ip_address") && websettings::FindLong(ioSettings, inDefaults, remote, "configuration", "ip_address", address)) {
			uLONG value = uLONG(address);
			VString text = VString::Printf("%u.%u.%u.%u", unsigned((value >> 24) & 0xFF), unsigned((value >> 16) & 0xFF), unsigned((value >> 8) & 0xFF), unsigned(value & 0xFF));
			websettings::WriteString(ioSettings, remote, "configuration", "listening_address", text);
		}
	}
}
