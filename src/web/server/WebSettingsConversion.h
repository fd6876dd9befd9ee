#pragma once

// The web settings of databases stored by older versions, brought into the database's
// settings: the log settings the structure kept as resources ('wlog' format, 'wlto' tokens,
// 'wlbk' backup schedule, id -1 for the standalone family and -101 for the remote one, their
// lists and schedules as XML preference documents), then the keys whose meaning changed.

#include "platform/base/VString.h"

#include <vector>

namespace ulmo {
class VValueBag;
}
class CPseudoResContainer;

// The tokens of an old token document: formats 3 (ELF) and 4 (WLF) only, the list emptied
// first. An absent entry repeats the one before it (0 for the first); numbers outside 0 to 26
// are dropped.
void ParseLegacyLogTokens(const void* inData, ulmo::VSize inSize, ulmo::sLONG inFormat, std::vector<ulmo::sLONG>& outTokens);
// Structure versions 16 to 18 only.
void ConvertOldWebLogSettings(CPseudoResContainer* inResources, ulmo::sLONG inStructureVersion, ulmo::sLONG inDataVersion, ulmo::VValueBag* ioSettings, const ulmo::VValueBag* inDefaults = nullptr);
// After ConvertOldWebLogSettings: session management off below structure version 19, the
// variables management and cache flags stored below data version 20, and the old IPv4 number
// "ip_address" made the text "listening_address".
void ConvertOldWebSettings(CPseudoResContainer* inResources, ulmo::sLONG inStructureVersion, ulmo::sLONG inDataVersion, ulmo::VValueBag* ioSettings, const ulmo::VValueBag* inDefaults = nullptr);
