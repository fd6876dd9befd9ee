// The server edition's executable: everything lives in libqzrt, as for qz.
#include "app/application/VQzServerApplication.h"

int main(int argc, char** argv)
{
	return VQzServerApplication::Main(argc, argv);
}
