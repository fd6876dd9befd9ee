#pragma once

// The texts the network's logs, bags and files are made of: a UUID's 32 digits, and a UTF-8
// text as the toolkit's string.

#include "platform/base/VString.h"
#include "platform/base/VUUID.h"

#include <string>

inline std::string TextOfUUID(const ulmo::VUUID& inUUID)
{
	ulmo::VString text;
	inUUID.GetString(text);
	return text.ToUTF8();
}

inline ulmo::VString StringOfUTF8(const std::string& inUTF8)
{
	ulmo::VString text;
	text.FromUTF8(inUTF8);
	return text;
}
