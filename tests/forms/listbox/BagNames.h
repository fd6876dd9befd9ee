#pragma once

// The names of a bag's attributes in order, then of its elements as "<name>".

#include "platform/base/VValueBag.h"

#include <string>
#include <vector>

inline std::vector<std::string> BagNames(const ulmo::VValueBag& inBag)
{
	std::vector<std::string> names;
	for (ulmo::VIndex i = 1; i <= inBag.GetAttributesCount(); ++i) {
		ulmo::VString name;
		inBag.GetNthAttribute(i, &name);
		names.push_back(name.ToUTF8());
	}
	for (ulmo::VIndex i = 1; i <= inBag.GetElementNamesCount(); ++i) {
		ulmo::VString name;
		inBag.GetNthElementName(i, &name);
		names.push_back("<" + name.ToUTF8() + ">");
	}
	return names;
}
