#pragma once

// The stored form of the catalog's property bags: the bag's own stream form.

#include "platform/base/VTypes.h"

#include <vector>

namespace ulmo {
class VValueBag;
}

// A null or empty bag is stored as no bytes.
[[nodiscard]] ulmo::VError EncodePropertyBag(const ulmo::VValueBag* inBag, std::vector<ulmo::uBYTE>& outBytes);
// A new bag, or null for no bytes or bytes that do not read back as a bag.
ulmo::VValueBag* DecodePropertyBag(const std::vector<ulmo::uBYTE>& inBytes);
// True for no bytes or bytes that read back as a bag, all of them.
bool IsStoredPropertyBag(const std::vector<ulmo::uBYTE>& inBytes);
