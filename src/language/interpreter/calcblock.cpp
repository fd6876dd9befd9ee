#include "language/interpreter/calcblock.h"

#include "language/context/VDBLanguageContext.h"

VDBBaseContext* calcblock::GetDatabaseContext() const
{
	return fContext ? fContext->GetBaseContext() : nullptr;
}

VQzDatabase* calcblock::GetDatabase() const
{
	return fContext ? fContext->GetDatabase() : nullptr;
}
