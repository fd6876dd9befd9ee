#pragma once

// Operands built from short descriptions, a root in Mac or Unicode mode, and the outcome
// of one operation as a line of text ("long 3", "bool 1", "error 15") for tables of cases.

#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/interpreter/Operators.h"
#include "values/LanguageValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// A root of its own mode and precision, with contexts that hold no variables.
class OperatorTestRoot : public VDBLanguageRoot {
public:
	explicit OperatorTestRoot(bool inUnicodeMode)
		: VDBLanguageRoot(nullptr, nullptr, inUnicodeMode)
	{}
	void SetRealComparisonPrecision(double inPrecision) override { fPrecision = inPrecision; }
	double GetRealComparisonPrecision() const override { return fPrecision; }
	VDBLanguageContext* NewContext(VDBBaseContext*, VDBLanguageContext*) override { return nullptr; }

protected:
	~OperatorTestRoot() override = default;

private:
	double fPrecision = 1e-6;
};

// Owns a root and one context of it.
class OperatorTestProcess {
public:
	explicit OperatorTestProcess(bool inUnicodeMode);
	~OperatorTestProcess();
	OperatorTestProcess(const OperatorTestProcess&) = delete;
	OperatorTestProcess& operator=(const OperatorTestProcess&) = delete;

	VDBLanguageContext* Context() const { return fContext; }
	VDBLanguageRoot* Root() const { return fRoot; }

private:
	VDBLanguageRoot* fRoot;
	VDBLanguageContext* fContext;
};

// Makes an operand in an undefined (owning nothing) cell.
using Operand = std::function<void(LanguageValue&)>;

Operand RealNumber(double inValue);
Operand Long(int32_t inValue);
Operand Int64(int64_t inValue);
Operand Time(int32_t inSeconds);
Operand Date(int16_t inDay, int16_t inMonth, int16_t inYear);
Operand Bool(bool inValue);
Operand Empty();
Operand Null();
Operand Fixed(const std::string& inBytes); // kind 24, Mac bytes
Operand MacHandle(const std::string& inBytes); // kind 2, Mac bytes
Operand Unicode(const char* inUTF8); // kind 33
Operand Blob(const std::string& inBytes);
Operand Object(bool inPresent); // kind 38, a stand-in object or none
Operand Collection(bool inPresent);
Operand PointerTo(const char* inVariable); // kind 40; null for no name
Operand Picture(const std::string& inBytes); // no bytes: an empty picture
Operand NoPicture(); // kind 10 without a picture

// "long 3", "real 3.5" (shortest exact form), "bool 1", "date 29/2/2024", "time 5",
// "int64 9", "text2 abc" (Mac bytes), "text24 abc", "text33 abc" (UTF-8), "empty", "null",
// "picture" forms in the picture tests; "error N" when an error number came back.
std::string DescribeOperand(const LanguageValue& inCell);

// Applies the operator to fresh operands and describes the outcome; an error must leave the
// result undefined.
std::string Apply(const Operand& inLeft, uBYTE inOperator, const Operand& inRight, VDBLanguageContext* inContext, bool inUnaryMinus = false);

// Owns a result cell.
struct ResultCell {
	ResultCell() { fCell.fKind = lkUndefined; }
	~ResultCell() { ClearLanguageValue(fCell); }
	ResultCell(const ResultCell&) = delete;
	ResultCell& operator=(const ResultCell&) = delete;
	LanguageValue fCell;
};

// One row of a table: left, operator, right, expected outcome.
struct OperatorCase {
	Operand fLeft;
	uBYTE fOperator;
	Operand fRight;
	std::string fExpected;
	const char* fNote;
};

void ExpectCases(const std::vector<OperatorCase>& inCases, VDBLanguageContext* inContext);
