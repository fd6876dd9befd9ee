#pragma once

// A value bag's attributes as one JSON object, for the tools' printed lines: booleans and
// integers as themselves, reals as numbers, every other kind as its text.

#include "platform/base/VValueBag.h"

#include <nlohmann/json.hpp>

namespace qzapp {

inline nlohmann::json JSONOfBag(const ulmo::VValueBag& inBag)
{
	nlohmann::json object = nlohmann::json::object();
	for (ulmo::VIndex i = 1; i <= inBag.GetAttributesCount(); ++i) {
		ulmo::VString name;
		const ulmo::VValueSingle* value = inBag.GetNthAttribute(i, &name);
		if (!value)
			continue;
		switch (value->GetValueKind()) {
			case ulmo::VK_BOOLEAN:
				object[name.ToUTF8()] = value->GetBoolean();
				break;
			case ulmo::VK_WORD:
			case ulmo::VK_LONG:
			case ulmo::VK_LONG8:
				object[name.ToUTF8()] = value->GetLong8();
				break;
			case ulmo::VK_REAL:
				object[name.ToUTF8()] = value->GetReal();
				break;
			default: {
				ulmo::VString text;
				value->GetString(text);
				object[name.ToUTF8()] = text.ToUTF8();
			}
		}
	}
	return object;
}

} // namespace qzapp
