#include "language/registry/DirectBodies.h"

LanguageCommandProc gDirectBodies[kDirectBodyTableSize];

std::atomic<bool> gLinesCallBodiesDirectly{ true };

void RegisterDirectBody(int32_t inNumber, LanguageCommandProc inBody)
{
	if (inNumber >= 1 && inNumber < kDirectBodyTableSize)
		gDirectBodies[inNumber] = inBody;
}

void SetLinesCallBodiesDirectly(bool inDirect)
{
	gLinesCallBodiesDirectly.store(inDirect, std::memory_order_relaxed);
}
