/*
 * Ties an engine context to the language context that works through it and finds the way back.
 * Install puts the owner object on the engine context; GetEngineContextLanguage fetches it through
 * Of and verifies the link from the other end.
 */
#include "database/access/CDBQzContextOwner.h"

#include "database/access/VDBBaseContext.h"
#include "database/application/DatabaseLanguage.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"

using namespace ulmo;

CDBQzContextOwner* CDBQzContextOwner::Of(const CDBQzContext* inContext)
{
	return inContext ? dynamic_cast<CDBQzContextOwner*>(inContext->GetContextOwner()) : nullptr;
}

void CDBQzContextOwner::Install(CDBQzContext* inContext, VDBLanguageContext* inLanguageContext)
{
	if (!inContext)
		return;
	VRefPtr<CDBQzContextOwner> owner(new CDBQzContextOwner(inLanguageContext), false);
	inContext->SetContextOwner(owner.Get());
}

VDBLanguageContext* GetEngineContextLanguage(CDBQzBaseContext* inContext)
{
	if (!inContext)
		return nullptr;
	CDBQzContextOwner* owner = CDBQzContextOwner::Of(inContext->GetOwner());
	VDBLanguageContext* language = owner ? owner->GetLanguageContext() : nullptr;
	VDBBaseContext* database = language ? GetDatabaseLanguage().GetBaseContext(language) : nullptr;
	// After Detach the language is null, so database is null too and the answer is null.
	if (!database || database->GetEngineContext() != inContext)
		return nullptr;
	return language;
}
