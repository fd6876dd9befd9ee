#pragma once

// Keys of the web settings in the database's settings: the two families and the reads and
// writes of one attribute of an element path below a family. A read looks in the settings,
// then in their defaults, and gives the key's default when neither holds it.

#include "platform/base/VString.h"

namespace ulmo {
class VValueBag;
}

namespace websettings {

// "com.qz/web/standalone_server/" or "com.qz/web/remote/", then the element.
ulmo::VString FamilyPath(bool inRemote, const char* inElement);

bool FindLong(const ulmo::VValueBag* inSettings, const ulmo::VValueBag* inDefaults, bool inRemote, const char* inElement, const char* inName, ulmo::sLONG& outValue);
ulmo::sLONG ReadLong(const ulmo::VValueBag* inSettings, const ulmo::VValueBag* inDefaults, bool inRemote, const char* inElement, const char* inName, ulmo::sLONG inDefault);
bool ReadBool(const ulmo::VValueBag* inSettings, const ulmo::VValueBag* inDefaults, bool inRemote, const char* inElement, const char* inName, bool inDefault);
ulmo::VString ReadString(const ulmo::VValueBag* inSettings, const ulmo::VValueBag* inDefaults, bool inRemote, const char* inElement, const char* inName, const char* inDefault);
// Whether the settings (or their defaults) hold the key.
bool Holds(const ulmo::VValueBag* inSettings, const ulmo::VValueBag* inDefaults, bool inRemote, const char* inElement, const char* inName);

// Writes into the element (made with its parents when missing).
void WriteLong(ulmo::VValueBag* ioSettings, bool inRemote, const char* inElement, const char* inName, ulmo::sLONG inValue);
void WriteBool(ulmo::VValueBag* ioSettings, bool inRemote, const char* inElement, const char* inName, bool inValue);
void WriteString(ulmo::VValueBag* ioSettings, bool inRemote, const char* inElement, const char* inName, const ulmo::VString& inValue);

} // namespace websettings
