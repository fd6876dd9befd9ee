#pragma once

// Typed attribute keys of value bags: a name, the path of elements from a bag's root to the
// element that holds the attribute, and a default of the key's type. The program's setting
// and preference keys are global constants of this type.
//
// The "...OrDefault" readers look the name up in the given bag itself; the preference
// readers and writers follow the key's element path.

#include "platform/base/VNumbers.h"
#include "platform/base/VValueBag.h"

#include <variant>

class BagAttributeKey {
public:
	using Default = std::variant<bool, ulmo::sBYTE, ulmo::sWORD, ulmo::sLONG, ulmo::VString>;

	// inPath: element names separated by "/" ("com.qz/database/cache"); null or empty for an
	// attribute of the bag itself.
	BagAttributeKey(const char* inName, bool inDefault, const char* inPath = nullptr);
	BagAttributeKey(const char* inName, ulmo::sBYTE inDefault, const char* inPath = nullptr);
	BagAttributeKey(const char* inName, ulmo::sWORD inDefault, const char* inPath = nullptr);
	BagAttributeKey(const char* inName, ulmo::sLONG inDefault, const char* inPath = nullptr);
	BagAttributeKey(const char* inName, const char* inDefault, const char* inPath = nullptr);

	const ulmo::StPackedDictionaryKey& GetName() const { return fName; }
	const ulmo::VValueBagKeyPath& GetPath() const { return fPath; }
	const Default& GetDefault() const { return fDefault; }

	// The default as each reading type sees it (a string default read as a number gives its
	// number, and so on).
	bool GetDefaultBool() const;
	ulmo::sLONG GetDefaultLong() const;
	ulmo::VString GetDefaultString() const;

private:
	ulmo::StPackedDictionaryKey fName;
	ulmo::VValueBagKeyPath fPath;
	Default fDefault;
};

// --- Attributes of the given bag (the key's path is not used); a null bag gives the default.
bool GetBagBoolOrDefault(const BagAttributeKey& inKey, const ulmo::VValueBag* inBag);
ulmo::sBYTE GetBagByteOrDefault(const BagAttributeKey& inKey, const ulmo::VValueBag* inBag);
// Read as a 32-bit integer and cut to its low 8 or 16 bits.
ulmo::uBYTE GetBagUByteOrDefault(const BagAttributeKey& inKey, const ulmo::VValueBag* inBag);
ulmo::sWORD GetBagShortOrDefault(const BagAttributeKey& inKey, const ulmo::VValueBag* inBag);
ulmo::sLONG GetBagLongOrDefault(const BagAttributeKey& inKey, const ulmo::VValueBag* inBag);
ulmo::VString GetBagStringOrDefault(const BagAttributeKey& inKey, const ulmo::VValueBag* inBag);
// True when found, the attribute converted into ioValue. Absent: false and the value cleared;
// null bag: false and the value untouched.
bool GetBagValue(const BagAttributeKey& inKey, const ulmo::VValueBag* inBag, ulmo::VValueSingle& ioValue);
// True when found; the output is untouched otherwise.
bool GetBagShort(const BagAttributeKey& inKey, const ulmo::VValueBag* inBag, ulmo::sWORD& outValue);
bool GetBagLong(const BagAttributeKey& inKey, const ulmo::VValueBag* inBag, ulmo::sLONG& outValue);

// A value equal to the key's default removes the attribute; any other is stored.
void SetBagBoolOrRemoveDefault(const BagAttributeKey& inKey, ulmo::VValueBag* inBag, bool inValue);

ulmo::VBoolean MakeVBoolean(bool inValue);
ulmo::VByte MakeVByte(const ulmo::sBYTE* inValue);
ulmo::VLong MakeVLongFromByte(const ulmo::uBYTE* inValue);
ulmo::VLong MakeVLongFromShort(const ulmo::sWORD* inValue);

// --- Preferences: the attribute of the element at the key's path.
// The value and *outFound true; else the key's default and *outFound false (outFound may be null).
ulmo::sLONG ReadLongPrefFromBag(const BagAttributeKey& inKey, const ulmo::VValueBag* inBag, bool* outFound = nullptr);
bool ReadBooleanPrefFromBag(const BagAttributeKey& inKey, const ulmo::VValueBag* inBag, bool* outFound = nullptr);
// True with the value; false with the key's default.
bool ReadStringPrefFromBag(const BagAttributeKey& inKey, const ulmo::VValueBag* inBag, ulmo::VString& outValue);
ulmo::VString GetPrefString(const BagAttributeKey& inKey, const ulmo::VValueBag* inBag, bool* outFound = nullptr);
// Make the missing elements of the path and store the value there, also when it equals the
// default. A null bag, or a path step that names several elements, stores nothing.
void WriteLongPrefToBag(const BagAttributeKey& inKey, ulmo::VValueBag* inBag, ulmo::sLONG inValue);
void WriteBooleanPrefToBag(const BagAttributeKey& inKey, ulmo::VValueBag* inBag, bool inValue);
void WritePrefValueToBag(const BagAttributeKey& inKey, ulmo::VValueBag* inBag, const ulmo::VValueSingle& inValue);

// --- Attribute storage of one bag
// Stores the value under the name, adding the attribute when absent.
void SetBagAttributeValue(ulmo::VValueBag& ioBag, const ulmo::StPackedDictionaryKey& inName, const ulmo::VValueSingle& inValue);
// False (nothing stored) when the attribute is absent.
bool ReplacePackedAttributeValue(ulmo::VValueBag& ioBag, const ulmo::StPackedDictionaryKey& inName, const ulmo::VValueSingle& inValue);
// The holder gets a new bag when it has none; the value goes under "X" as a 32-bit integer.
void SetCustomDataX(ulmo::VRefPtr<ulmo::VValueBag>& ioHolder, ulmo::sLONG inValue);
// What SetCustomDataX stored: 0 without a bag or without the attribute.
ulmo::sLONG GetCustomDataX(const ulmo::VValueBag* inBag);
