// The process-wide catalogue, its start-up fill and the English catalogue built on demand.

#include "language/registry/LanguageCatalog.h"

#include "language/context/CurrentFieldAccess.h"
#include "language/commands/FieldAggregates.h"
#include "language/commands/StructureCommands.h"
#include "language/context/VLanguageContextServices.h"
#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/objects/ConstantThemes.h"
#include "language/parser/ICodeDatabase.h"
#include "language/registry/CommandRows.h"
#include "language/registry/InternalCommands.h"
#include "language/registry/MemberFunctionTable.h"
#include "language/registry/VSmartConstants.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <memory>
#include <mutex>

using namespace ulmo;

// Runs inside a fill, once the grammar's records exist. The order of the first two calls counts: a
// registration by number is ignored when the number has no record, so a body for a number that
// only an internal command defines would be dropped if the rows came first. Member functions are
// kept by name in a map of their own and depend on neither.
void RegisterProgramTables(VLegacyLanguage& ioCatalog)
{
	// Internal commands replace their numbers' records: the bodies go onto the final ones.
	RegisterInternalCommands(ioCatalog);
	FillCommandRows(ioCatalog);
	RegisterMemberFunctions(ioCatalog);
}

VLegacyLanguage& GetLanguageCatalogue()
{
	// Built on the first call, which C++ makes thread-safe for a local static. Start-up fills this
	// same object in place, so a reference taken earlier stays valid and sees the new contents.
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
		// The manager comes back retained, and the false argument lets the smart pointer adopt
		// that reference instead of adding one. Without an application manager the pointer is null
		// and the English attempt is skipped.
		VRefPtr<VQzLocalizationManager> english(application ? application->RetainManagerForDialect(kDialectEnglishUS) : nullptr, false);
		filled = english && catalogue.Init(english.Get(), true);
		// Nothing of a failed English attempt is left over, since a new fill starts from an empty
		// catalogue.
		if (!filled)
			filled = catalogue.Init(application, false);
	}
	if (filled)
		catalogue.InstallAsProgramCatalogue();
	return filled;
}

bool GetCatalogueCommandSyntax(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable)
{
	// A number out of range gives false and leaves the outputs untouched. A number without a
	// command gives true, unavailable, with the empty syntax. A command gives true with its own
	// bytes, or the empty syntax when its buffer holds none. The bytes belong to the record, so a
	// caller that keeps the pointer has to watch GetSyntaxGeneration.
	const VQzLanguageCommand* record = GetLanguageCatalogue().GetCommand(inCommand);
	if (!record)
		return false;
	// A number without a command is known but unavailable: it takes no argument.
	*outAvailable = !record->IsEmpty();
	const VSyntaxBuffer& syntax = record->GetSyntax();
	if (record->IsEmpty() || syntax.GetDataSize() == 0) {
		*outBuffer = GetEmptyCommandSyntax();
		*outSize = kSyntaxHeaderSize;
	} else {
		*outBuffer = static_cast<const uBYTE*>(syntax.GetDataPtr());
		*outSize = int32_t(syntax.GetDataSize());
	}
	return true;
}

VQzMemberFunction* FindCatalogueMemberFunction(const VString& inName)
{
	return GetLanguageCatalogue().FindMemberFunction(inName);
}

namespace {

// The interpreter's services over the process-wide catalogue.
class VCatalogueServices : public ICommandSyntaxProvider, public ICollectionMemberFinder {
public:
	static VCatalogueServices& Get()
	{
		static VCatalogueServices services;
		return services;
	}
	bool GetCommandSyntax(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable) override
	{
		return GetCatalogueCommandSyntax(inCommand, outBuffer, outSize, outAvailable);
	}
	uint64_t GetSyntaxGeneration() override { return GetLanguageCatalogue().GetSyntaxGeneration(); }
	uBYTE GetCommandResultKind(int32_t inCommand) override
	{
		const VQzLanguageCommand* record = GetLanguageCatalogue().GetCommand(inCommand);
		// An unknown number and the shared empty record give the same answer, so the grammar is
		// read only for a real command.
		return record && !record->IsEmpty() ? GetGrammarResultLanguageKind(record->GetGrammar()) : uBYTE(lkUndefined);
	}
	VQzMemberFunction* FindMemberFunction(const VString& inName) override { return FindCatalogueMemberFunction(inName); }
	uint64_t GetMemberGeneration() override { return GetLanguageCatalogue().GetMemberGeneration(); }
};

} // namespace

bool StartLanguage(bool inUseLocalizedLanguage, VLegacyLanguage::Registrar inStandIns)
{
	if (!GetApplicationLocalizationManager() && !InitApplicationLocalization())
		return false;
	if (!InitLanguageCatalogue(inUseLocalizedLanguage))
		return false;
	VLegacyLanguage& catalogue = GetLanguageCatalogue();
	if (inStandIns) {
		inStandIns(catalogue);
		catalogue.BuildBodyTables();
		catalogue.InstallAsProgramCatalogue();
	}
	CommandSyntaxProviderSlot().Install(&VCatalogueServices::Get());
	CollectionMemberFinderSlot().Install(&VCatalogueServices::Get());
	ProjectMethodRunnerSlot().Install(&InterpretedMethodRunner());
	InstallCurrentFieldAccess();
	InstallFieldAggregates();
	VLanguageContextServices::Install();
	StructureOpenerCommandsSlot().Install(&VLanguageStructureOpenerCommands::Get());
	// The shipped constant themes, and what the completion proposes of them.
	RegisterProgramConstants();
	LoadProgramSmartConstants();
	return true;
}

bool UseLanguageForMethodText(ICodeDatabase* inNames)
{
	// When the process-wide catalogue is already the installed one, only the names change. If the
	// start fails, the previous code database stays in place.
	if (GetProgramLanguageCatalog() != &GetLanguageCatalogue() && !StartLanguage())
		return false;
	SetHostCodeDatabase(inNames);
	return true;
}

VLegacyLanguage* CreateLegacyLanguage(VQzLocalizationManager* inManager)
{
	if (!inManager)
		return nullptr;
	VRefPtr<VQzLocalizationManager> english(inManager->RetainManagerForDialect(kDialectEnglishUS), false);
	auto catalogue = std::make_unique<VLegacyLanguage>();
	if (english && catalogue->Init(english.Get(), true))
		return catalogue.release();
	// A fresh object for the second attempt, which reads the given manager's own resources. The
	// failed one is destroyed by this assignment.
	catalogue = std::make_unique<VLegacyLanguage>();
	if (!catalogue->Init(inManager, true))
		return nullptr;
	// The given manager may supply keywords in another language, so they are replaced by the
	// English ones before the caller takes ownership.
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
	// The outcome is kept even when it is null: later callers get that null without another
	// attempt, so the application's localization has to be set up before the first request.
	std::call_once(once, [] { english.reset(CreateLegacyLanguage(GetApplicationLocalizationManager())); });
	return english.get();
}
