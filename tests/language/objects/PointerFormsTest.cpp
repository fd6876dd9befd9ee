// Pointers on their own: texts, element pointers, and the cells and descriptors they are
// converted to and from.

#include "PointerFixtures.h"

#include "values/LanguageValue.h"

#include <array>
#include <cstring>

using namespace ulmo;

namespace {

// The indexes come before the owner here, unlike in the helper of the same name in
// PointerFallbackTest.cpp, so calls can't be moved between the two files as they stand.
PointerRef Variable(uint8_t inKind, const std::string& inName, int32_t inIndex1 = -1, int32_t inIndex2 = -1, uint32_t inOwner = 0)
{
	std::string name = Pascal(inName);
	return Adopt(MakeBoundVariablePointer(inKind, Bytes(name), inIndex1, inIndex2, inOwner));
}

PointerRef Field(int16_t inTable, int16_t inField, std::initializer_list<int16_t> inPath = {})
{
	std::vector<int16_t> path(inPath);
	return Adopt(MakeFieldPointerWithPath(inTable, inField, int16_t(path.size()), path.data()));
}

std::string Text(const VQzPointer* inPointer)
{
	VString text;
	GetPointerText(inPointer, nullptr, text);
	return text.ToUTF8();
}

// Every field of two pointers, owner and path included.
void ExpectSameDesignation(const VQzPointer* inA, const VQzPointer* inB)
{
	ASSERT_NE(inA, nullptr);
	ASSERT_NE(inB, nullptr);
	EXPECT_EQ(inA->IsVariable(), inB->IsVariable());
	EXPECT_EQ(inA->GetKind(), inB->GetKind());
	EXPECT_EQ(inA->GetIndex1(), inB->GetIndex1());
	EXPECT_EQ(inA->GetIndex2(), inB->GetIndex2());
	EXPECT_EQ(inA->GetOwnerID(), inB->GetOwnerID());
	// Compares the length byte and the bytes it counts. Building the strings with a length keeps
	// coded names whole even if they contain a zero byte.
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(inA->GetPascalName()), inA->GetPascalName()[0] + 1u),
		std::string(reinterpret_cast<const char*>(inB->GetPascalName()), inB->GetPascalName()[0] + 1u));
	EXPECT_EQ(inA->GetTable(), inB->GetTable());
	EXPECT_EQ(inA->GetField(), inB->GetField());
	// Has to end the comparison on a mismatch, because the loop reads steps of both pointers up to
	// the count of the first.
	ASSERT_EQ(inA->GetPathCount(), inB->GetPathCount());
	for (int16_t i = 0; i < inA->GetPathCount(); ++i)
		EXPECT_EQ(inA->GetPathStep(i), inB->GetPathStep(i));
}

TEST(PointerForms, VariableTextsWithoutContext)
{
	// The explicit size of 6 covers the length byte and five bytes of name. With a first byte of 3
	// and five bytes in all, this counts as a coded name and not as plain text.
	const std::string coded = std::string("\x05\x03\x10\x20\x30\x40", 6);
	struct Case {
		PointerRef pointer;
		const char* text;
	} cases[] = {
		{ Variable(kPointerLocal, "v"), "->$v" },
		{ Variable(kPointerLocal, "list", 3), "->$list{3}" },
		{ Variable(kPointerProcess, "vTotal"), "->vTotal" },
		{ Variable(kPointerProcess, "grid", 0), "->grid{0}" },
		{ Variable(kPointerInterprocess, "board", 2, 5), "->"
														 "<>board{2}{5}" },
		{ Variable(kPointerProcess, "\xC3\xA9t\xC3\xA9"), "->\xC3\xA9t\xC3\xA9" },
		// A name coded by compiled code can't be read without a context.
		{ Adopt(MakeBoundVariablePointer(kPointerProcess, Bytes(coded), -1, -1, 7)), "n/a" },
		{ PointerRef(), "Nil" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(Text(c.pointer.Get()), c.text);
}

TEST(PointerForms, ElementAndWholeVariablePointers)
{
	PointerRef whole = Variable(kPointerLocal, "a", -1, -1, 9);
	// MakeElementPointer fills the first free index and leaves the pointer it is called on alone:
	// $a gives $a{4}, which gives $a{4}{7}. The owner goes along.
	PointerRef element = Adopt(whole->MakeElementPointer(4));
	ASSERT_TRUE(element);
	EXPECT_EQ(Text(element.Get()), "->$a{4}");
	EXPECT_EQ(element->GetOwnerID(), 9u);
	PointerRef cell = Adopt(element->MakeElementPointer(7));
	ASSERT_TRUE(cell);
	EXPECT_EQ(Text(cell.Get()), "->$a{4}{7}");
	// Both indexes taken, or a field: no further element.
	EXPECT_EQ(cell->MakeElementPointer(1), nullptr);
	EXPECT_EQ(Variable(kPointerInterprocess, "b", 2, 5)->MakeElementPointer(1), nullptr);
	EXPECT_EQ(Field(3, 1)->MakeElementPointer(1), nullptr);

	// Drops both indexes in one call, not just the last, and keeps the name and the owner.
	PointerRef back = Adopt(cell->MakeWholeVariablePointer());
	ExpectSameDesignation(back.Get(), whole.Get());
	// A pointer without indexes answers with itself. The result is adopted like a new one, so it
	// has to carry a reference of its own; otherwise the object would be released once too often.
	PointerRef same = Adopt(whole->MakeWholeVariablePointer());
	EXPECT_EQ(same.Get(), whole.Get());
	// The pointers made along the way are unchanged.
	EXPECT_EQ(Text(element.Get()), "->$a{4}");
}

TEST(PointerForms, NothingDesignatedGivesNoPointer)
{
	const std::string empty = Pascal("");
	// Six steps are one more than a pointer holds; the five-step path used in
	// ValueCellsKeepEveryField is accepted.
	const int16_t path[6] = { 1, 1, 1, 1, 1, 1 };
	EXPECT_EQ(MakeBoundVariablePointer(kPointerProcess, Bytes(empty), -1, -1, 0), nullptr);
	EXPECT_EQ(MakePointerFromDescription(kPointerLocal, Bytes(empty), -1, -1, nullptr), nullptr);
	EXPECT_EQ(MakePointerFromDescription(kPointerLocal, VString(), -1, -1, nullptr), nullptr);
	// A scope that doesn't exist, without a context to ask.
	EXPECT_EQ(MakePointerFromDescription(3, VString("v"), -1, -1, nullptr), nullptr);
	EXPECT_EQ(MakeFieldPointerWithPath(1, 1, 6, path), nullptr);
	EXPECT_EQ(MakeFieldPointerWithPath(1, 1, -1, path), nullptr);
	EXPECT_EQ(MakePointerToTable(nullptr), nullptr);
	EXPECT_EQ(MakePointerToField(nullptr, 1), nullptr);
	EXPECT_EQ(MakePointerToVariable(nullptr), nullptr);

	// A second index never stands without a first.
	PointerRef odd = Variable(kPointerProcess, "v", -1, 4);
	EXPECT_EQ(odd->GetIndex2(), -1);
}

TEST(PointerForms, DescriptionTextBecomesAUTF8Name)
{
	PointerRef pointer = Adopt(MakePointerFromDescription(kPointerInterprocess, VString("\xC3\xA9l\xC3\xA8ve"), 1, 2, nullptr));
	ASSERT_TRUE(pointer);
	// The length counts bytes, not letters: three plain letters and two accented ones of two bytes
	// each make 7.
	EXPECT_EQ(pointer->GetPascalName()[0], 7);
	EXPECT_EQ(pointer->GetName(), VString("\xC3\xA9l\xC3\xA8ve"));
	EXPECT_EQ(pointer->GetOwnerID(), 0u);
	// 300 bytes of two-byte letters: cut to 254 bytes, never inside a letter.
	std::string letters;
	for (int i = 0; i < 150; ++i)
		letters += "\xC3\xA9";
	PointerRef cut = Adopt(MakePointerFromDescription(kPointerProcess, VString(letters.c_str()), -1, -1, nullptr));
	ASSERT_TRUE(cut);
	// The limit is 255 bytes, but the 128th letter would take bytes 255 and 256. So 127 whole
	// letters remain, which is 254 bytes.
	EXPECT_EQ(cut->GetPascalName()[0], 254);
}

TEST(PointerForms, ValueCellsKeepEveryField)
{
	const std::string coded = std::string("\x05\x03\x10\x20\x30\x40", 6);
	PointerRef cases[] = {
		Variable(kPointerLocal, "v", -1, -1, 0x1234),
		Variable(kPointerInterprocess, "board", 2, 5, 0xC0000401),
		Adopt(MakeBoundVariablePointer(kPointerProcess, Bytes(coded), 3, -1, 77)),
		Variable(kPointerProcess, std::string(kMaxPointerCellNameLength, 'n')),
		Field(4, 0),
		Field(1, 2, { 2, 1 }),
		Field(1, 2, { 1, 2, 3, 4, 5 })
	};
	// Each pointer goes to a cell and back and must lose nothing. The list includes the limits: a
	// name of exactly kMaxPointerCellNameLength bytes, a path of five steps, and an owner whose
	// top bit is set, which a signed conversion could spoil.
	for (const PointerRef& pointer : cases) {
		LanguageValue cell;
		ASSERT_TRUE(pointer->ToValueCell(cell));
		EXPECT_EQ(cell.fKind, pointer->IsVariable() ? kVariablePointerCellKind : kFieldReferenceCellKind);
		EXPECT_EQ(cell.fMode, 1);
		PointerRef back = Adopt(MakePointerFromValueCell(&cell));
		ExpectSameDesignation(back.Get(), pointer.Get());
		LanguageValue reference;
		// The field reference form is refused for variables, while ToValueCell takes both sorts
		// and picks the cell kind itself.
		EXPECT_EQ(pointer->ToFieldReference(reference), pointer->IsField());
	}
}

TEST(PointerForms, ALongNameIsRefusedByTheCellNotWrittenPastIt)
{
	// A cell with guard bytes after it.
	struct Guarded {
		LanguageValue cell;
		// The array holds single bytes, so it starts right where the cell ends, and a name written
		// too far would change its first bytes.
		std::array<uint8_t, 64> guard;
	} guarded;
	guarded.guard.fill(0xA5);
	// One byte over the limit. The pointer itself can hold such a name; only the cell can't.
	PointerRef pointer = Variable(kPointerProcess, std::string(kMaxPointerCellNameLength + 1, 'n'));
	ASSERT_TRUE(pointer);
	EXPECT_FALSE(pointer->ToValueCell(guarded.cell));
	// After a refusal the cell must not look like a pointer, or a caller that ignores the result
	// would read a partial name.
	EXPECT_EQ(guarded.cell.fKind, lkUndefined);
	for (uint8_t byte : guarded.guard)
		ASSERT_EQ(byte, 0xA5);
}

TEST(PointerForms, CellsThatDesignateNothingOrRunPastThemselves)
{
	auto cellOf = [](uint8_t inKind, void (*inFill)(uint8_t*)) {
		LanguageValue cell;
		// Zeroes the cell so that each case sets only the bytes it is about. A cell left all zero
		// designates no table and has an empty name.
		std::memset(&cell, 0, sizeof(cell));
		cell.fKind = inKind;
		inFill(CellBytes(cell));
		return cell;
	};
	// The bad lengths are judged against the cell's layout. In a variable reference the name's
	// length is at offset 2, its text starts at 3 and the index is at 34, so 31 bytes fit; a
	// length of 40 would reach offset 42. Six steps are one more than the five allowed.
	struct Case {
		const char* what;
		LanguageValue cell;
	} cases[] = {
		{ "field reference of no table", cellOf(kFieldReferenceCellKind, [](uint8_t*) {}) },
		{ "field reference with 6 steps", cellOf(kFieldReferenceCellKind, [](uint8_t* b) { b[4] = 1; b[6] = 6; }) },
		{ "variable pointer without name", cellOf(kVariablePointerCellKind, [](uint8_t*) {}) },
		{ "variable pointer whose name runs past the cell", cellOf(kVariablePointerCellKind, [](uint8_t* b) { b[16] = 250; b[17] = 'x'; }) },
		{ "variable reference without name", cellOf(kVariableReferenceCellKind, [](uint8_t*) {}) },
		{ "variable reference whose name runs into its index", cellOf(kVariableReferenceCellKind, [](uint8_t* b) { b[2] = 40; b[3] = 'x'; }) },
		{ "real", cellOf(lkReal, [](uint8_t*) {}) },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(MakePointerFromValueCell(&c.cell), nullptr) << c.what;
		uint8_t descriptor[kPointerRecordSize];
		// Filled with junk so that the conversion has to write an empty descriptor itself. Bytes
		// left over from before could pass for a designation.
		std::memset(descriptor, 0xEE, sizeof(descriptor));
		ValueCellToPointerDescriptor(&c.cell, descriptor);
		EXPECT_EQ(MakePointerToVariable(descriptor), nullptr) << c.what;
	}
	EXPECT_EQ(MakePointerFromValueCell(nullptr), nullptr);
	// Entry 6 is the cell of kind real, so this line depends on the order of the table above.
	EXPECT_EQ(MakePointerFromFieldCell(&cases[6].cell), nullptr);
}

TEST(PointerForms, VariableReferenceCellsGiveVariablePointers)
{
	LanguageValue cell;
	std::memset(&cell, 0, sizeof(cell));
	cell.fKind = kVariableReferenceCellKind;
	std::string name = Pascal("vRef");
	// Copies the length byte with the text, five bytes for vRef. The rest of the cell is filled by
	// offset: index at 34, scope at 38, owner at 40.
	std::memcpy(CellBytes(cell) + 2, name.data(), name.size());
	CellSet<int32_t>(&cell, 34, 6);
	CellBytes(cell)[38] = kPointerInterprocess;
	CellSet<uint32_t>(&cell, 40, 0x801);
	PointerRef pointer = Adopt(MakePointerFromValueCell(&cell));
	ExpectSameDesignation(pointer.Get(), Variable(kPointerInterprocess, "vRef", 6, -1, 0x801).Get());

	// As a descriptor the cell's index is not carried.
	uint8_t descriptor[kPointerRecordSize];
	ValueCellToPointerDescriptor(&cell, descriptor);
	// The cell had index 6, but the pointer made from the descriptor has -1: this conversion gives
	// the whole variable, not the element.
	ExpectSameDesignation(Adopt(MakePointerToVariable(descriptor)).Get(), Variable(kPointerInterprocess, "vRef", -1, -1, 0x801).Get());
	// Nor is a scope that doesn't exist.
	CellBytes(cell)[38] = 4;
	ValueCellToPointerDescriptor(&cell, descriptor);
	EXPECT_EQ(MakePointerToVariable(descriptor), nullptr);
}

TEST(PointerForms, DescriptorsKeepWhatTheyHold)
{
	struct Case {
		PointerRef pointer;
		// What comes back after the trip, which isn't always what went in: board-like pointers
		// with indexes 2 and 5 return with 2 and -1, because the descriptor has one index.
		PointerRef expected; // null: an empty descriptor
	} cases[] = {
		{ Variable(kPointerLocal, "v", 3, -1, 55), Variable(kPointerLocal, "v", 3, -1, 55) },
		// No room for the second index.
		{ Variable(kPointerInterprocess, "b", 2, 5, 8), Variable(kPointerInterprocess, "b", 2, -1, 8) },
		{ Variable(kPointerProcess, std::string(31, 'x')), Variable(kPointerProcess, std::string(31, 'x')) },
		// A name of 32 bytes or more would be cut to another variable's: no designation.
		{ Variable(kPointerProcess, std::string(32, 'x')), PointerRef() },
		{ Field(5, 0), Field(5, 0) },
		// No table: the descriptor is the empty one.
		{ Field(0, 0), PointerRef() },
		{ Field(1, 2, { 2, 1 }), Field(1, 2, { 2, 1 }) },
	};
	for (const Case& c : cases) {
		uint8_t descriptor[kPointerRecordSize];
		std::memset(descriptor, 0xEE, sizeof(descriptor));
		c.pointer->ToDescriptor(descriptor);
		PointerRef back = Adopt(MakePointerToVariable(descriptor));
		// ToDescriptor doesn't report a failure here. It leaves an empty descriptor, which
		// MakePointerToVariable turns into null.
		if (!c.expected) {
			EXPECT_EQ(back.Get(), nullptr) << Text(c.pointer.Get());
			continue;
		}
		ExpectSameDesignation(back.Get(), c.expected.Get());
		// Through a cell and back to a descriptor: the same bytes, index aside.
		LanguageValue cell;
		ASSERT_TRUE(c.pointer->ToValueCell(cell));
		uint8_t fromCell[kPointerRecordSize];
		ValueCellToPointerDescriptor(&cell, fromCell);
		// The route through a cell loses a variable's index, so $v{3} has 3 in one descriptor and
		// -1 in the other. Just the field descriptors can be compared byte for byte.
		if (c.pointer->IsField())
			EXPECT_EQ(std::memcmp(fromCell, descriptor, kPointerRecordSize), 0);
		else
			EXPECT_EQ(CellGet<int32_t>(fromCell, 34), -1);
	}
	uint8_t none[kPointerRecordSize];
	MakePointerRecord(nullptr, none);
	EXPECT_EQ(MakePointerToVariable(none), nullptr);
}

TEST(PointerForms, DescriptorNamesAreCutBetweenLetters)
{
	// 20 two-byte letters (40 bytes) in a variable pointer cell.
	std::string letters;
	for (int i = 0; i < 20; ++i)
		letters += "\xC3\xA9";
	PointerRef pointer = Variable(kPointerProcess, letters);
	LanguageValue cell;
	ASSERT_TRUE(pointer->ToValueCell(cell));
	uint8_t descriptor[kPointerRecordSize];
	ValueCellToPointerDescriptor(&cell, descriptor);
	// At most 31 bytes fit. The 16th letter would need bytes 31 and 32, so 15 letters, 30 bytes,
	// are kept. This route from a cell shortens the name, whereas ToDescriptor gives no
	// designation for a name of 32 bytes or more.
	EXPECT_EQ(descriptor[2], 30);
	EXPECT_EQ(Adopt(MakePointerToVariable(descriptor))->GetName(), VString(letters.substr(0, 30).c_str()));
}

TEST(PointerForms, VariableReferencesOutOfAPointer)
{
	PointerRef pointer = Variable(kPointerLocal, "abcdef", 4, 2, 99);
	// The size passed with the buffer includes the length byte, so 4 bytes leave room for three
	// letters. The name abcdef comes out as abc, with its length byte set to 3 to match the cut.
	uint8_t kind = 9, name[4];
	int32_t index1 = 0, index2 = 0;
	uint32_t owner = 0;
	ASSERT_TRUE(pointer->GetVariableReference(&kind, name, sizeof(name), &index1, &index2, &owner));
	EXPECT_EQ(kind, kPointerLocal);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 4), std::string("\x03"
																		 "abc",
																 4));
	EXPECT_EQ(index1, 4);
	EXPECT_EQ(index2, 2);
	EXPECT_EQ(owner, 99u);
	EXPECT_FALSE(Field(1, 1)->GetVariableReference(&kind, name, sizeof(name), &index1, &index2, &owner));

	// Starts with text so that the empty name expected below proves a failed Resolve clears it.
	VString resolved("left");
	EXPECT_FALSE(Field(1, 1)->Resolve(nullptr, &kind, resolved, &index1, &index2, &owner));
	EXPECT_TRUE(resolved.IsEmpty());
	EXPECT_EQ(kind, kPointerProcess);
	EXPECT_EQ(index1, -1);
	EXPECT_EQ(index2, -1);
	EXPECT_EQ(owner, 0u);
}

TEST(PointerForms, FieldEqualityWithoutContext)
{
	struct Case {
		PointerRef a, b;
		bool equal;
	} cases[] = {
		{ Field(1, 2), Field(1, 2), true },
		{ Field(1, 2), Field(1, 3), false },
		{ Field(1, 2), Field(2, 2), false },
		{ Field(1, 0), Field(1, 0), true },
		{ Field(1, 2, { 1 }), Field(1, 2, { 1 }), true },
		{ Field(1, 2, { 1 }), Field(1, 2), false },
		{ Field(1, 2, { 1 }), Field(1, 2, { 3 }), false },
		{ Field(1, 2, { 2, 1 }), Field(1, 2, { 2, 2 }), false },
		{ Field(1, 1), Variable(kPointerProcess, "v"), false },
		{ PointerRef(), PointerRef(), true },
		{ PointerRef(), Field(1, 1), false },
		{ Field(1, 1), PointerRef(), false },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(ArePointersEqual(nullptr, c.a.Get(), c.b.Get()), c.equal) << Text(c.a.Get()) << " / " << Text(c.b.Get());
		// Asked both ways because equality has to be symmetric, also when one side is null. Two
		// nulls are equal, and paths must match in count and in each step: { 2, 1 } and { 2, 2 }
		// under the same field are different.
		EXPECT_EQ(ArePointersEqual(nullptr, c.b.Get(), c.a.Get()), c.equal);
	}
}

} // namespace
