#include "database/application/VQzDatabase.h"

#include "language/context/VDBLanguageContext.h"

using namespace ulmo;

VQzTokens* VQzDatabase::RetainMethodCode(sLONG, sWORD* outError)
{
	// This database reads no code resources yet.
	if (outError)
		*outError = kErrorNoMethod;
	return nullptr;
}
