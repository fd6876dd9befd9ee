/*
 * Builds operand cells, applies one operator to them and turns the outcome into text, so that
 * whole tables of cases can be compared as strings. An operand is a closure that fills a cell when
 * it is called, which lets one description serve many cells, each with its own data. Apply runs
 * two such closures, passes the cells to ApplyOperator and returns either the error number or what
 * DescribeOperand makes of the result. ExpectCases does this row by row, and the ResultCell
 * objects inside Apply clear the cells afterwards.
 */
#include "OperatorsFixture.h"

#include "values/VQzPointer.h"
#include "values/LanguageConversions.h"
#include "platform/paint/VPicture.h"
#include "runtime/text/MacText.h"
#include "support/StackLanguageDoubles.h"

#include <charconv>
#include <cstring>

namespace {

// Has a reference count and nothing else, which is enough where only the presence of an object or
// collection matters.
class StandInObject : public ulmo::IRefCountable {};

std::string MacBytesOf(const LanguageValue& inCell)
{
	// Fixed text is stored as a length byte followed by the characters, so "abc" is 3, a, b, c.
	// The bytes are returned as they are, without conversion to UTF-8.
	if (inCell.fKind == lkFixedPascalText) {
		const uBYTE* pascal = CellBytes(inCell) + kFixedTextOffset;
		return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
	}
	// A null handle stands for empty text, which is how MacHandle builds it.
	MemHandle h = GetCellHandle(inCell, kTextHandleOffset);
	return h ? std::string(*h, size_t(GetMemHandleSize(h))) : std::string();
}

std::string ShortestReal(double inValue)
{
	// Without a precision, to_chars writes the shortest digits that read back as the same double:
	// 29.0 gives "29" and 0.1 gives "0.1". Comparing the text is therefore an exact comparison of
	// the value.
	char buffer[64];
	auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), inValue);
	return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

} // namespace

OperatorTestProcess::OperatorTestProcess(bool inUnicodeMode)
	: fRoot(new OperatorTestRoot(inUnicodeMode))
	, fContext(new qztest::StackOnlyLanguage(fRoot))
{
}

OperatorTestProcess::~OperatorTestProcess()
{
	// The context was built on the root, so it is released first.
	fContext->Release();
	fRoot->Release();
}

Operand RealNumber(double inValue)
{
	// The value is captured by copy, here and in the other operands, because the closure is called
	// after this function has returned.
	return [=](LanguageValue& c) { c.fKind = lkReal; CellSet<double>(&c, kValueOffset, inValue); };
}

Operand Long(int32_t inValue)
{
	return [=](LanguageValue& c) { c.fKind = lkLongInteger; CellSet<int32_t>(&c, kValueOffset, inValue); };
}

Operand Int64(int64_t inValue)
{
	return [=](LanguageValue& c) { c.fKind = lkInt64; CellSet<int64_t>(&c, kValueOffset, inValue); };
}

Operand Time(int32_t inSeconds)
{
	return [=](LanguageValue& c) { c.fKind = lkTime; CellSet<int32_t>(&c, kValueOffset, inSeconds); };
}

Operand Date(int16_t inDay, int16_t inMonth, int16_t inYear)
{
	// The three parts are stored unchecked, which allows the empty date 0/0/0 to be written as an
	// operand.
	return [=](LanguageValue& c) {
		c.fKind = lkDate;
		CellSet<int16_t>(&c, kDateDayOffset, inDay);
		CellSet<int16_t>(&c, kDateMonthOffset, inMonth);
		CellSet<int16_t>(&c, kDateYearOffset, inYear);
	};
}

Operand Bool(bool inValue)
{
	return [=](LanguageValue& c) { c.fKind = lkBoolean; c.fPayload[0] = inValue ? 1 : 0; };
}

Operand Empty()
{
	return [](LanguageValue& c) { c.fKind = lkUndefined; };
}

Operand Null()
{
	return [](LanguageValue& c) { c.fKind = lkNull; };
}

Operand Fixed(const std::string& inBytes)
{
	return [=](LanguageValue& c) {
		InitLanguageValue(lkFixedPascalText, 255, c);
		// The 256 bytes are one length byte and up to 255 characters, matching the 255 given to
		// InitLanguageValue.
		CopyBytesToPascal(inBytes.data(), int32_t(inBytes.size()), CellBytes(c) + kFixedTextOffset, 256, false);
	};
}

Operand MacHandle(const std::string& inBytes)
{
	return [=](LanguageValue& c) {
		InitLanguageValue(lkTextHandle, 0, c);
		// Empty text keeps a null handle and allocates nothing, unlike Blob, which makes a handle
		// of size zero.
		MemHandle h = nullptr;
		if (!inBytes.empty()) {
			h = NewMemHandle(int32_t(inBytes.size()));
			std::memcpy(*h, inBytes.data(), inBytes.size());
		}
		SetTextHandlePayload(h, CellBytes(c) + kTextLengthOffset);
	};
}

Operand Unicode(const char* inUTF8)
{
	std::string text(inUTF8);
	return [=](LanguageValue& c) { SetLanguageValueFromString(ulmo::VString(text.c_str()), c); };
}

Operand Blob(const std::string& inBytes)
{
	return [=](LanguageValue& c) {
		InitLanguageValue(lkBlob, 0, c);
		MemHandle h = NewMemHandle(int32_t(inBytes.size()));
		if (!inBytes.empty())
			std::memcpy(*h, inBytes.data(), inBytes.size());
		SetCellHandle(c, kBlobHandleOffset, h);
		CellSet<int32_t>(&c, kBlobSizeOffset, int32_t(inBytes.size()));
	};
}

Operand Object(bool inPresent)
{
	return [=](LanguageValue& c) {
		c.fKind = lkObject;
		// The object is created when the closure runs, so two cells filled from the same operand
		// hold different objects.
		SetCellReference(c, inPresent ? new StandInObject : nullptr);
	};
}

Operand Collection(bool inPresent)
{
	return [=](LanguageValue& c) {
		c.fKind = lkCollection;
		SetCellReference(c, inPresent ? new StandInObject : nullptr);
	};
}

Operand PointerTo(const char* inVariable)
{
	// The name is copied, so the closure does not depend on the caller's pointer; a null name ends
	// as a null reference in the cell.
	std::string name = inVariable ? inVariable : "";
	return [=](LanguageValue& c) {
		c.fKind = lkPointer;
		SetCellReference(c, name.empty() ? nullptr : VQzPointer::MakeVariable(1, ulmo::VString(name.c_str())));
	};
}

Operand Picture(const std::string& inBytes)
{
	return [=](LanguageValue& c) {
		auto* picture = new ulmo::VPicture;
		picture->EncapsulateBlob(inBytes.data(), inBytes.size());
		c.fKind = lkPicture;
		SetCellPointer(c, picture);
	};
}

Operand NoPicture()
{
	return [](LanguageValue& c) { InitLanguageValue(lkPicture, 0, c); };
}

std::string DescribeOperand(const LanguageValue& inCell)
{
	// The kind is part of the text, so a right value of the wrong kind still fails: "real 29" is
	// not "long 29". Kinds without a form of their own, such as BLOBs and objects, come out as
	// their number.
	switch (inCell.fKind) {
		case lkReal: return "real " + ShortestReal(CellGet<double>(&inCell, kValueOffset));
		case lkLongInteger: return "long " + std::to_string(CellGet<int32_t>(&inCell, kValueOffset));
		case lkInt64: return "int64 " + std::to_string(CellGet<int64_t>(&inCell, kValueOffset));
		case lkTime: return "time " + std::to_string(CellGet<int32_t>(&inCell, kValueOffset));
		case lkBoolean: return std::string("bool ") + (inCell.fPayload[0] ? "1" : "0");
		case lkDate:
			return "date " + std::to_string(CellGet<int16_t>(&inCell, kDateDayOffset)) + "/" + std::to_string(CellGet<int16_t>(&inCell, kDateMonthOffset)) + "/"
				+ std::to_string(CellGet<int16_t>(&inCell, kDateYearOffset));
		case lkUndefined: return "empty";
		case lkNull: return "null";
		case lkTextHandle: return "text2 " + MacBytesOf(inCell);
		case lkFixedPascalText: return "text24 " + MacBytesOf(inCell);
		case lkUnicodeText: {
			ulmo::VString text;
			LanguageValueToString(inCell, text);
			return "text33 " + text.ToUTF8();
		}
		case lkPicture: return GetCellPointer(inCell) ? "picture" : "no picture";
		default: return "kind " + std::to_string(inCell.fKind);
	}
}

std::string Apply(const Operand& inLeft, uBYTE inOperator, const Operand& inRight, VDBLanguageContext* inContext, bool inUnaryMinus)
{
	ResultCell left, right, result;
	inLeft(left.fCell);
	inRight(right.fCell);
	int16_t error = ApplyOperator(left.fCell, right.fCell, inOperator, result.fCell, inUnaryMinus, inContext);
	if (error != 0) {
		// A non-fatal check, since ASSERT macros cannot be used in a function that returns a
		// value.
		EXPECT_EQ(result.fCell.fKind, lkUndefined) << "an error leaves the result undefined";
		return "error " + std::to_string(error);
	}
	return DescribeOperand(result.fCell);
}

void ExpectCases(const std::vector<OperatorCase>& inCases, VDBLanguageContext* inContext)
{
	for (size_t i = 0; i < inCases.size(); ++i) {
		const OperatorCase& c = inCases[i];
		// A failed row does not stop the table; its index, operator and note tell which one it
		// was.
		EXPECT_EQ(Apply(c.fLeft, c.fOperator, c.fRight, inContext), c.fExpected) << "case " << i << " (operator " << int(c.fOperator) << ") " << c.fNote;
	}
}
