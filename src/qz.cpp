// The runtime executable: everything lives in libqzrt.
#include "app/ProgramEntry.h"

int main(int argc, char** argv)
{
	return ReadDebugIniAndStart(argc, argv);
}
