#include "database/access/CDBQzContextOwner.h"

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
