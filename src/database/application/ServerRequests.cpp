#include "database/application/ServerRequests.h"

#include "database/access/VDBBaseContext.h"
#include "database/application/DatabaseLanguage.h"
#include "platform/base/VStream.h"
#include "platform/base/VUUID.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/remote/CDBQzRemoteBase.h"

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(IServerRequests, VNoServerConnection, ServerRequestsSlot);

VQzRequest* MakeServerRequest(VDBLanguageContext* inContext, int32_t inRequestCode)
{
	return ServerRequestsSlot().Get().MakeRequest(inContext, inRequestCode);
}

VQzRequest* MakeProcessServerRequest(VDBLanguageContext* inContext, int32_t inRequestCode)
{
	VDBBaseContext* base = inContext ? GetDatabaseLanguage().GetBaseContext(inContext) : nullptr;
	CDBQzBaseContext* engine = base ? base->GetEngineContext() : nullptr;
	VError err = VE_OK;
	CDBQzRemoteBase* twin = engine && engine->GetDatabase() && engine->GetDatabase()->IsRemote() ? engine->GetRemoteBase(&err) : nullptr;
	if (err != VE_OK)
		return nullptr;
	VRefPtr<VQzRequest> request(MakeServerRequest(inContext, inRequestCode), false);
	VStream* output = request ? request->GetOutputStream() : nullptr;
	if (!output)
		return nullptr;
	// A process without a twin names none: the server refuses what it asks. A stream that
	// takes no bytes keeps its error for the caller, who sends nothing then.
	const VUUID none(false);
	(void)(twin ? twin->GetTwinUUID() : none).WriteToStream(output);
	return request.Forget();
}
