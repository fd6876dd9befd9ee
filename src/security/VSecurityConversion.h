#pragma once

// The users and groups of older structures: a packed block of fixed records ('PAQz' 0 and 1,
// scrambled with the 10-byte key of docs/security.md; passwords with the 11-byte key), one
// 'grac' resource per access right, group ids in the older numbering. The conversion rewrites
// the block as the bag part, the rights as access granters. A block whose counts pass its
// bytes, or whose group records disagree with themselves, is refused whole.

#include "security/VSecurityManager.h"

#include "resources/CPseudoResContainer.h"

namespace ulmo {
class VPreferences;
}

#include <array>
#include <vector>

constexpr std::array<ulmo::uBYTE, 10> kOldSecurityBlockKey { 0x5A, 0xC3, 0x17, 0x8E, 0x41, 0xF2, 0x6B, 0x09, 0xD4, 0x3C };
constexpr std::array<ulmo::uBYTE, 11> kOldSecurityPasswordKey { 0x93, 0x2E, 0x71, 0xB8, 0x05, 0xCA, 0x5F, 0x1D, 0xE6, 0x48, 0xA7 };
constexpr ulmo::uWORD kOldSecuritySecondForm = 0xA0A0;
constexpr ulmo::uLONG kOldAccessRightType = ulmo::MakeOsType("grac");

// Scrambles or unscrambles a block (the same XOR both ways).
void ScrambleOldSecurityData(std::vector<ulmo::uBYTE>& ioBlock);

// Reads the scrambled block (its fields in this machine's order) into the provider of the
// kind (0 or 1): users numbered by record (deleted ones take their number), groups from 15001
// (-15001). False for another kind or a block that does not hold what its header says;
// nothing is added then.
bool ReadOldSecurityData(ulmo::sLONG inKind, const std::vector<ulmo::uBYTE>& inBlock, VSecurityProvider* ioProvider0, VSecurityProvider* ioProvider1);

// An older users-and-groups file (the scrambled block in the Mac order) read into provider 1;
// false when it does not convert or read whole.
bool ReadOldSecurityFile(const void* inData, size_t inSize, VSecurityProvider* inProvider0, VSecurityProvider* ioProvider1);

// Converts the byte order of a scrambled block in place (inToNative: from the other order);
// false when the records do not fit its bytes (what fits is converted).
bool SwapOldSecurityData(bool inToNative, size_t inSize, ulmo::uBYTE* ioData);

// An empty name becomes "#" and the number; a name a user (group) has in either provider gets
// "#" and a counter.
void MakeUniqueOldName(VSecurityProvider* inProvider0, VSecurityProvider* inProvider1, bool inIsUser, ulmo::VString& ioName, ulmo::sLONG inNumber);

// One resource of an older structure, in this machine's order: 'grac' noted for the finish,
// 'PAQz' 0 and 1 rewritten as bag parts. Whether it was taken over.
bool ConvertOldSecurityResource(CPseudoResContainer* ioContainer, ulmo::uLONG inType, ulmo::sLONG inID, const std::vector<ulmo::uBYTE>& inData);
// After every resource: the rights noted become access granters ("WEB" 3000, "SOAP" 3001)
// and their 'grac' resources go; the three group ids of 'PRQz' 0 (at 48, 52, 56) are
// renumbered.
bool FinishOldSecurityConversion(CPseudoResContainer* ioContainer);
// The SQL server's settings of an older structure (its 'sqon', 'sqpt', 'sqip', 'sqss', 'sqac'
// and 'sqcs' resources, id -1, in this machine's order) written to the preferences
// ("com.qz/sql/publication" and "com.qz/sql/engine"; a missing one gives its default), each
// only when it differs from what the parent levels give; then the new structure (when given)
// gets the users and groups' parts it lacks.
bool ConvertOldSQLSettings(CPseudoResContainer* inContainer, ulmo::VPreferences& ioPreferences, CPseudoResContainer* ioNewContainer);
