/*
 * Builds sample cells for the value kinds and compares cells by content. MakeSampleValue fills a
 * cell by kind and, for arrays, calls MakeSampleElement for each element, which leads back to
 * MakeSampleValue for the element's own kind. The variant runs through this recursion, so two
 * variants usually give different values while the same variant gives equal ones. SameContent
 * walks arrays in the same recursive way. A filled cell owns its handles and references, and
 * whoever receives it must clear it or pass it on.
 */
#include "ValueFixtures.h"

#include <sstream>

using namespace ulmo;

namespace {

// The returned reference belongs to the caller, who hands it to a cell. With a list given, the
// list holds a second reference, so the object survives the cell and its count can still be read.
TestObject* NewObject(int inId, std::vector<VRefPtr<TestObject>>* ioObjects)
{
	auto* object = new TestObject(inId);
	if (ioObjects)
		ioObjects->push_back(VRefPtr<TestObject>(object)); // keeps it alive to watch its count
	return object;
}

} // namespace

void MakeSampleElement(uBYTE inArrayKind, int inVariant, LanguageValue& outCell, std::vector<VRefPtr<TestObject>>* ioObjects)
{
	uBYTE elementKind = GetElementKindForArrayKind(inArrayKind);
	if (inArrayKind == lkFixedTextArray) {
		// Fixed text needs its own branch: the width of 9 matches the width MakeSampleValue gives
		// such an array, whereas its plain fixed text sample is 20 wide. The text is stored with a
		// length byte in front, so "fix12" is a 5 followed by five characters.
		outCell.fKind = lkFixedPascalText;
		CellSet<int16_t>(&outCell, kFixedWidthOffset, 9);
		std::string text = "fix" + std::to_string(inVariant);
		CellBytes(outCell)[kFixedTextOffset] = uBYTE(text.size());
		std::memcpy(CellBytes(outCell) + kFixedTextOffset + 1, text.data(), text.size());
		return;
	}
	MakeSampleValue(elementKind, inVariant, outCell, ioObjects);
}

void MakeSampleValue(uBYTE inKind, int inVariant, LanguageValue& outCell, std::vector<VRefPtr<TestObject>>* ioObjects)
{
	// The cell is wiped without releasing anything, so it must not own a value on entry.
	std::memset(&outCell, 0, sizeof(outCell));
	const std::string text = "text " + std::to_string(inVariant) + " \xC3\xA9t\xC3\xA9"; // UTF-8 "été"
	switch (inKind) {
		case lkPascalText: {
			VString s(text.c_str());
			outCell.fKind = lkPascalText;
			CopyStringToPascal(s, outCell.fPayload, 256);
			break;
		}
		case lkReal: MakeRealCell(outCell, 1.5 + inVariant); break;
		case lkTextHandle: {
			outCell.fKind = lkTextHandle;
			MemHandle h = nullptr;
			NewMacTextHandleFromString(VString(text.c_str()), &h);
			SetTextHandlePayload(h, CellBytes(outCell) + kTextLengthOffset);
			break;
		}
		case lkDate:
			outCell.fKind = lkDate;
			// Days stay between 1 and 28: variant 30 gives 1 + 30 % 28 = 3. Variants 28 apart
			// therefore give the same date.
			CellSet<int16_t>(&outCell, kDateDayOffset, int16_t(1 + inVariant % 28));
			CellSet<int16_t>(&outCell, kDateMonthOffset, 7);
			CellSet<int16_t>(&outCell, kDateYearOffset, 2001);
			break;
		case lkUndefined:
		case lkNull: outCell.fKind = inKind; break;
		case lkBoolean:
			outCell.fKind = lkBoolean;
			// Only the parity of the variant counts, so variants 1 and 3 give equal booleans.
			outCell.fPayload[0] = uBYTE(inVariant % 2);
			break;
		case lkInteger:
			outCell.fKind = lkInteger;
			CellSet<int16_t>(&outCell, kValueOffset, int16_t(-7 + inVariant));
			break;
		case lkLongInteger: MakeLongCell(outCell, 100000 + inVariant); break;
		case lkTime:
			outCell.fKind = lkTime;
			CellSet<int32_t>(&outCell, kValueOffset, 3600 + inVariant);
			break;
		case lkInt64:
			outCell.fKind = lkInt64;
			// The value lies above the 32-bit range, so code that cuts it to a long would change
			// it.
			CellSet<int64_t>(&outCell, kValueOffset, (int64_t(1) << 40) + inVariant);
			break;
		case lkPicture: {
			outCell.fKind = lkPicture;
			auto* picture = new VPicture;
			std::string bytes = "PICT" + std::to_string(inVariant);
			picture->EncapsulateBlob(bytes.data(), bytes.size());
			SetCellPointer(outCell, picture);
			break;
		}
		case lkPointerRecord: {
			outCell.fKind = lkPointerRecord;
			MemHandle record = NewMemHandleFilled(kPointerRecordSize, 0);
			VQzPointer* pointer = VQzPointer::MakeVariable(1, VString(("var" + std::to_string(inVariant)).c_str()));
			MakePointerRecord(pointer, *record);
			// The pointer object serves to fill the record and is released here; the cell owns the
			// record's handle.
			pointer->Release();
			SetCellHandle(outCell, kReferenceOffset, record);
			break;
		}
		case lkFixedPascalText: {
			outCell.fKind = lkFixedPascalText;
			CellSet<int16_t>(&outCell, kFixedWidthOffset, 20);
			std::string s = "fixed" + std::to_string(inVariant);
			CellBytes(outCell)[kFixedTextOffset] = uBYTE(s.size());
			std::memcpy(CellBytes(outCell) + kFixedTextOffset + 1, s.data(), s.size());
			break;
		}
		case lkBlob: {
			outCell.fKind = lkBlob;
			// The length is passed explicitly because the first byte is zero and would otherwise
			// end the string at once.
			std::string bytes = std::string("\x00\x01\xFF", 3) + std::to_string(inVariant);
			MemHandle h = HandleWithBytes(bytes);
			CellSet<int32_t>(&outCell, kBlobSizeOffset, int32_t(bytes.size()));
			SetCellHandle(outCell, kBlobHandleOffset, h);
			break;
		}
		case lkUnicodeText: MakeUnicodeCell(outCell, text.c_str()); break;
		case lkObject:
		case lkCollection:
			outCell.fKind = inKind;
			SetCellReference(outCell, NewObject(inVariant, ioObjects));
			break;
		case lkPointer:
			outCell.fKind = lkPointer;
			SetCellReference(outCell, VQzPointer::MakeVariable(1, VString(("var" + std::to_string(inVariant)).c_str())));
			break;
		case lkTwoDimArray: {
			NewTwoDimArrayValue(outCell, lkTextArray, 0);
			InsertLanguageArrayElements(outCell, 1, 2);
			// Each row is fetched into a cell of its own, sized to two texts, filled and handed
			// back with kSetElementMove, so rowCell is not cleared afterwards. The variant shows
			// in the first text of a row: variant 1 gives r1a1, r1b and r2a1, r2b.
			for (int32_t row = 1; row <= 2; ++row) {
				LanguageValue rowCell;
				GetLanguageArrayElement(outCell, row, -1, rowCell, nullptr, true);
				ResizeLanguageArrayValue(rowCell, lkTextHandle, 0, 2, false);
				SetTextArrayElement(rowCell, 1, VString(("r" + std::to_string(row) + "a" + std::to_string(inVariant)).c_str()));
				SetTextArrayElement(rowCell, 2, VString(("r" + std::to_string(row) + "b").c_str()));
				SetLanguageArrayElement(outCell, row, -1, rowCell, kSetElementMove);
			}
			break;
		}
		default: {
			// A kind that has no case above and is not an array gets its kind and an otherwise
			// zeroed cell.
			if (!IsArrayKind(inKind)) {
				outCell.fKind = inKind;
				break;
			}
			MakeLanguageArrayValue(outCell, inKind, 9, 0);
			for (int i = 0; i < 3; ++i) {
				LanguageValue element;
				// Elements are numbered from ten times the variant, so variant 2 uses 20, 21 and
				// 22 and shares none with variant 1.
				MakeSampleElement(inKind, inVariant * 10 + i, element, ioObjects);
				// Ten times the variant is even, so without this step boolean arrays would be the
				// same for each variant. Now even variants give 0, 1, 0 and odd ones 1, 0, 1.
				if (inKind == lkBooleanArray)
					element.fPayload[0] = uBYTE((i + inVariant) % 2);
				EXPECT_EQ(AppendLanguageValueToArray(outCell, element), kLvOK) << "kind " << int(inKind);
				// Appending leaves the element's own storage with this loop, which has to release
				// it on each pass.
				ClearLanguageValue(element);
			}
			break;
		}
	}
}

// Kinds must match first: a Pascal text and a text handle with the same characters count as
// different. Handles are compared by their bytes, so separate copies are equal.
bool SameContent(const LanguageValue& inA, const LanguageValue& inB)
{
	if (inA.fKind != inB.fKind)
		return false;
	uBYTE kind = inA.fKind;
	switch (kind) {
		case lkPascalText:
		case lkTextHandle:
		case lkUnicodeText:
			return SampleCellText(inA) == SampleCellText(inB);
		case lkFixedPascalText:
			return CellGet<int16_t>(&inA, kFixedWidthOffset) == CellGet<int16_t>(&inB, kFixedWidthOffset) && SampleCellText(inA) == SampleCellText(inB);
		case lkReal:
		case lkInt64:
			// Reals are compared bit by bit, so 0.0 and -0.0 differ and there is no tolerance for
			// rounding.
			return std::memcmp(inA.fPayload, inB.fPayload, 8) == 0;
		case lkDate:
			return std::memcmp(inA.fPayload, inB.fPayload, 6) == 0;
		// A nonzero byte counts as true whatever its value, so 1 and 255 are equal here.
		case lkBoolean: return (inA.fPayload[0] != 0) == (inB.fPayload[0] != 0);
		case lkInteger: return CellGet<int16_t>(&inA, kValueOffset) == CellGet<int16_t>(&inB, kValueOffset);
		case lkLongInteger:
		case lkTime: return CellGet<int32_t>(&inA, kValueOffset) == CellGet<int32_t>(&inB, kValueOffset);
		case lkPicture: {
			auto* a = static_cast<VPicture*>(GetCellPointer(inA));
			auto* b = static_cast<VPicture*>(GetCellPointer(inB));
			return (!a && !b) || (a && b && a->HasSameData(*b));
		}
		case lkPointerRecord:
			return HandleByteString(GetCellHandle(inA, kReferenceOffset)) == HandleByteString(GetCellHandle(inB, kReferenceOffset));
		case lkBlob:
			return HandleByteString(GetCellHandle(inA, kBlobHandleOffset)) == HandleByteString(GetCellHandle(inB, kBlobHandleOffset));
		case lkObject:
		case lkCollection:
			// Objects and collections are equal only if both cells refer to the same instance;
			// SameValue compares their JSON text instead.
			return GetCellReference(inA) == GetCellReference(inB);
		case lkPointer:
			return ArePointersEqual(nullptr, static_cast<VQzPointer*>(GetCellReference(inA)), static_cast<VQzPointer*>(GetCellReference(inB)));
		default:
			break;
	}
	if (!IsArrayKind(kind))
		return true;
	if (GetArrayCount(inA) != GetArrayCount(inB))
		return false;
	// Element 0 exists beside the counted ones and is compared too, so an array of 3 needs 4
	// comparisons. Rows of a two-dimensional array are arrays themselves and go through the same
	// loop again.
	for (int32_t i = 0; i <= GetArrayCount(inA); ++i) {
		LanguageValue a, b;
		GetLanguageArrayElement(inA, i, -1, a, nullptr, true);
		GetLanguageArrayElement(inB, i, -1, b, nullptr, true);
		bool same = SameContent(a, b);
		// Both elements are released before the result is looked at, because the loop may return
		// right after.
		ClearLanguageValue(a);
		ClearLanguageValue(b);
		if (!same)
			return false;
	}
	return true;
}

std::string DescribeCell(const LanguageValue& inCell)
{
	std::ostringstream out;
	out << "kind " << int(inCell.fKind);
	if (IsTextKind(inCell.fKind))
		out << " \"" << SampleCellText(inCell) << "\"";
	else if (IsArrayKind(inCell.fKind))
		out << " N=" << GetArrayCount(inCell);
	return out.str();
}
