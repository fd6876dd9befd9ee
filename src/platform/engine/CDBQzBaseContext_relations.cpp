/*
 * Keeps a base context's own choice of automatic (1) or manual (2) for a relation, with separate
 * maps for its one and many sides. Setters and getters share two helpers, so a relation without an
 * entry reads as 3, the structure's setting.
 */
#include "platform/engine/CDBQzBaseContext.h"

using namespace ulmo;

namespace {

constexpr sLONG kStateAutomatic = 1;
constexpr sLONG kStateManual = 2;
constexpr sLONG kStateAsStructure = 3;

sLONG ReadState(const std::unordered_map<sLONG, sLONG>& inStates, sLONG inRelation)
{
	auto found = inStates.find(inRelation);
	if (found == inStates.end())
		return kStateAsStructure;
	return found->second == kStateAutomatic || found->second == kStateManual ? found->second : kStateAsStructure;
}

// Erasing also undoes an earlier choice: after 1 and then 3, or an unknown 7, the next read
// answers 3.
void WriteState(std::unordered_map<sLONG, sLONG>& ioStates, sLONG inRelation, sLONG inState)
{
	// The structure's own setting needs no entry.
	if (inState == kStateAutomatic || inState == kStateManual)
		ioStates[inRelation] = inState;
	else
		ioStates.erase(inRelation);
}

} // namespace

void CDBQzBaseContext::SetRelationOneState(sLONG inRelation, sLONG inState)
{
	WriteState(fRelationOneStates, inRelation, inState);
}

void CDBQzBaseContext::SetRelationManyState(sLONG inRelation, sLONG inState)
{
	WriteState(fRelationManyStates, inRelation, inState);
}

sLONG CDBQzBaseContext::GetRelationOneState(sLONG inRelation) const
{
	return ReadState(fRelationOneStates, inRelation);
}

sLONG CDBQzBaseContext::GetRelationManyState(sLONG inRelation) const
{
	return ReadState(fRelationManyStates, inRelation);
}
