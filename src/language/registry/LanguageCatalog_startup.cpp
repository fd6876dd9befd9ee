// The process-wide catalogue, its start-up fill and the English catalogue built on demand.

#include "language/registry/LanguageCatalog.h"

#include "language/registry/CommandTable.h"
#include "language/registry/InternalCommands.h"
#include "language/registry/MemberFunctionTable.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <memory>
#include <mutex>

using namespace ulmo;

void RegisterProgramTables(VLegacyLanguage& ioCatalog)
{
	RegisterCommandTable(ioCatalog);
	RegisterInternalCommands(ioCatalog);
	RegisterMemberFunctions(ioCatalog);
}

VLegacyLanguage& GetLanguageCatalogue()
{
	static VLegacyLanguage catalogue;
	return catalogue;
}

bool InitLanguageCatalogue(bool inUseLocalizedLanguage)
{
	VQzLocalizationManager* application = GetApplicationLocalizationManager();
	VLegacyLanguage& catalogue = GetLanguageCatalogue();
	bool filled = false;
	if (inUseLocalizedLanguage) {
		filled = catalogue.Init(application, false);
	} else {
		VRefPtr<VQzLocalizationManager> english(application ? application->RetainManagerForDialect(kDialectEnglishUS) : nullptr, false);
		filled = english && catalogue.Init(english.Get(), true);
		if (!filled)
			filled = catalogue.Init(application, false);
	}
	if (filled)
		catalogue.InstallAsProgramCatalogue();
	return filled;
}

VLegacyLanguage* CreateLegacyLanguage(VQzLocalizationManager* inManager)
{
	if (!inManager)
		return nullptr;
	VRefPtr<VQzLocalizationManager> english(inManager->RetainManagerForDialect(kDialectEnglishUS), false);
	auto catalogue = std::make_unique<VLegacyLanguage>();
	if (english && catalogue->Init(english.Get(), true))
		return catalogue.release();
	catalogue = std::make_unique<VLegacyLanguage>();
	if (!catalogue->Init(inManager, true))
		return nullptr;
	catalogue->SetKeywords(VLegacyLanguage::GetEnglishKeywords());
	return catalogue.release();
}

VLegacyLanguage* GetEnglishLanguageCatalogue()
{
	VLegacyLanguage& catalogue = GetLanguageCatalogue();
	if (catalogue.IsEnglishForced())
		return &catalogue;
	// Built once, whichever process asks first.
	static std::once_flag once;
	static std::unique_ptr<VLegacyLanguage> english;
	std::call_once(once, [] { english.reset(CreateLegacyLanguage(GetApplicationLocalizationManager())); });
	return english.get();
}
