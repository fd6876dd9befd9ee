#pragma once

// A data source over parameter N of the running method (the frame's parameters: a handle of
// cells, $0 first; parameter 0 is the method's result). A parameter whose second byte is set keeps its kind: values written to
// it are converted.

#include "language/datasources/VDataSource.h"

class calcblock;

class VDataSource_parameter : public VDataSource {
public:
	VDataSource_parameter(calcblock* inFrame, int32_t inNumber, uint32_t inFlags)
		: VDataSource(inFlags)
		, fFrame(inFrame)
		, fNumber(inNumber)
	{}

	// 0, or -1 when the frame has no parameter N.
	int32_t GetValue(LanguageValue& outCell) override;
	// 0, -1, -2 (the kind is fixed and the value does not convert) or -3.
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode) override;
	bool CanChangeKind() override;
	VDBLanguageContext* GetLanguageContext() override;
	VDataSource* Clone() const override { return new VDataSource_parameter(fFrame, fNumber, GetOptionFlags()); }
	// A parameter reference to N.
	MemHandle MakeFormula() override;
	// Gives the parameter a fixed kind: -5 for an array kind, -1 without the cell, else 0.
	int32_t DeclareKind(uBYTE inKind, int16_t inLength);

private:
	LanguageValue* GetCell() const;

	calcblock* fFrame;
	int32_t fNumber;
};

// Cell N of a frame's parameters, null when the frame has none or fewer.
LanguageValue* GetFrameParameterCell(calcblock* inFrame, int32_t inNumber);
// The value converted to the kind (the kind's empty value when it does not convert), then the
// fixed-kind mark set: -5 for an array kind, -1 without cell, -3 when memory runs out, else 0.
int32_t DeclareParameterCellKind(LanguageValue* ioCell, uBYTE inKind, int16_t inLength);
