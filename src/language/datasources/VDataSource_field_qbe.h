#pragma once

// The query-by-example form of a field: a form entering search criteria binds its field
// objects to it. It holds the criterion typed for the field, not the field's value: a text for
// most fields, 0 false, 1 true or 2 any for a boolean field. Criteria are not copied by Clone.

#include "language/datasources/VDataSource.h"

class VDBQzTableProxy;

class VDataSource_field_qbe : public VDataSource {
public:
	// Only the low eight bits of the flags count.
	VDataSource_field_qbe(VDBQzTableProxy* inTable, int16_t inField, uint32_t inFlags);
	VDataSource_field_qbe(const VDataSource_field_qbe& inModel);
	VDataSource_field_qbe& operator=(const VDataSource_field_qbe&) = delete;

	VDataSource* Clone() const override { return new VDataSource_field_qbe(*this); }
	// Kind 9 holding the boolean criterion, or kind 33 with the criterion text.
	int32_t GetValue(LanguageValue& outCell) override;
	// Boolean field: a number or boolean (-2 otherwise); other fields: a text (-2 otherwise).
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode) override;
	// -2 for a boolean field.
	int32_t SetString(const ulmo::VString& inText) override;
	uBYTE GetKind(int16_t* outLength) override;
	uint32_t GetStamp() override { return 0; }

	// The field's raw type.
	uBYTE GetFieldType() const;
	int16_t GetFieldNumber() const { return fField; }

protected:
	~VDataSource_field_qbe() override = default;

private:
	bool IsBooleanField() const;

	VDBQzTableProxy* fTable;
	int16_t fField;
	ulmo::VString fCriterion;
	int32_t fBooleanCriterion = 2;
};
