#pragma once

// Writers of typed bag attributes: the "UnlessDefault" ones remove the attribute when the
// value equals the key's default and set it otherwise, so that a saved bag holds only what
// differs from the defaults. Every writer does nothing for a null bag.

#include "runtime/bags/BagAttributeKey.h"

// Always set, as a VLong.
void SetBagShortAsLong(const BagAttributeKey& inKey, ulmo::VValueBag* ioBag, ulmo::sWORD inValue);
void SetBagLongAlways(const BagAttributeKey& inKey, ulmo::VValueBag* ioBag, ulmo::sLONG inValue);
// Always set, a copy of the value.
void SetBagValue(const BagAttributeKey& inKey, ulmo::VValueBag* ioBag, const ulmo::VValueSingle& inValue);
// Set as a VByte.
void SetBagByteUnlessDefault(const BagAttributeKey& inKey, ulmo::VValueBag* ioBag, ulmo::sBYTE inValue);
// Set as a VLong, the byte zero-extended.
void SetBagByteAsLongUnlessDefault(const BagAttributeKey& inKey, ulmo::VValueBag* ioBag, ulmo::uBYTE inValue);
// Set as a VLong, sign-extended.
void SetBagShortUnlessDefault(const BagAttributeKey& inKey, ulmo::VValueBag* ioBag, ulmo::sWORD inValue);
void SetBagLongUnlessDefault(const BagAttributeKey& inKey, ulmo::VValueBag* ioBag, ulmo::sLONG inValue);
void SetBagStringUnlessDefault(const BagAttributeKey& inKey, ulmo::VValueBag* ioBag, const ulmo::VString& inValue);
