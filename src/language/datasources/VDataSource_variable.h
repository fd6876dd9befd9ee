#pragma once

// A data source over a language variable, designated by scope, owner and name and looked up
// again at every operation through the language context's variable operations.

#include "language/datasources/VDataSource.h"
#include "language/objects/VariableReferenceCells.h"


class VDataSource_variable : public VDataSource {
public:
	// The variable a stored descriptor designates (its indexes as stored).
	VDataSource_variable(VDBLanguageContext* inContext, const VariableDescriptor& inDescriptor, uint32_t inFlags);
	// The variable that a reference cell designates.
	VDataSource_variable(VDBLanguageContext* inContext, const LanguageValue& inReferenceCell, uint32_t inFlags);
	// An element of an array variable when inElement is 0 or more (and a column of a
	// two-dimensional one when inColumn is); -2 designates the array's current element.
	VDataSource_variable(VDBLanguageContext* inContext, uint8_t inScope, const uBYTE* inPascalName, uint32_t inFlags, int32_t inElement = -1, int32_t inColumn = -1);

	// 0, or -1 when the variable or the context is missing; for an element -7 out of range
	// and -2 when the variable holds no array.
	int32_t GetValue(LanguageValue& outCell) override;
	// A number written to a whole variable holding an array selects its current element.
	// Writing an element of a missing variable gives -1 and creates nothing.
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode) override;
	uBYTE GetKind(int16_t* outLength) override;
	// A whole variable's cell where its context keeps it; null for an element.
	const LanguageValue* PeekValue() override;
	// The variable's change counter (every write that changes it, every notification); 0
	// without the variable or a context that counts.
	uint32_t GetStamp() override;
	// The variable's contents changed in place: its counter moves.
	void NotifyChanged() override;
	// The variable's lock bit; set or cleared with its value unchanged (the counter moves when
	// the bit changes). False, nothing stored, without the variable.
	bool GetStateFlag() override;
	void SetStateFlag(bool inOn) override;
	// A frame on the interpreted call stack of the context gives its language context, and a
	// local variable that frame's run; another frame (or null) changes nothing.
	void SetExecutionFrame(calcblock* inFrame) override;
	// An element keeps the array's kind; for a whole variable the context decides on every
	// write whether its kind is fixed.
	bool CanChangeKind() override { return fContext != nullptr && !IsElement(); }
	VDBLanguageContext* GetLanguageContext() override { return fContext; }
	// The variable's token (and the element's indexes); null for a variable of another
	// context's, which no formula names.
	MemHandle MakeFormula() override;
	// A pointer to the variable (or its element: the array's current one read now); null
	// without a name, or in current-element mode when the variable holds no array.
	VQzPointer* MakePointer() override;

	uint8_t GetScope() const { return fScope; }
	const uBYTE* GetName() const { return fName; }
	bool IsElement() const { return fElement >= 0 || fCurrentElement; }
	// The designation as stored (the current-element mode stores element index -1).
	void GetDescriptor(VariableDescriptor& outDescriptor) const;
	// The whole variable read from and written to the language context.
	int32_t ReadVariable(LanguageValue& outCell);
	int32_t WriteVariable(const LanguageValue& inCell, int32_t inMode);

private:
	// The element designated in the array: its current one, or the element index.
	int32_t ElementNumber(const LanguageValue& inArray) const;

	VDBLanguageContext* fContext;
	uint8_t fScope = 1;
	uint32_t fOwnerID = 0;
	int32_t fElement = -1;
	int32_t fColumn = -1;
	bool fCurrentElement = false;
	uBYTE fName[256] = {};
};

// A dialog's variable: a process variable of the dialog's language context, named by a
// NUL-terminated text of which 255 bytes at most are taken; writes of another kind converted.
class VDataSource_DialQz : public VDataSource_variable {
public:
	VDataSource_DialQz(VDBLanguageContext* inContext, const char* inName);
	~VDataSource_DialQz() override;
};

// The variable source command bodies build over their parameters: a variable source as it is.
class VDataSource_variable_link : public VDataSource_variable {
public:
	using VDataSource_variable::VDataSource_variable;
};

// The element number a value written to a whole array variable selects: reals (of both
// kinds) rounded to nearest with halves away from zero, the integer kinds as they are.
int32_t GetElementNumberOfValue(const LanguageValue& inValue);
