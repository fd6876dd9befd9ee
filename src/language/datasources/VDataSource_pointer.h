#pragma once

// The data source of what another source's pointer designates ("expr->"): the target is
// made from the pointer on first use; a pointer that designates nothing reads -1 and
// refuses writes (-6).

#include "language/datasources/VDataSource.h"

class calcblock;

class VDataSource_pointer : public VDataSource {
public:
	// Retains the holder. The frame resolves field pointers (records of its database context).
	VDataSource_pointer(VDataSource* inHolder, calcblock* inFrame, uint32_t inFlags);
	VDataSource_pointer(const VDataSource_pointer& inSource);
	VDataSource_pointer& operator=(const VDataSource_pointer&) = delete;

	VDataSource* Clone() const override { return new VDataSource_pointer(*this); }
	int32_t GetValue(LanguageValue& outCell) override;
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode) override;
	uBYTE GetKind(int16_t* outLength) override;
	bool CanChangeKind() override;
	VDBLanguageContext* GetLanguageContext() override { return fHolder->GetLanguageContext(); }
	VDataSource* RetainParentSource() const override;
	// The holder's formula followed by the dereference token.
	MemHandle MakeFormula() override;
	// The holder's pointer itself (a new reference).
	VQzPointer* MakePointer() override;
	void NotifyChanged() override;
	uint32_t GetStamp() override;
	// Passed to the holder; the target is resolved again at the next access.
	void SetExecutionFrame(calcblock* inFrame) override;

protected:
	~VDataSource_pointer() override;

private:
	VDataSource* Target();

	VDataSource* fHolder; // retained
	calcblock* fFrame;
	VDataSource* fTarget = nullptr; // retained, made on first use
	bool fResolved = false;
};
