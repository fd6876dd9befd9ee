/*
 * Reads and writes single bag attributes through keys that pair a name with a default. On a
 * non-null bag, a setter and the getter given the same key agree, though a value equal to the
 * default is never stored.
 */
#include "database/access/BagKeys.h"

#include "platform/base/VValueBag.h"

using namespace ulmo;

bool GetBagBool(const VValueBag* inBag, const VBagKeyBool& inKey)
{
	return inBag ? inBag->GetBoolOrDefault(inKey.fName, inKey.fDefault) : inKey.fDefault;
}

sLONG GetBagLong(const VValueBag* inBag, const VBagKeyLong& inKey)
{
	return inBag ? inBag->GetLongOrDefault(inKey.fName, inKey.fDefault) : inKey.fDefault;
}

bool GetStringAttribute(const VValueBag* inBag, const VBagKeyString& inKey, VString& outText)
{
	if (inBag && inBag->GetString(inKey.fName, outText))
		return true;
	// Runs for a null bag and for a failed read alike, so the caller's previous text does not
	// survive.
	outText = inKey.fDefault;
	return false;
}

void SetBagBoolOrRemoveDefault(const VBagKeyBool& inKey, VValueBag* ioBag, bool inValue)
{
	if (!ioBag)
		return;
	// For visible, whose default is true, writing true removes the attribute and writing false
	// stores it.
	if (inValue == inKey.fDefault)
		ioBag->RemoveAttribute(inKey.fName);
	else
		ioBag->SetBool(inKey.fName, inValue);
}

void SetBagLongOrRemoveDefault(const VBagKeyLong& inKey, VValueBag* ioBag, sLONG inValue)
{
	if (!ioBag)
		return;
	if (inValue == inKey.fDefault)
		ioBag->RemoveAttribute(inKey.fName);
	else
		ioBag->SetLong(inKey.fName, inValue);
}

void SetBagStringOrRemoveDefault(const VBagKeyString& inKey, VValueBag* ioBag, const VString& inText)
{
	if (!ioBag)
		return;
	if (inText.EqualToStringRaw(VString(inKey.fDefault)))
		ioBag->RemoveAttribute(inKey.fName);
	else
		ioBag->SetString(inKey.fName, inText);
}
