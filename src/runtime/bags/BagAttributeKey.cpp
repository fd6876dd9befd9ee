#include "runtime/bags/BagAttributeKey.h"

using namespace ulmo;

namespace {

void MakePath(const char* inPath, VValueBagKeyPath& outPath)
{
	if (inPath && *inPath)
		VValueBag::GetKeysFromUTF8PathNoCopy(inPath, outPath);
}

const VValueBag* FindPrefElement(const BagAttributeKey& inKey, const VValueBag* inBag)
{
	if (!inBag)
		return nullptr;
	return inKey.GetPath().empty() ? inBag : inBag->GetUniqueElementByPath(inKey.GetPath());
}

VValueBag* MakePrefElement(const BagAttributeKey& inKey, VValueBag* inBag)
{
	if (!inBag)
		return nullptr;
	return inBag->GetElementByPathAndCreateIfDontExists(inKey.GetPath());
}

// Reads the attribute as a 32-bit integer; false when the bag or the attribute is missing.
bool ReadLong(const BagAttributeKey& inKey, const VValueBag* inBag, sLONG& outValue)
{
	if (!inBag)
		return false;
	VLong value;
	if (!inBag->GetAttribute(inKey.GetName(), value))
		return false;
	outValue = value.Get();
	return true;
}

} // namespace

BagAttributeKey::BagAttributeKey(const char* inName, bool inDefault, const char* inPath)
	: fName(inName)
	, fDefault(inDefault)
{
	MakePath(inPath, fPath);
}
BagAttributeKey::BagAttributeKey(const char* inName, sBYTE inDefault, const char* inPath)
	: fName(inName)
	, fDefault(inDefault)
{
	MakePath(inPath, fPath);
}
BagAttributeKey::BagAttributeKey(const char* inName, sWORD inDefault, const char* inPath)
	: fName(inName)
	, fDefault(inDefault)
{
	MakePath(inPath, fPath);
}
BagAttributeKey::BagAttributeKey(const char* inName, sLONG inDefault, const char* inPath)
	: fName(inName)
	, fDefault(inDefault)
{
	MakePath(inPath, fPath);
}
BagAttributeKey::BagAttributeKey(const char* inName, const char* inDefault, const char* inPath)
	: fName(inName)
	, fDefault(VString(inDefault ? inDefault : ""))
{
	MakePath(inPath, fPath);
}

bool BagAttributeKey::GetDefaultBool() const
{
	return std::visit([](const auto& v) -> bool {
		if constexpr (std::is_same_v<std::decay_t<decltype(v)>, VString>)
			return v.GetBoolean();
		else
			return v != 0;
	},
		fDefault);
}

sLONG BagAttributeKey::GetDefaultLong() const
{
	return std::visit([](const auto& v) -> sLONG {
		if constexpr (std::is_same_v<std::decay_t<decltype(v)>, VString>)
			return v.GetLong();
		else
			return sLONG(v);
	},
		fDefault);
}

VString BagAttributeKey::GetDefaultString() const
{
	return std::visit([](const auto& v) -> VString {
		using T = std::decay_t<decltype(v)>;
		if constexpr (std::is_same_v<T, VString>)
			return v;
		else if constexpr (std::is_same_v<T, bool>)
			return VString(v ? "true" : "false");
		else {
			VString s;
			s.FromLong(sLONG(v));
			return s;
		}
	},
		fDefault);
}

bool GetBagBoolOrDefault(const BagAttributeKey& inKey, const VValueBag* inBag)
{
	VBoolean value;
	if (inBag && inBag->GetAttribute(inKey.GetName(), value))
		return value.Get();
	return inKey.GetDefaultBool();
}

sBYTE GetBagByteOrDefault(const BagAttributeKey& inKey, const VValueBag* inBag)
{
	VByte value;
	if (inBag && inBag->GetAttribute(inKey.GetName(), value))
		return value.Get();
	return sBYTE(inKey.GetDefaultLong());
}

uBYTE GetBagUByteOrDefault(const BagAttributeKey& inKey, const VValueBag* inBag)
{
	sLONG value;
	return uBYTE(ReadLong(inKey, inBag, value) ? value : inKey.GetDefaultLong());
}

sWORD GetBagShortOrDefault(const BagAttributeKey& inKey, const VValueBag* inBag)
{
	sLONG value;
	return sWORD(uWORD(ReadLong(inKey, inBag, value) ? value : inKey.GetDefaultLong()));
}

sLONG GetBagLongOrDefault(const BagAttributeKey& inKey, const VValueBag* inBag)
{
	sLONG value;
	return ReadLong(inKey, inBag, value) ? value : inKey.GetDefaultLong();
}

VString GetBagStringOrDefault(const BagAttributeKey& inKey, const VValueBag* inBag)
{
	VString value;
	if (inBag && inBag->GetAttribute(inKey.GetName(), value))
		return value;
	return inKey.GetDefaultString();
}

bool GetBagValue(const BagAttributeKey& inKey, const VValueBag* inBag, VValueSingle& ioValue)
{
	if (!inBag)
		return false;
	if (inBag->GetAttribute(inKey.GetName(), ioValue))
		return true;
	// Cleared: the empty text, or 0 for any other kind.
	if (ioValue.GetValueKind() == VK_STRING)
		ioValue.FromString(VString());
	else
		ioValue.FromLong(0);
	return false;
}

bool GetBagShort(const BagAttributeKey& inKey, const VValueBag* inBag, sWORD& outValue)
{
	sLONG value;
	if (!ReadLong(inKey, inBag, value))
		return false;
	outValue = sWORD(uWORD(value));
	return true;
}

bool GetBagLong(const BagAttributeKey& inKey, const VValueBag* inBag, sLONG& outValue)
{
	return ReadLong(inKey, inBag, outValue);
}

void SetBagBoolOrRemoveDefault(const BagAttributeKey& inKey, VValueBag* inBag, bool inValue)
{
	if (!inBag)
		return;
	if (inValue == inKey.GetDefaultBool())
		inBag->RemoveAttribute(inKey.GetName());
	else
		inBag->SetAttribute(inKey.GetName(), VBoolean(inValue));
}

VBoolean MakeVBoolean(bool inValue) { return VBoolean(inValue); }
VByte MakeVByte(const sBYTE* inValue) { return VByte(*inValue); }
VLong MakeVLongFromByte(const uBYTE* inValue) { return VLong(sLONG(*inValue)); }
VLong MakeVLongFromShort(const sWORD* inValue) { return VLong(sLONG(*inValue)); }

sLONG ReadLongPrefFromBag(const BagAttributeKey& inKey, const VValueBag* inBag, bool* outFound)
{
	sLONG value;
	bool found = ReadLong(inKey, FindPrefElement(inKey, inBag), value);
	if (outFound)
		*outFound = found;
	return found ? value : inKey.GetDefaultLong();
}

bool ReadBooleanPrefFromBag(const BagAttributeKey& inKey, const VValueBag* inBag, bool* outFound)
{
	const VValueBag* element = FindPrefElement(inKey, inBag);
	VBoolean value;
	bool found = element && element->GetAttribute(inKey.GetName(), value);
	if (outFound)
		*outFound = found;
	return found ? value.Get() : inKey.GetDefaultBool();
}

bool ReadStringPrefFromBag(const BagAttributeKey& inKey, const VValueBag* inBag, VString& outValue)
{
	const VValueBag* element = FindPrefElement(inKey, inBag);
	if (element && element->GetAttribute(inKey.GetName(), outValue))
		return true;
	outValue = inKey.GetDefaultString();
	return false;
}

VString GetPrefString(const BagAttributeKey& inKey, const VValueBag* inBag, bool* outFound)
{
	VString value;
	bool found = ReadStringPrefFromBag(inKey, inBag, value);
	if (outFound)
		*outFound = found;
	return value;
}

void WriteLongPrefToBag(const BagAttributeKey& inKey, VValueBag* inBag, sLONG inValue)
{
	WritePrefValueToBag(inKey, inBag, VLong(inValue));
}

void WriteBooleanPrefToBag(const BagAttributeKey& inKey, VValueBag* inBag, bool inValue)
{
	WritePrefValueToBag(inKey, inBag, VBoolean(inValue));
}

void WritePrefValueToBag(const BagAttributeKey& inKey, VValueBag* inBag, const VValueSingle& inValue)
{
	if (VValueBag* element = MakePrefElement(inKey, inBag))
		element->SetAttribute(inKey.GetName(), inValue);
}

void SetBagAttributeValue(VValueBag& ioBag, const StPackedDictionaryKey& inName, const VValueSingle& inValue)
{
	ioBag.SetAttribute(inName, inValue);
}

bool ReplacePackedAttributeValue(VValueBag& ioBag, const StPackedDictionaryKey& inName, const VValueSingle& inValue)
{
	return ioBag.ReplaceAttribute(inName, inValue);
}

void SetCustomDataX(VRefPtr<VValueBag>& ioHolder, sLONG inValue)
{
	if (!ioHolder)
		ioHolder = VRefPtr<VValueBag>::Make();
	SetBagAttributeValue(*ioHolder, "X", VLong(inValue));
}

sLONG GetCustomDataX(const VValueBag* inBag)
{
	sLONG value = 0;
	if (inBag)
		inBag->GetLong("X", value);
	return value;
}
