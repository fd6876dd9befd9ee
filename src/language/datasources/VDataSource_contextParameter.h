#pragma once

// Parameter N of the method running at a frame of a process's interpreter: the debugger and
// expressions evaluated in a frame read and write it. The frame is resolved at every operation
// through the context's interpreted side, among the methods on its stack (callers included);
// a compiled context, a frame that no longer runs or an N past the parameters answer -1.

#include "language/datasources/VDataSource.h"

class calcblock;

class VDataSource_contextParameter : public VDataSource {
public:
	VDataSource_contextParameter(VDBLanguageContext* inContext, calcblock* inFrame, int32_t inNumber, uint32_t inFlags)
		: VDataSource(inFlags)
		, fContext(inContext)
		, fFrame(inFrame)
		, fNumber(inNumber)
	{}
	VDataSource_contextParameter(const VDataSource_contextParameter& inModel)
		: VDataSource_contextParameter(inModel.fContext, inModel.fFrame, inModel.fNumber, inModel.GetOptionFlags())
	{}
	VDataSource_contextParameter& operator=(const VDataSource_contextParameter&) = delete;

	VDataSource* Clone() const override { return new VDataSource_contextParameter(*this); }
	// A copy of cell N, or -1.
	int32_t GetValue(LanguageValue& outCell) override;
	// Assignment into cell N, changing its kind only without the fixed-kind mark: 0, -1, -2, -3.
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode) override;
	bool CanChangeKind() override;
	VDBLanguageContext* GetLanguageContext() override { return fContext; }
	MemHandle MakeFormula() override;

	void SetFrame(calcblock* inFrame) { fFrame = inFrame; }
	void SetExecutionFrame(calcblock* inFrame) override { fFrame = inFrame; }
	// The address of cell N, null when it cannot be reached.
	LanguageValue* GetParameterCell() const;
	int32_t DeclareKind(uBYTE inKind, int16_t inLength);

protected:
	~VDataSource_contextParameter() override = default;

private:
	VDBLanguageContext* fContext;
	calcblock* fFrame;
	int32_t fNumber;
};
