// The application's settings applied to the running program.

#include "database/application/VQzDatabase_application.h"

#include "database/application/VQzPreferences.h"
#include "database/application/VSettingsReceivers.h"
#include "database/opening/VApplicationStartUp.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "runtime/tasks/ProcessSeams.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr const char* kMiscPath = "com.qz/database/misc";
constexpr const char* kInterfaceMiscPath = "com.qz/interface/misc";
constexpr const char* kClientServerPath = "com.qz/server/network/client_server";
constexpr const char* kNetworkOptionsPath = "com.qz/server/network/options";
constexpr const char* kCpuPriorityPath = "com.qz/database/cpu_priority";
constexpr const char* kShortcutsPath = "com.qz/interface/shortcuts";
constexpr const char* kCachePath = "com.qz/database/cache";

// A form shortcut of the settings ("key_code" and the modifier flags); none when absent.
VQzDatabase::FormShortcut ReadFormShortcut(const VValueBag* inSettings, const char* inName)
{
	VQzDatabase::FormShortcut shortcut;
	const VValueBag* shortcuts = inSettings ? inSettings->GetUniqueElementByPath(VString(kShortcutsPath)) : nullptr;
	const VValueBag* element = shortcuts ? shortcuts->GetUniqueElement(inName) : nullptr;
	if (!element)
		return shortcut;
	shortcut.fKeyCode = uWORD(element->GetLongOrDefault("key_code", 0));
	const struct {
		const char* fName;
		uWORD fBit;
	} modifiers[] = { { "command", 0x100 }, { "shift", 0x200 }, { "alt", 0x800 }, { "ctrl", 0x1000 } };
	for (const auto& modifier : modifiers) {
		if (element->GetBoolOrDefault(modifier.fName, false))
			shortcut.fModifiers |= modifier.fBit;
	}
	return shortcut;
}

} // namespace

void VQzDatabase_application_impl::ApplyDatabaseSettings()
{
	VRefPtr<VValueBag> settings;
	{
		StSettingsLevelsLocker lock(fSettings);
		settings = VRefPtr<VValueBag>(fSettings.RetainMerged(), false);
		VSettingsReceivers receivers = GetSettingsReceivers();

		if (receivers.fDesignTools)
			receivers.fDesignTools->SetDesignToolsSettings(settings.Get());
		if (receivers.fFormulaEditor)
			receivers.fFormulaEditor->ReadFormulaEditorOptions(settings.Get());

		// Minutes in the settings, seconds for the connection layer.
		sLONG minutes = fSettings.GetLong(kClientServerPath, "connections_timeout", 1);
		if (receivers.fConnections)
			receivers.fConnections->SetClientConnectionTimeout(sLONG(std::clamp<sLONG8>(sLONG8(minutes) * 60, 0, 0x7FFFFFFF)));

		SetFormShortcut(kAddSubform, ReadFormShortcut(settings.Get(), "add_subform"));
		SetFormShortcut(kAcceptInputForm, ReadFormShortcut(settings.Get(), "accept_input_form"));
		SetFormShortcut(kCancelInputForm, ReadFormShortcut(settings.Get(), "cancel_input_form"));

		if (receivers.fSecurity)
			receivers.fSecurity->ReadSecuritySettings(settings.Get());
		if (receivers.fSqlPublication)
			receivers.fSqlPublication->PrepareSqlEngine(settings.Get());
		if (receivers.fProgress)
			receivers.fProgress->SetFlushWindow(fSettings.GetBool("com.qz/interface/user", "flush_window", true));

		if (receivers.fCacheFlush) {
			const VValueBag* cache = settings->GetUniqueElementByPath(VString(kCachePath));
			VString delay;
			if (cache && cache->GetString("flush_buffer_delay", delay)) {
				sLONG ms = ParseCacheFlushDelay(delay);
				if (ms >= 0)
					receivers.fCacheFlush->SetCacheFlushDelay(ms);
			}
		}

		CachedSettings cached;
		cached.fAutoRegisterClients = fSettings.GetBool(kClientServerPath, "auto_register_clients", false);
		cached.fPreventForeignDrop = fSettings.GetBool(kInterfaceMiscPath, "prevent_drop_not_coming_from_qz", false);
		cached.fPeriodAndCommasInNumerics = fSettings.GetBool(kMiscPath, "period_and_commas_in_numerics", true);
		cached.fFieldsEnterableInDialogs = fSettings.GetBool(kInterfaceMiscPath, "fields_enterable_in_dialogs", true);
		cached.fRadioButtonsNotGroupedByName = !fSettings.GetBool(kInterfaceMiscPath, "radio_buttons_grouped_by_name", false);
		SetCachedSettings(cached);

		// The priorities of this kind of run: a client's, or a single user's.
		ProcessSchedulerSlot().Get().SetCpuPriorities(fSettings.GetLong(kCpuPriorityPath, IsApplicationRemote() ? "for_remote" : "for_mono", -2));

		SetObjectInversion(fSettings.GetLong("com.qz/database/intl", "object_inversion", 0));

		if (receivers.fWeb) {
			receivers.fWeb->ApplyWebSettings(settings.Get());
			receivers.fWeb->ReadSoapSettings(settings.Get());
		}

		// Code tokenized in the other mode is stale: the stamp moves (the mode itself changes
		// only when the structure is opened again).
		if (fSettings.GetBool(kMiscPath, "unicode_mode", true) != IsUnicodeMode())
			IncrementSourceCodeStamp();

		if (!fSettings.GetBool(kNetworkOptionsPath, "use_legacy_network_layer", false)) {
			std::vector<std::string> rules = ApplyAllowDenyTable(settings.Get());
			if (receivers.fConnections)
				receivers.fConnections->SetAllowDenyTable(rules);
			SetAccessRules(std::move(rules));
		}
	}
	VQzPreferences::Get().SettingsChanged(this, settings.Get());
}

void VQzDatabase_application_impl::SettingsHaveChanged()
{
	RefreshCurrentSettings();
	ApplyDatabaseSettings();
}

namespace {

VValueBag* RetainLevelUnderSettingsLock(const VSettingsLevels& inLevels, VSettingsLevels::ELevel inLevel, const VQzUserLock* inLock)
{
	if (!inLock || !inLock->Covers("database_settings", 0))
		return nullptr;
	return inLevels.RetainLevel(inLevel);
}

} // namespace

VValueBag* VQzDatabase_application_impl::GetStructureSettingsForEdit(const VQzUserLock* inLock) const
{
	return RetainLevelUnderSettingsLock(fSettings, VSettingsLevels::kStructure, inLock);
}

VValueBag* VQzDatabase_application_impl::GetUserSettingsForEdit(const VQzUserLock* inLock) const
{
	return RetainLevelUnderSettingsLock(fSettings, VSettingsLevels::kStructureUser, inLock);
}

VValueBag* VQzDatabase_application_impl::GetDataUserSettingsForEdit(const VQzUserLock* inLock) const
{
	return RetainLevelUnderSettingsLock(fSettings, VSettingsLevels::kDataUser, inLock);
}
