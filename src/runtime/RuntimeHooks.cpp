#include "runtime/RuntimeHooks.h"

namespace {
RuntimeHooks sHooks;
}

RuntimeHooks& GetRuntimeHooks()
{
	return sHooks;
}

void ResetRuntimeHooks()
{
	sHooks = RuntimeHooks();
}
