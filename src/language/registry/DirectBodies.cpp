/*
 * Keeps the direct body table and the road switch, and moves the epoch after either is set, so
 * that verdicts found earlier no longer hold.
 */
#include "language/registry/DirectBodies.h"

LanguageCommandProc gDirectBodies[kDirectBodyTableSize];

std::atomic<bool> gLinesCallBodiesDirectly{ true };
std::atomic<uint64_t> gDirectRoadsEpoch{ 1 };

void RegisterDirectBody(int32_t inNumber, LanguageCommandProc inBody)
{
	if (inNumber >= 1 && inNumber < kDirectBodyTableSize)
		gDirectBodies[inNumber] = inBody;
	MoveDirectRoadsEpoch();
}

void SetLinesCallBodiesDirectly(bool inDirect)
{
	gLinesCallBodiesDirectly.store(inDirect, std::memory_order_relaxed);
	MoveDirectRoadsEpoch();
}
