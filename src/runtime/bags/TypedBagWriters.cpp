#include "runtime/bags/TypedBagWriters.h"

using namespace ulmo;

namespace {

void SetOrRemove(const BagAttributeKey& inKey, VValueBag* ioBag, bool inIsDefault, const VValueSingle& inValue)
{
	if (!ioBag)
		return;
	if (inIsDefault)
		ioBag->RemoveAttribute(inKey.GetName());
	else
		ioBag->SetAttribute(inKey.GetName(), inValue);
}

} // namespace

void SetBagShortAsLong(const BagAttributeKey& inKey, VValueBag* ioBag, sWORD inValue)
{
	SetOrRemove(inKey, ioBag, false, VLong(inValue));
}

void SetBagLongAlways(const BagAttributeKey& inKey, VValueBag* ioBag, sLONG inValue)
{
	SetOrRemove(inKey, ioBag, false, VLong(inValue));
}

void SetBagValue(const BagAttributeKey& inKey, VValueBag* ioBag, const VValueSingle& inValue)
{
	SetOrRemove(inKey, ioBag, false, inValue);
}

void SetBagByteUnlessDefault(const BagAttributeKey& inKey, VValueBag* ioBag, sBYTE inValue)
{
	SetOrRemove(inKey, ioBag, inValue == sBYTE(inKey.GetDefaultLong()), VByte(inValue));
}

void SetBagByteAsLongUnlessDefault(const BagAttributeKey& inKey, VValueBag* ioBag, uBYTE inValue)
{
	SetOrRemove(inKey, ioBag, inValue == uBYTE(inKey.GetDefaultLong()), VLong(sLONG(inValue)));
}

void SetBagShortUnlessDefault(const BagAttributeKey& inKey, VValueBag* ioBag, sWORD inValue)
{
	SetOrRemove(inKey, ioBag, inValue == sWORD(inKey.GetDefaultLong()), VLong(sLONG(inValue)));
}

void SetBagLongUnlessDefault(const BagAttributeKey& inKey, VValueBag* ioBag, sLONG inValue)
{
	SetOrRemove(inKey, ioBag, inValue == inKey.GetDefaultLong(), VLong(inValue));
}

void SetBagStringUnlessDefault(const BagAttributeKey& inKey, VValueBag* ioBag, const VString& inValue)
{
	SetOrRemove(inKey, ioBag, inValue == inKey.GetDefaultString(), inValue);
}
