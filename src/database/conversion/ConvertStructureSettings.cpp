/*
 * Translates the old container's numbered resources and header bytes into named settings in a
 * VPreferences bag. ConvertStructureSettings drives the steps by format: the header, the cache,
 * then for formats up to 18 shortcuts, interface, server and web, and last the format options and
 * the scheduler. VOldValues reads with a default for missing resources, VSettingsWriter writes by
 * group and name, and code that edits the bag directly takes the settings' lock and marks them
 * changed. MakeVirtualHostResource and AdjustOldMemorySettings work the other way, producing
 * resource data for the new structure.
 */
#include "database/conversion/ConvertStructureSettings.h"
#include "database/conversion/ConvertSchedulerResources.h"
#include "database/conversion/VConversionResourceFilter.h"

#include "runtime/bags/BagAttributeKey.h"

#include "platform/base/VPtrStream.h"
#include "platform/base/VTextConverters.h"
#include "platform/base/VValueBag.h"
#include "platform/markup/VPreferences.h"

#include <algorithm>
#include <string>

using namespace ulmo;

namespace {

// The old cache sizes are in bytes; the settings take them divided by this.
constexpr sLONG kMiB = 1048576;
constexpr ResType kVirtualHostType = MakeResType("vhos");

// The settings written by group and name, each with the inherit flag.
class VSettingsWriter {
public:
	explicit VSettingsWriter(VPreferences& ioSettings)
		: fSettings(ioSettings)
	{}
	void Long(const char* inGroup, const char* inName, sLONG inValue) { fSettings.SetLongPref(BagAttributeKey(inName, sLONG(0), inGroup), inValue, true); }
	void Bool(const char* inGroup, const char* inName, bool inValue) { fSettings.SetBooleanPref(BagAttributeKey(inName, false, inGroup), inValue, true); }
	void String(const char* inGroup, const char* inName, const VString& inValue) { fSettings.SetStringPref(BagAttributeKey(inName, "", inGroup), inValue, true); }
	bool Exists(const char* inGroup, const char* inName) const
	{
		// The bag's elements are plain pointers, so the lock is held until the attribute has been
		// looked up. A missing group counts as a missing setting.
		StLocker<VCriticalSection> lock(fSettings.GetLock());
		const VValueBag* bag = fSettings.GetBag();
		const VValueBag* element = bag ? bag->GetUniqueElementByPath(VString(inGroup)) : nullptr;
		return element && element->AttributeExists(VValueBag::StKey(inName));
	}
	// Written unless it is there already.
	void BoolUnlessThere(const char* inGroup, const char* inName, bool inValue)
	{
		// Keeps a value that an earlier step already gave.
		if (!Exists(inGroup, inName))
			Bool(inGroup, inName, inValue);
	}

private:
	VPreferences& fSettings;
};

// The resources' first bytes as the settings read them.
class VOldValues {
public:
	explicit VOldValues(const VOldResourceContainer& inSource)
		: fSource(inSource)
	{}
	// The array type takes exactly four letters and the closing null, so a type code of another
	// length does not compile. A resource shorter than inSize counts as missing.
	bool Present(const char (&inType)[5], int16_t inID, size_t inSize = 4) const { return fSource.Get(MakeResType(inType), inID).Holds(0, inSize); }
	// Reads a 32-bit value. A resource of one to three bytes gives inDefault just like a missing
	// one, so no read goes past its end.
	sLONG Value(const char (&inType)[5], int16_t inID, sLONG inDefault) const
	{
		return Present(inType, inID) ? sLONG(fSource.Get(MakeResType(inType), inID).Long(0)) : inDefault;
	}
	bool NonZero(const char (&inType)[5], int16_t inID) const { return Value(inType, inID, 0) != 0; }
	// Despite the name, a missing resource gives true and a present one true only when it is not
	// zero. NonZero differs just in the missing case, where it gives false.
	bool NotZeroUnlessPresent(const char (&inType)[5], int16_t inID) const { return Value(inType, inID, 1) != 0; }
	// The first byte; inDefault when the resource is missing.
	uint8_t Byte(const char (&inType)[5], int16_t inID, uint8_t inDefault) const
	{
		return Present(inType, inID, 1) ? fSource.Get(MakeResType(inType), inID).Byte(0) : inDefault;
	}
	VString Str255(const char (&inType)[5], int16_t inID) const
	{
		// The first byte is the length and the text starts after it: 3, 'a', 'b', 'c' gives "abc".
		VOldBytes bytes = fSource.Get(MakeResType(inType), inID);
		return bytes.MacText(1, bytes.Byte(0));
	}
	VOldBytes Bytes(const char (&inType)[5], int16_t inID) const { return fSource.Get(MakeResType(inType), inID); }

private:
	const VOldResourceContainer& fSource;
};

void ConvertCacheSettings(const VOldValues& inOld, uBYTE inFormat, VSettingsWriter& ioWrite)
{
	if (inFormat >= 18)
		return;
	sLONG maximum = inOld.Value("mem!", -2, 104857600);
	sLONG minimum = inOld.Value("mem!", -3, 33554432);
	// The minimum wins: a maximum of 16777216 with a minimum of 33554432 gives 32 for both.
	if (maximum < minimum)
		maximum = minimum;
	// What formats up to 14 get: the fixed size follows the minimum and the rest is constant. Only
	// later formats have these values read from their resources.
	sLONG reserved = 134217728, fixed = minimum, percentage = 50;
	bool adaptive = true;
	if (inFormat > 14) {
		reserved = inOld.Value("mem!", -5, 134217728);
		fixed = inOld.Value("mem!", -7, 33554432);
		percentage = inOld.Value("mem!", -6, 50);
		adaptive = inOld.Value("mem!", -8, 1) != 0;
	}
	const char* group = "com.qz/database/cache";
	ioWrite.Long(group, "size_maximum", maximum / kMiB);
	ioWrite.Long(group, "size_minimum", minimum / kMiB);
	ioWrite.Long(group, "size_reserved", reserved / kMiB);
	ioWrite.Long(group, "size_fixed", fixed / kMiB);
	ioWrite.Long(group, "percentage", percentage);
	ioWrite.Bool(group, "adaptative", adaptive);
	ioWrite.Bool(group, "keep_in_physical_memory", inOld.Byte("LCKM", -1, 0) != 0);
}

void ConvertShortcuts(const VOldValues& inOld, VSettingsWriter& ioWrite)
{
	// Three entries of two 16-bit words, 12 bytes; a shorter resource leaves the shortcuts
	// untouched.
	if (!inOld.Present("KEYS", -1, 12))
		return;
	const VOldBytes keys = inOld.Bytes("KEYS", -1);
	const char* const groups[] = { "com.qz/interface/shortcuts/add_subform", "com.qz/interface/shortcuts/accept_input_form", "com.qz/interface/shortcuts/cancel_input_form" };
	for (size_t g = 0; g < 3; ++g) {
		// The key code comes first, then the modifiers: entry 1 has them at bytes 4 and 6.
		// Modifiers of 0x0900 turn on command and alt.
		const uint16_t modifiers = keys.Word(4 * g + 2);
		ioWrite.Long(groups[g], "key_code", keys.Word(4 * g));
		ioWrite.Bool(groups[g], "command", (modifiers & 0x100) != 0);
		ioWrite.Bool(groups[g], "alt", (modifiers & 0x800) != 0);
		ioWrite.Bool(groups[g], "shift", (modifiers & 0x200) != 0);
		ioWrite.Bool(groups[g], "ctrl", (modifiers & 0x1000) != 0);
	}
}

// Each 34-byte entry with a text: its address and whether it is allowed.
void ConvertAllowDenyTable(const VOldValues& inOld, VPreferences& ioSettings)
{
	const VOldBytes table = inOld.Bytes("ALDN", -1);
	// A size that is not a whole number of entries rejects the whole table, so no entry is read
	// past the end.
	if (table.GetSize() == 0 || table.GetSize() % 34 != 0)
		return;
	// Held to the end, since the loop edits the bag itself instead of going through the setters.
	StLocker<VCriticalSection> lock(ioSettings.GetLock());
	VValueBag* root = ioSettings.GetBag();
	VValueBagKeyPath path;
	VValueBag::GetKeysFromUTF8PathNoCopy("com.qz/server/ip_config/allow_deny_table", path);
	VValueBag* group = root ? root->GetElementByPathAndCreateIfDontExists(path) : nullptr;
	if (!group)
		return;
	for (size_t at = 0; at < table.GetSize(); at += 34) {
		// The text starts at byte 3 of its entry, so 31 bytes is the longest that stays within 34.
		const size_t length = std::min<size_t>(table.Byte(at + 2), 31);
		if (length == 0)
			continue;
		const VString address = table.MacText(at + 3, length);
		// An entry for the same address is replaced, so the last one in the table decides.
		// Counting down keeps the remaining indexes right after a removal.
		for (VIndex i = group->GetElementsCount("allow_deny"); i >= 1; --i)
			if (group->GetNthElement("allow_deny", i)->GetStringOrDefault("address", VString()).EqualToStringRaw(address))
				(void)group->RemoveNthElement("allow_deny", i);
		VValueBag* entry = group->AddNewElement("allow_deny");
		entry->SetString("address", address);
		entry->SetBool("allow", table.Byte(at) == '+');
	}
	ioSettings.SetChanged(true);
}

void ConvertInterfaceAndServerSettings(const VOldValues& inOld, uBYTE inSecondary, VSettingsWriter& ioWrite)
{
	ioWrite.Bool("com.qz/database/data_storage", "allow_data_read_only", inOld.NonZero("BDWR", -1));
	ioWrite.Bool("com.qz/interface/developper", "allow_read_only_structure", inOld.NonZero("BDWR", -2));
	ioWrite.Bool("com.qz/interface/developper", "display_toolbar", inOld.NotZeroUnlessPresent("TBa2", -128));
	ioWrite.Bool("com.qz/interface/user", "display_toolbar", inOld.NonZero("TBar", -128));
	ioWrite.Bool("com.qz/interface/user", "print_progress", inOld.Byte("PRPG", -1, 0) == 0);
	ioWrite.Bool("com.qz/interface/user", "splash_screen", inOld.Byte("SHCW", -1, 1) != 0);
	// Below secondary version 15 the full lists are on whatever 'FEc3' holds, and the filtering
	// switch on the next line is off whatever 'FEsu' holds.
	ioWrite.Bool("com.qz/interface/user", "formula_editor_with_full_lists", inSecondary < 15 || inOld.NonZero("FEc3", -1));
	ioWrite.Bool("com.qz/interface/developper", "disable_formula_editor_filtering", inSecondary >= 15 && inOld.NonZero("FEsu", -1));
	ioWrite.Bool("com.qz/interface/user", "flush_window", inOld.Byte("WFSH", -1, 1) != 0);
	ioWrite.Bool("com.qz/server/network/client_server", "auto_register_clients", inOld.NonZero("creg", -1));
	ioWrite.Long("com.qz/server/network/client_server", "update_resources_folder", inOld.Value("RFUP", -1, 0));
	ioWrite.Long("com.qz/server/network/options", "publication_port", inOld.Value("SEpo", -1, 19813));
	// The names the old server used by default stand for no name of the structure's own.
	VString name = inOld.Str255("PBNM", -1);
	if (name.EqualToStringRaw(VString("Qz Server II")) || name.EqualToStringRaw(VString("Qz Server")))
		name.Clear();
	ioWrite.String("com.qz/server/network/options", "publication_name", name);
	ioWrite.Bool("com.qz/server/network/client_server", "use_encryption", inOld.NonZero("eSSL", -2));
	ioWrite.Bool("com.qz/server/network/options", "publish_at_startup", inOld.NotZeroUnlessPresent("PUBL", -1));
}

void ConvertWebSettings(const VOldValues& inOld, uBYTE inSecondary, bool inRemote, VSettingsWriter& ioWrite)
{
	const std::string prefix = inRemote ? "com.qz/web/remote/" : "com.qz/web/standalone_server/";
	// The ids used below through first, second and third: remote values sit 100 lower, so 'wprs'
	// -2 pairs with -102.
	const int16_t first = inRemote ? -101 : -1, second = inRemote ? -102 : -2, third = inRemote ? -103 : -3;
	auto group = [&](const char* inGroup) { return prefix + inGroup; };
	const std::string misc = group("misc"), processes = group("options/web_processes"), text = group("options/text_conversion"), cache = group("options/cache"),
					  passwords = group("options/web_passwords"), configuration = group("configuration"), keepAlive = group("options/keep_alive");
	// Without the resource the age decides: below secondary version 15 the setting is on.
	ioWrite.Bool(misc.c_str(), "remove_slash", inOld.Present("wsla", -1) ? inOld.NonZero("wsla", -1) : inSecondary < 15);
	ioWrite.Bool(misc.c_str(), "use_new_context_ref_mode", inOld.NotZeroUnlessPresent("cook", first));
	// Present is asked too, because a missing resource would otherwise read as zero and turn the
	// mode on.
	ioWrite.Bool(misc.c_str(), "use_contextual_mode", inOld.Present("wcgi", first) && inOld.Value("wcgi", first, 0) == 0);
	ioWrite.Bool(misc.c_str(), "use_js_for_entry_control", inOld.NonZero("wjsc", first));
	// Whole division: the default 18000 gives 5, and anything from 0 to 3599 gives 0.
	ioWrite.Long(processes.c_str(), "timeout_for_inactives", inOld.Value("tim!", first, 18000) / 3600);
	ioWrite.Long(processes.c_str(), "pool_min", inOld.Value("wprs", first, 0));
	ioWrite.Long(processes.c_str(), "pool_max", inOld.Value("wprs", second, 10));
	ioWrite.Long(processes.c_str(), "max_concurrent", inOld.Value("wprs", third, 100));
	const sLONG charSet = inOld.Value("cset", first, 0);
	VString charSetName;
	// A missing resource reads as 0 and so falls out of the range. The name test covers a number
	// within it that the converters do not know. Both end in UTF-8.
	if (charSet < 1 || charSet > 1019 || !VTextConverters::GetNameFromCharSet(CharSet(charSet), charSetName) || charSetName.IsEmpty())
		charSetName = VString("UTF-8");
	ioWrite.String(text.c_str(), "standard_set", charSetName);
	ioWrite.Bool(text.c_str(), "send_extended", inOld.NonZero("xchr", first));
	ioWrite.Bool(cache.c_str(), "use_qz_web_cache", inOld.NonZero("wpgo", first));
	ioWrite.Long(cache.c_str(), "cache_max_size", inOld.Value("wpgc", first, 536870912) / 1024);
	ioWrite.Bool(passwords.c_str(), "with_qz_passwords", inOld.NonZero("wpas", first));
	ioWrite.Long(passwords.c_str(), "kind", inOld.Value("wpas", second, 0));
	ioWrite.Long(passwords.c_str(), "generic_web_user", inOld.Value("wgen", first, 1));
	ioWrite.Bool(configuration.c_str(), "allow_ssl", inOld.NotZeroUnlessPresent("eSSL", first));
	ioWrite.Long(configuration.c_str(), "https_port_number", inOld.Value("sslP", first, 443));
	// Only for the remote server here; the standalone one's startup flag and port come from the
	// header, in ConvertHeaderSettings.
	if (inRemote) {
		ioWrite.Bool(configuration.c_str(), "publish_at_startup", inOld.NonZero("wasw", -101));
		ioWrite.Long(configuration.c_str(), "port_number", inOld.Value("wcpt", -101, 80));
	}
	ioWrite.Bool(keepAlive.c_str(), "with_keep_alive", inOld.NotZeroUnlessPresent("keAl", first));
	ioWrite.Long(keepAlive.c_str(), "requests_number", inOld.Value("keMR", first, 100));
	ioWrite.Long(keepAlive.c_str(), "timeout", inOld.Value("keTI", first, 15));
	if (inSecondary <= 18)
		ioWrite.Bool(group("options/filters").c_str(), "allow_qzsync_urls", true);
}

void ConvertWebServicesAndComments(const VOldValues& inOld, VSettingsWriter& ioWrite)
{
	for (bool remote : { false, true }) {
		const int16_t id = remote ? -101 : -1;
		const std::string server = std::string(remote ? "com.qz/web/remote" : "com.qz/web/standalone_server") + "/webservices/server";
		const std::string client = std::string(remote ? "com.qz/web/remote" : "com.qz/web/standalone_server") + "/webservices/client";
		if (VString name = inOld.Str255("SOse", id); !name.IsEmpty())
			ioWrite.String(server.c_str(), "name", name);
		if (VString space = inOld.Str255("SOna", id); !space.IsEmpty())
			ioWrite.String(server.c_str(), "name_space", space);
		if (VString prefix = inOld.Str255("SOpr", id); !prefix.IsEmpty())
			ioWrite.String(client.c_str(), "wizard_method_prefix", prefix);
	}
	ioWrite.Bool("com.qz/general/auto_comment", "activated", inOld.NonZero("TRHE", -1));
}

// The options every converted structure starts with, by the format it came from.
void ConvertFormatOptions(uBYTE inFormat, VPreferences& ioSettings, VSettingsWriter& ioWrite)
{
	// For formats 16 and 17 ConvertHeaderSettings takes these two from the header instead.
	if (inFormat >= 10 && inFormat <= 15) {
		ioWrite.Bool("com.qz/interface/misc", "prevent_drop_not_coming_from_qz", true);
		ioWrite.Bool("com.qz/database/misc", "period_and_commas_in_numerics", false);
	}
	ioWrite.Bool("com.qz/database/misc", "allow_nested_transactions", false);
	ioWrite.Bool("com.qz/database/misc", "unicode_mode", false);
	for (const char* name : { "query_by_formula_on_server", "order_by_formula_on_server", "query_by_formula_uses_joins" })
		ioWrite.Bool("com.qz/server/misc", name, false);
	if (inFormat < 21) {
		{
			StLocker<VCriticalSection> lock(ioSettings.GetLock());
			VValueBagKeyPath path;
			VValueBag::GetKeysFromUTF8PathNoCopy("com.qz/database/misc", path);
			if (VValueBag* misc = ioSettings.GetBag() ? ioSettings.GetBag()->GetElementByPathAndCreateIfDontExists(path) : nullptr)
				misc->SetBool("store_unicode_tokens", false);
			ioSettings.SetChanged(true);
		}
		ioWrite.BoolUnlessThere("com.qz/server/network/options", "use_legacy_network_layer", true);
		ioWrite.BoolUnlessThere("com.qz/deployment/options", "generate_applications_for_read_only_deployment", false);
	}
	if (inFormat < 24) {
		// The limits nest: format 22 gets both settings, 23 only the JSON dates, 24 neither.
		if (inFormat < 23)
			ioWrite.BoolUnlessThere("com.qz/database/misc", "accept_dot_syntax", false);
		ioWrite.BoolUnlessThere("com.qz/database/misc", "allow_json_dates", false);
	}
}

// The first element "WebVirtualHost" of the 'vhos' bag whose "DisplayName" is "Default".
bool ReadDefaultVirtualHost(const MacResourceFork& inNew, int16_t inID, VString& outFolder, VString& outIndex, bool& outFound)
{
	// The return value says whether the resource could be read, outFound whether it holds the
	// default host; a readable bag without one gives true and false, with both strings left as
	// they were.
	outFound = false;
	for (const MacResourceRecord& record : inNew.fResources) {
		if (record.fType != kVirtualHostType || record.fID != inID)
			continue;
		size_t size = 0;
		const uint8_t* bytes = inNew.DataOf(record, size);
		if (!bytes || size == 0)
			return false;
		VPtrStream stream(bytes, VSize(size));
		VRefPtr<VValueBag> bag(new VValueBag, false);
		if (stream.OpenReading() != VE_OK)
			return false;
		const VError err = bag->ReadFromStream(&stream);
		// Closing stands first in the test so that the stream is closed even when the read failed.
		if (stream.CloseReading() != VE_OK || err != VE_OK)
			return false;
		for (VIndex i = 1; i <= bag->GetElementsCount("WebVirtualHost"); ++i) {
			const VValueBag* host = bag->GetNthElement("WebVirtualHost", i);
			if (host->GetStringOrDefault("DisplayName", VString()).EqualToStringRaw(VString("Default"))) {
				outFolder = host->GetStringOrDefault("WebFolder", VString());
				outIndex = host->GetStringOrDefault("IndexFile", VString());
				outFound = true;
				break;
			}
		}
		return true;
	}
	return false;
}

} // namespace

void ConvertHeaderSettings(const VOldBytes& inHeader, uBYTE inFormat, VPreferences& ioSettings)
{
	if (inFormat < 10 || inFormat > 17)
		return;
	VSettingsWriter write(ioSettings);
	// Times 100 / 6 turns sixtieths of a second into milliseconds, in 64 bits so that the product
	// cannot overflow. The text is whole minutes without a unit, or seconds with "s": 18000 gives
	// 300000 and "5", 1800 gives 30000 and "30s".
	const sLONG8 ms = sLONG8(sLONG(inHeader.Long(44))) * 100 / 6;
	const std::string delay = ms % 60000 != 0 ? std::to_string(ms / 1000) + "s" : std::to_string(ms / 60000);
	write.String("com.qz/database/cache", "flush_buffer_delay", VString(delay.c_str()));
	const char* user = "com.qz/interface/user";
	const char* interfaceMisc = "com.qz/interface/misc";
	const char* web = "com.qz/web/standalone_server/configuration";
	// From 16 on the header has another layout than the one handled after the return. An option
	// compared with == 0 is stored as its opposite.
	if (inFormat >= 16) {
		write.Bool(interfaceMisc, "prevent_drop_not_coming_from_qz", inHeader.Byte(75) != 0);
		write.Bool("com.qz/database/misc", "period_and_commas_in_numerics", inHeader.Byte(84) != 0);
		write.Long("com.qz/general", "startup_environnement", inHeader.Word(12) == 1 ? 1 : 0);
		write.Bool(user, "can_change_password", inHeader.Byte(70) != 0);
		write.Bool(user, "display_list", inHeader.Byte(72) == 0);
		write.Bool(user, "sort_list", inHeader.Byte(62) != 0);
		write.Bool(user, "reload_form_during_print_selection", inHeader.Byte(68) == 0);
		write.Bool(interfaceMisc, "radio_buttons_grouped_by_name", inHeader.Byte(69) == 0);
		write.Bool(interfaceMisc, "fields_enterable_in_dialogs", inHeader.Byte(73) != 0);
		write.Bool("com.qz/database/misc", "allow_nested_transactions", inHeader.Byte(81) != 0);
		write.Bool("com.qz/database/misc", "unicode_mode", inHeader.Byte(82) != 0);
		// Three options share byte 87, one bit each: a value of 5 turns on the first and the
		// third.
		write.Bool("com.qz/server/misc", "query_by_formula_on_server", (inHeader.Byte(87) & 1) != 0);
		write.Bool("com.qz/server/misc", "order_by_formula_on_server", (inHeader.Byte(87) & 2) != 0);
		write.Bool("com.qz/server/misc", "query_by_formula_uses_joins", (inHeader.Byte(87) & 4) != 0);
		write.Bool(web, "publish_at_startup", inHeader.Byte(76) != 0);
		write.Long(web, "port_number", inHeader.Word(60));
		return;
	}
	// Formats 10 to 15 pack several options into the bits of byte 2, two of them inverted.
	write.Bool(user, "can_change_password", (inHeader.Byte(2) & 0x02) != 0);
	write.Bool(user, "display_list", inHeader.Byte(7) == 0);
	write.Bool(user, "sort_list", inHeader.Byte(70) != 0);
	write.Bool(user, "reload_form_during_print_selection", (inHeader.Byte(2) & 0x08) == 0);
	write.Bool(interfaceMisc, "radio_buttons_grouped_by_name", inFormat == 15 && (inHeader.Byte(2) & 0x04) == 0);
	write.Bool(interfaceMisc, "fields_enterable_in_dialogs", inFormat == 15 && inHeader.Byte(8) != 0);
	// Below -16384 means the word's top bit is set and the next one clear: 0x8000 gives 1, 0xC000
	// is -16384 and gives 0.
	write.Long("com.qz/general", "startup_environnement", inHeader.SignedWord(2) < -16384 ? 1 : 0);
	write.Bool(web, "publish_at_startup", inHeader.Byte(71) != 0);
	write.Long(web, "port_number", inHeader.Word(68));
}

void ConvertWebVirtualHost(const MacResourceFork& inNew, bool inRemote, VPreferences& ioSettings)
{
	VString folder, index;
	bool found = false;
	// Ids 101 and 1 are the new fork's, not the old container's negative ones. An unreadable
	// resource leaves the hosts as they are.
	if (!ReadDefaultVirtualHost(inNew, inRemote ? 101 : 1, folder, index, found))
		return;
	// These two names together count as nothing set, so no host is written.
	if (folder.EqualToStringRaw(VString("WebFolder")) && index.EqualToStringRaw(VString("index.html")))
		return;
	std::string root = folder.ToUTF8();
	// "Site" becomes "./Site/". An empty folder or one with a backslash is passed on unchanged.
	if (!root.empty() && root.find('\\') == std::string::npos) {
		root = "./" + root;
		if (root.back() != '/')
			root += '/';
	}
	StLocker<VCriticalSection> lock(ioSettings.GetLock());
	VValueBagKeyPath path;
	VValueBag::GetKeysFromUTF8PathNoCopy(inRemote ? "com.qz/web/remote/configuration/hosts" : "com.qz/web/standalone_server/configuration/hosts", path);
	VValueBag* hosts = ioSettings.GetBag() ? ioSettings.GetBag()->GetElementByPathAndCreateIfDontExists(path) : nullptr;
	if (!hosts)
		return;
	// Host 0 is replaced, not doubled. A host without an id reads as -1 and stays.
	for (VIndex i = hosts->GetElementsCount("host"); i >= 1; --i)
		if (hosts->GetNthElement("host", i)->GetLongOrDefault("id", -1) == 0)
			(void)hosts->RemoveNthElement("host", i);
	VValueBag* host = hosts->AddNewElement("host");
	host->SetLong("id", 0);
	host->SetString("name", VString("Default"));
	host->SetString("html_root", VString(root.c_str()));
	host->SetString("home_page", found ? index : VString());
	ioSettings.SetChanged(true);
}

// Element and attribute names must agree with ReadDefaultVirtualHost, which looks for the same
// ones. A stream failure gives an empty vector.
std::vector<uint8_t> MakeVirtualHostResource(const VString& inFolder, const VString& inHomePage)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VValueBag* host = bag->AddNewElement("WebVirtualHost");
	host->SetLong("Id", 0);
	host->SetString("DisplayName", VString("Default"));
	host->SetString("WebFolder", inFolder);
	host->SetString("IndexFile", inHomePage);
	VPtrStream stream;
	if (stream.OpenWriting() != VE_OK)
		return {};
	const VError err = bag->WriteToStream(&stream);
	if (stream.CloseWriting() != VE_OK || err != VE_OK)
		return {};
	const uint8_t* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
	return std::vector<uint8_t>(bytes, bytes + stream.GetDataSize());
}

// inNew must already be filled: the web host step reads it, while the other steps read the old
// container.
void ConvertStructureSettings(const VOldResourceContainer& inSource, uBYTE inFormat, uBYTE inSecondary, const MacResourceFork& inNew, VPreferences& ioSettings)
{
	VSettingsWriter write(ioSettings);
	const VOldValues old(inSource);
	ConvertHeaderSettings(inSource.Get(MakeResType("PRQz"), 0), inFormat, ioSettings);
	ConvertCacheSettings(old, inFormat, write);
	// The header and cache steps check the format themselves; the ones here do not, so their limit
	// of 18 stands here.
	if (inFormat <= 18) {
		ConvertShortcuts(old, write);
		ConvertInterfaceAndServerSettings(old, inSecondary, write);
		ConvertAllowDenyTable(old, ioSettings);
		for (bool remote : { false, true }) {
			ConvertWebSettings(old, inSecondary, remote, write);
			ConvertWebVirtualHost(inNew, remote, ioSettings);
		}
		ConvertWebServicesAndComments(old, write);
	}
	ConvertFormatOptions(inFormat, ioSettings, write);
	ConvertSchedulerResources(inSource, ioSettings);
}

void AdjustOldMemorySettings(const VOldResourceContainer& inSource, MacResourceFork& ioNew)
{
	const VOldValues old(inSource);
	auto put = [&](int16_t inID, sLONG8 inValue) {
		// Stored high byte first: 33554432 is 0x02000000 and becomes 2, 0, 0, 0.
		const uint32_t value = uint32_t(inValue);
		SetForkResource(ioNew, MakeResType("mem!"), inID, { uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value) });
	};
	// The unsigned cast matters: a stored 3000000000 reads as a negative sLONG, and the cast
	// restores it so that it is cut to 2500000000. Without it the value would end at the lower
	// limit instead. The clamp works in 64 bits because its upper limit exceeds a signed 32-bit
	// number.
	put(-2, std::clamp<sLONG8>(uint32_t(old.Value("mem!", -2, 104857600)), 33554432, 2500000000));
	put(-3, std::clamp<sLONG8>(uint32_t(old.Value("mem!", -3, 33554432)), 33554432, 1073741824));
	// These three ignore the old values and match what ConvertCacheSettings writes for formats up
	// to 14: adaptive on, 134217728 reserved, 50 percent.
	put(-8, 1);
	put(-5, 134217728);
	put(-6, 50);
}
