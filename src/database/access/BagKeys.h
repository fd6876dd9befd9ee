#pragma once

// Value-bag keys that carry a default: a missing attribute (or a missing bag) reads as the
// default, and writing the default removes the attribute.

#include "platform/base/VString.h"

namespace ulmo {
class VValueBag;
}

struct VBagKeyBool {
	const char* fName;
	bool fDefault;
};

struct VBagKeyLong {
	const char* fName;
	ulmo::sLONG fDefault;
};

struct VBagKeyString {
	const char* fName;
	const char* fDefault;
};

bool GetBagBool(const ulmo::VValueBag* inBag, const VBagKeyBool& inKey);
ulmo::sLONG GetBagLong(const ulmo::VValueBag* inBag, const VBagKeyLong& inKey);
// The stored text and true, or the key's default text and false.
bool GetStringAttribute(const ulmo::VValueBag* inBag, const VBagKeyString& inKey, ulmo::VString& outText);

// Nothing for a null bag.
void SetBagBoolOrRemoveDefault(const VBagKeyBool& inKey, ulmo::VValueBag* ioBag, bool inValue);
void SetBagLongOrRemoveDefault(const VBagKeyLong& inKey, ulmo::VValueBag* ioBag, ulmo::sLONG inValue);
void SetBagStringOrRemoveDefault(const VBagKeyString& inKey, ulmo::VValueBag* ioBag, const ulmo::VString& inText);

// Keys of table, field and relation properties.
namespace PropertyKeys {
constexpr VBagKeyBool enterable{ "enterable", true };
constexpr VBagKeyBool visible{ "visible", true };
constexpr VBagKeyBool modifiable{ "modifiable", true };
constexpr VBagKeyBool mandatory{ "mandatory", false };
constexpr VBagKeyBool trashed{ "trashed", false };
constexpr VBagKeyBool entry_autofill{ "entry_autofill", false };
constexpr VBagKeyBool entry_create{ "entry_create", false };
constexpr VBagKeyBool entry_wildchar{ "entry_wildchar", false };
constexpr VBagKeyBool trigger_insert{ "trigger_insert", false };
constexpr VBagKeyBool trigger_update{ "trigger_update", false };
constexpr VBagKeyBool trigger_delete{ "trigger_delete", false };
constexpr VBagKeyBool trigger_load{ "trigger_load", false };
constexpr VBagKeyLong enumeration_id{ "enumeration_id", -1 };
constexpr VBagKeyLong choice_field{ "choice_field", 0 };
constexpr VBagKeyString multi_line{ "multi_line", "default" };
constexpr VBagKeyString object_name{ "object_name", "" };
constexpr VBagKeyString format{ "format", "" };
} // namespace PropertyKeys
