#include "database/application/VQzDatabase.h"

using namespace ulmo;

VQzTokens* VQzDatabase::RetainMethodCodeByName(const VString&, sLONG* outMethodRef)
{
	// This database keeps no method list yet.
	if (outMethodRef)
		*outMethodRef = 0;
	return nullptr;
}
