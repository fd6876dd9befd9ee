#pragma once

// The data source of one named property of the object another source holds ("expr.name").
// It keeps no value of its own: reads and writes go to the parent's current object. For a
// collection parent, "length" and "__LockerID" are computed.

#include "language/datasources/VDataSource.h"

class VDataSource_ds : public VDataSource {
public:
	// Retains the parent (never null).
	VDataSource_ds(VDataSource* inParent, const ulmo::VString& inName, uint32_t inFlags);
	VDataSource_ds(const VDataSource_ds& inSource);
	VDataSource_ds& operator=(const VDataSource_ds&) = delete;

	VDataSource* Clone() const override { return new VDataSource_ds(*this); }
	// 0, -1 for a missing property or a null object, -2 for a parent of another kind.
	int32_t GetValue(LanguageValue& outCell) override;
	// 0 (also for an undefined value, which writes nothing), the parent's error, a
	// conversion error, or -4 when the object refuses the property.
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode) override;
	uBYTE GetKind(int16_t* outLength) override;
	bool CanChangeKind() override { return true; }
	VDBLanguageContext* GetLanguageContext() override { return fParent->GetLanguageContext(); }
	VDataSource* RetainParentSource() const override;
	// The parent's formula followed by an attribute token for the name; null when memory
	// runs out or the formula passes the tokens' size limit.
	MemHandle MakeFormula() override;
	// Advances the property's stamp in the parent's object; with kNotifyContainer the parent
	// is told too.
	void NotifyChanged() override;
	// The property's stamp in the parent's object; 0 when the parent holds no object.
	uint32_t GetVariableInfo() override;
	uint32_t GetStamp() override { return GetVariableInfo(); }
	const ulmo::VString& GetPropertyName() const { return fName; }

protected:
	~VDataSource_ds() override;

private:
	VDataSource* fParent; // retained
	ulmo::VString fName;
	LanguageValue fCache; // the last pointer object a read made, owned here
};
