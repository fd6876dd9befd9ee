#pragma once

// The source of an object held in memory (kind 38): reads give the object, a write of an
// object replaces it.

#include "language/datasources/VDataSource.h"

namespace ulmo {
class VJSONObject;
}

class VDataSource_object : public VDataSource {
public:
	// Retains the object (may be null).
	VDataSource_object(ulmo::VJSONObject* inObject, uint32_t inFlags);
	VDataSource_object(const VDataSource_object& inModel);
	VDataSource_object& operator=(const VDataSource_object&) = delete;

	VDataSource* Clone() const override { return new VDataSource_object(*this); }
	// Kind 38 with a reference to the object for the caller.
	int32_t GetValue(LanguageValue& outCell) override;
	// Kind 38 only (-2); the held object is replaced by the written one.
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode) override;
	uBYTE GetKind(int16_t* outLength) override;

	ulmo::VJSONObject* GetObject() const { return fObject; }

protected:
	~VDataSource_object() override;

private:
	ulmo::VJSONObject* fObject; // retained
};
