#include "database/application/ServerRequests.h"

QZ_DEFINE_SERVICE_SLOT(IServerRequests, VNoServerConnection, ServerRequestsSlot);

VQzRequest* MakeServerRequest(VDBLanguageContext* inContext, int32_t inRequestCode)
{
	return ServerRequestsSlot().Get().MakeRequest(inContext, inRequestCode);
}
