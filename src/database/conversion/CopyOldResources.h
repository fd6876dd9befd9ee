#pragma once

// The resources of an old structure carried into the new one: each through the conversion's
// filter, then what the filter collected on the way, and finally into the new structure's
// store in the processor's byte order.

#include "database/conversion/VConversionResourceFilter.h"

#include "platform/base/VString.h"

class CPseudoResContainer;

// The old container's resources as the new structure holds them (big-endian, as the filter
// gives them): those the filter keeps, converted, then the list of forms of the old layout
// and an empty 'LiHe' 0 when there is none. False, with why, when the filter stops the copy.
bool FilterOldResources(const VOldResourceContainer& inOld, VConversionResourceFilter& ioFilter, MacResourceFork& outNew, ulmo::VString& outMessage);

// Every resource of the fork added to the store (names kept), in the processor's order where
// its layout is known, as one group of changes. False, with why, when one is refused.
bool StoreConvertedResources(const MacResourceFork& inNew, const VConversionResourceFilter& inFilter, CPseudoResContainer& ioStore, ulmo::VString& outMessage);
