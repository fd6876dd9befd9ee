#pragma once

// The initial resources of a structure the opening makes: those of a structure made from a
// definition (InitNewDatabaseResources), handed to the opening as its service.

#include "database/opening/VApplicationOpening.h"

class VNewStructureResources : public INewStructureResources {
public:
	bool WriteInitialResources(CPseudoResContainer* inContainer) override;

	// The program's instance, installed for the opening.
	static void Install();
};
