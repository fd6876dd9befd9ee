#pragma once

// Environment variables to hand to a program the process launcher starts: a set of names and
// values that, merged over an inherited environment, gives the child's environment.

#include "platform/base/VString.h"

#include <map>
#include <string>
#include <vector>

namespace ulmo {

class VEnvironmentVariables {
public:
	// A variable of the same name is replaced.
	void SetEnvironmentVariable(const VString& inName, const VString& inValue) { fVariables[inName.ToUTF8()] = inValue.ToUTF8(); }
	void Set(const VString& inName, const VString& inValue) { SetEnvironmentVariable(inName, inValue); }
	bool Get(const VString& inName, VString& outValue) const;
	bool Remove(const VString& inName) { return fVariables.erase(inName.ToUTF8()) != 0; }
	void Clear() { fVariables.clear(); }
	size_t Count() const { return fVariables.size(); }
	bool IsEmpty() const { return fVariables.empty(); }
	// Names and values in UTF-8, by name.
	const std::map<std::string, std::string>& GetVariables() const { return fVariables; }

	// "NAME=VALUE" entries: the inherited ones (a null-ended list such as environ; none when
	// null) with the set's variables replacing those of the same name or added after them.
	// Names beginning with inDroppedPrefix (when not empty) are left out from both; so are
	// names that no environment can hold (empty, or holding "=" or a NUL).
	std::vector<std::string> MakeEnvironment(const char* const* inInherited, const std::string& inDroppedPrefix) const;

private:
	std::map<std::string, std::string> fVariables;
};

} // namespace ulmo
