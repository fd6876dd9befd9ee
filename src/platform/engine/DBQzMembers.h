#pragma once

// The members of a selection travel to SQL as one bound JSON array of record numbers, read
// back by json_each, whatever their number.

#include "platform/base/VTypes.h"

#include <string>
#include <vector>

inline std::string DBQzMembersText(const std::vector<ulmo::sLONG>& inNumbers)
{
	std::string text = "[";
	text.reserve(inNumbers.size() * 8 + 2);
	for (size_t i = 0; i < inNumbers.size(); ++i) {
		if (i)
			text += ',';
		text += std::to_string(inNumbers[i]);
	}
	return text + "]";
}
