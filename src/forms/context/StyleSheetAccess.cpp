#include "forms/context/StyleSheetAccess.h"

#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "resources/VStyleSheetManager.h"
#include "runtime/RuntimeHooks.h"

const VStyleSheetManager* GetCurrentStyleSheetManager()
{
	static VStyleSheetManager_resource sNone(nullptr);
	VDBLanguageContext* language = GetRuntimeLanguage().GetCurrentDatabaseContext();
	VQzDatabase* database = language ? language->GetDatabase() : nullptr;
	const VStyleSheetManager* sheets = database ? database->GetStyleSheetManager() : nullptr;
	return sheets ? sheets : &sNone;
}
