#include "app/ProgramEntry.h"

#include <cstdio>

int QzProgramEntry(int argc, char** argv)
{
	// The application shell is not built yet: the runtime only identifies itself.
	std::printf("Qz Marrowin %s\n", QZ_VERSION);
	return 0;
}
