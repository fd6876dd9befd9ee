#pragma once

// A data source over parameter N of the running method (the frame's parameters: a handle of
// cells, $0 first; parameter 0 is the method's result). A parameter whose second byte is set keeps its kind: values written to
// it are converted.

#include "forms/datasources/VDataSource.h"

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

private:
	LanguageValue* GetCell() const;

	calcblock* fFrame;
	int32_t fNumber;
};
