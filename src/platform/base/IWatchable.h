#pragma once

// What a debugger's explorer reads of a watched object: a few properties by index, each a name
// and a value written into the explorer's sink, and the object's watch kind. An object that
// overrides nothing shows no property and the default kind.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

namespace ulmo {

// Receives the value of one watched property.
class IWatchValueSink {
public:
	virtual ~IWatchValueSink() = default;
	virtual void PutNumber(Real inValue) = 0;
	virtual void PutBoolean(bool inValue) = 0;
};

class IWatchable_Base {
public:
	static constexpr sLONG kDefaultWatchKind = 925;

	virtual ~IWatchable_Base() = default;
	virtual sLONG GetWatchablePropertyCount() const { return 0; }
	virtual void GetWatchablePropertyName(sLONG /*inIndex*/, VString& outName) const { outName.Clear(); }
	// Writes nothing for an index that has no value.
	virtual void GetWatchablePropertyValue(sLONG /*inIndex*/, IWatchValueSink& /*ioSink*/) const {}
	virtual sLONG GetWatchKind() const { return kDefaultWatchKind; }
};

} // namespace ulmo
