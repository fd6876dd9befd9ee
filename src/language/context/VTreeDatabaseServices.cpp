// What the hierarchical lists ask of their database, installed when the library loads: the
// lists sit below the database and the language and reach them only through this seam.

#include "database/application/MenuServices.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageRoot.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "widgets/hierlist/ITreeDatabaseServices.h"

namespace {

class VTreeDatabaseServices final : public ITreeDatabaseServices {
public:
	// Null when there is no database or when the database has no language root yet to ask.
	VTreeCommands* GetTreeCommands(VQzDatabase* inDatabase) override
	{
		VDBLanguageRoot* root = inDatabase ? inDatabase->GetLanguageRoot() : nullptr;
		return root ? root->GetTreeCommands() : nullptr;
	}

	VTreeCommands* FindTreeCommands(VQzDatabase* inDatabase) override
	{
		VDBLanguageRoot* root = inDatabase ? inDatabase->GetLanguageRoot() : nullptr;
		return root ? root->FindTreeCommands() : nullptr;
	}

	bool ResolveLocalizedText(VQzDatabase* inDatabase, const ulmo::VString& inText, ulmo::VString& outText) override
	{
		// Without a database or its manager the answer is false and outText keeps what the caller
		// put in it.
		VQzLocalizationManager* manager = inDatabase ? inDatabase->GetLocalizationManager() : nullptr;
		return manager && manager->ResolveReference(inText, nullptr, nullptr, outText);
	}

	const ISpecialFolderDatabase* GetPictureDatabase(VQzDatabase* inDatabase) override { return inDatabase; }
	// The leading "::" is needed: the plain name would find this member first, whose parameters
	// are the same, and it would call itself without end.
	VQzPictureProxy* GetLibraryPictureProxy(VQzDatabase* inDatabase, ulmo::sLONG inNumber) override { return ::GetLibraryPictureProxy(inDatabase, inNumber); }
	bool IsInternalDialogDatabase(VQzDatabase* inDatabase) override { return inDatabase && inDatabase->IsInternalDialogs(); }
};

// Stands before the installer below because statics of one source file are built in order, so the
// object is complete when its address is handed over.
VTreeDatabaseServices sTreeDatabaseServices;

// The flag's value is never read; initialising it is what runs the installation at load time.
[[maybe_unused]] const bool sTreeDatabaseServicesInstalled = [] {
	InstallTreeDatabaseServices(&sTreeDatabaseServices);
	return true;
}();

} // namespace
