#include "app/usermode/NewStructureResources.h"

#include "app/usermode/StructureDefinition.h"

bool VNewStructureResources::WriteInitialResources(CPseudoResContainer* inContainer)
{
	return InitNewDatabaseResources(inContainer);
}

void VNewStructureResources::Install()
{
	static VNewStructureResources sInstance;
	SetNewStructureResources(&sInstance);
}
