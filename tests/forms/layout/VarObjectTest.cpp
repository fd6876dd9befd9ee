// Variables of stored forms: the "VAR " chunk after the editable common part in both byte
// orders, a chunk ending after its kind block, the kept remainder and the compiled record.

#include "forms/descriptions/FormEvents.h"
#include "forms/layout/LayoutObjectDefaults.h"
#include "forms/layout/VarObject.h"
#include "forms/records/VTipRef.h"
#include "language/context/FormulaEntryPoints.h"
#include "values/tokens/VQzTokens.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "StoredFormBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

class VarBytes : public StoredFormBytes {
public:
	using StoredFormBytes::StoredFormBytes;
	std::string Common(const std::string& inFormat = "#") const
	{
		std::string common = Word(5) + Word(10) + Word(25) + Word(110) + std::string("\x00\x01", 2) + Word(0) + Word(0) + Word(0) + char(inFormat.size()) + inFormat;
		return common.size() & 1 ? common + '\0' : common;
	}
	// Items 1 to 3: the variable "vTotal" padded to 8, kind 4 (a check box), action 9, option
	// byte B.
	std::string Block(uint32_t inKind = 4, uint32_t inAction = 9, uint8_t inOptionB = 0) const
	{
		return std::string("\x08\x06vTotal\x00", 8 + 1) + Long(inKind) + Long(inAction) + std::string(2, '\0') + char(inOptionB) + std::string(7, '\0');
	}
	std::string Wide(const std::u16string& inText) const
	{
		std::string out = Long(uint32_t(inText.size()));
		for (char16_t unit : inText)
			out += Word(int16_t(unit));
		return inText.empty() ? out : out + Word(0);
	}
	// Items 33 to 50: the tip "Hi" given by its text, 542, 543 and the enterability byte, the
	// filter "&9", a null second string, 559, 558, 560 and 562, the shortcut "K" (code 75,
	// modifiers 256), the byte of 590, a quarter turn, the third string "x", the last byte, the
	// action.
	std::string Tail(const std::u16string& inAction) const
	{
		return Word(-1) + Word(2) + Word('H') + Word('i') + std::string("\x01\x00\x01", 3) + Wide(u"&9") + Long(uint32_t(-1)) + std::string("\x01\x00\x01\x01", 4) + Wide(u"K") + Long(75)
			+ Long(256) + std::string(1, '\x01') + Word(90) + Wide(u"x") + std::string(1, '\x01') + Wide(inAction);
	}
	// Packed flags 0x05 (247 and 249 on), events 4 and 39 unless given.
	std::string Full(const std::string& inRest, uint32_t inKind = 4, const std::string& inFormat = "#", uint8_t inPacked = 0x05, uint32_t inEvents = 0x10, uint32_t inAction = 9, uint8_t inOptionB = 0) const
	{
		return Chunk("VAR ", Common(inFormat) + Block(inKind, inAction, inOptionB) + Long(9) + Word(2) + std::string("\x03" "Tot", 4) + Long(0x11) + std::string(1, char(inPacked)) + std::string("\x0A\x01", 2) + Long(0) + std::string(1, '\x01')
								 + Long(uint32_t(-2)) + std::string("\x00\x01\x02\x03", 4) + Long(8) + Long(inEvents) + Long(0x80) + std::string("\x01\x00\x00\x00\x00\x00", 6)
								 + std::string("\x06\x00", 2) + Long(77) + std::string("\x00\x00\x01\x00\x01", 5) + inRest);
	}
};

using VarData = StoredFormData;

const VarObject& VarAt(const VLayoutDocument& inDocument, size_t inIndex)
{
	return dynamic_cast<const VarObject&>(*inDocument.GetPageList()->GetPage(1).at(inIndex));
}

class VarOrders : public ::testing::TestWithParam<bool> {};

TEST_P(VarOrders, ChunkReadWrittenAndCompiled)
{
	VarBytes b(GetParam());
	VarData data(b.Form({ b.Full("") }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	const VarObject& var = VarAt(document, 0);
	EXPECT_EQ(var.GetVariableName().ToUTF8(), "vTotal");
	EXPECT_EQ(var.GetVariableKind(), 4);
	EXPECT_EQ(var.GetObjectType(), 20); // a check box
	EXPECT_EQ(var.GetActionNumber(), 9);
	EXPECT_EQ(var.GetLookCode(), 6);
	EXPECT_EQ(var.GetName().ToUTF8(), "Tot");
	EXPECT_EQ(var.GetResizingOptions(), 10);
	EXPECT_EQ(var.GetLayer(), 3);
	EXPECT_EQ(var.GetEvents().fWords[0], 0x10u);
	EXPECT_EQ(var.GetEvents().fWords[1], 0x80u);
	EXPECT_EQ(var.GetValueType(), 6);
	EXPECT_EQ(var.GetObjectMethod(), 77);
	EXPECT_FALSE(var.KeepsRawBytes());

	VarData written("");
	ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true)) << document.GetLastError();
	VLayoutDocument second(nullptr, 0);
	ASSERT_TRUE(second.ReadFormData(written.fHandle, -1));
	EXPECT_EQ(VarAt(second, 0).GetVariableName().ToUTF8(), "vTotal");
	EXPECT_EQ(VarAt(second, 0).GetEvents(), var.GetEvents());
	VarData again("");
	ASSERT_TRUE(second.WriteLayoutIFF(again.fHandle, true));
	EXPECT_EQ(again.Bytes(), written.Bytes());

	MemHandle form = nullptr;
	ASSERT_TRUE(second.BuildRuntimeFormRecord(written.fHandle, form));
	const ObjectDescriptionRecord* record = GetObjectRecord(GetFormPage(form, 1)->fFirst);
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->fHeader.fKind, kRecordKindVariable);
	EXPECT_EQ(record->fObjectType, 4);
	EXPECT_EQ(record->fValueKind, 6);
	EXPECT_EQ(record->fParts->fVariableName.ToUTF8(), "vTotal");
	EXPECT_EQ(record->fMethodReference, 77);
	EXPECT_EQ(record->fEvents, var.GetEvents());
	DisposeFormHeaderRecord(form);
}

TEST(VarKinds, TypeCodesAndDefaultSlots)
{
	const struct {
		int32_t fKind;
		int16_t fType;
	} kKinds[] = { { 0, 13 }, { 1, 13 }, { 2, 14 }, { 11, 100 }, { 15, 0 }, { 22, 19 }, { 28, 14 }, { 31, 0 }, { 32, 40 }, { 33, 0 }, { 39, 42 }, { 40, 0 }, { -1, 0 } };
	for (const auto& test : kKinds)
		EXPECT_EQ(VarObject::TypeCodeOfVariableKind(test.fKind), test.fType) << test.fKind;

	// A variable of kind 40 has no default slot: storing it changes nothing.
	VarBytes b(false);
	std::string chunk = b.Full("");
	const std::string kind = b.Long(4);
	const size_t at = chunk.find(kind, 8 + b.Common().size() + 8);
	ASSERT_NE(at, std::string::npos);
	chunk.replace(at, 4, b.Long(40));
	VarData data(b.Form({ chunk }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	ASSERT_EQ(VarAt(document, 0).GetVariableKind(), 40);
	ASSERT_EQ(LoadObjectDefaults(nullptr), 0);
	EXPECT_FALSE(VarAt(document, 0).StoreAsDefault());
	for (int32_t slot = 0; slot < kObjectDefaultVariableKinds; ++slot)
		EXPECT_EQ(GetObjectDefault(MakeIFFID("VAR "), slot), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, VarOrders, ::testing::Values(false, true), [](const auto& inInfo) { return inInfo.param ? std::string("Big") : std::string("Little"); });

// A set scope-prefix flag gives the variable the prefix in force; the copy stores the name
// with it and the flag cleared, so a copy of the copy is the same.
TEST(VarChunks, TheScopePrefixFlag)
{
	VarBytes b(false);
	std::string block = b.Block();
	block[9 + 8] = 1; // the byte after the kind and the action
	VarData data(b.Form({ b.Chunk("VAR ", b.Common() + block) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	EXPECT_EQ(VarAt(document, 0).GetVariableName().ToUTF8(), "<>vTotal");
	VarData written("");
	ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true)) << document.GetLastError();
	VLayoutDocument second(nullptr, 0);
	ASSERT_TRUE(second.ReadFormData(written.fHandle, -1));
	EXPECT_EQ(VarAt(second, 0).GetVariableName().ToUTF8(), "<>vTotal") << "no second prefix";
	VarData again("");
	ASSERT_TRUE(second.WriteLayoutIFF(again.fHandle, true));
	EXPECT_EQ(again.Bytes(), written.Bytes());
}

TEST(VarChunks, ShortChunksAndTheKeptRemainder)
{
	VarBytes b(false);
	VarData shortOne(b.Form({ b.Chunk("VAR ", b.Common() + b.Block()) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(shortOne.fHandle, -1)) << document.GetLastError();
	EXPECT_EQ(VarAt(document, 0).GetVariableName().ToUTF8(), "vTotal");
	EXPECT_EQ(VarAt(document, 0).GetLookCode(), 0);
	EXPECT_EQ(VarAt(document, 0).GetName().ToUTF8(), "Variable1");
	// A cut kind block, or a name longer than its padded room, is refused.
	for (const std::string& cut : { b.Chunk("VAR ", b.Common() + std::string("\x08\x01v\0\0\0\0\0", 9) + b.Long(4)), b.Chunk("VAR ", b.Common() + std::string("\x02\x05vTotal", 7)) }) {
		VarData bad(b.Form({ cut }));
		VLayoutDocument refused(nullptr, 0);
		EXPECT_FALSE(refused.ReadFormData(bad.fHandle, -1));
	}
	// Bytes past the last member are kept: refused in the foreign order.
	const std::string rest("\x09\x08\x07\x06", 4);
	VarBytes big(true);
	VarData foreign(big.Form({ big.Full(big.Tail(u"") + rest) }));
	VLayoutDocument other(nullptr, 0);
	ASSERT_TRUE(other.ReadFormData(foreign.fHandle, -1));
	EXPECT_TRUE(VarAt(other, 0).KeepsRawBytes());
	VarData target("keep");
	EXPECT_FALSE(other.WriteLayoutIFF(target.fHandle, true));
	EXPECT_EQ(target.Bytes(), "keep");
}

} // namespace

// Variables of one form naming the same variable share its text; one given the scope prefix,
// or changed afterwards, changes only itself.
TEST(VarChunks, RepeatedNamesShareTheirText)
{
	VarBytes b(false);
	std::string prefixed = b.Block();
	prefixed[9 + 8] = 1;
	VarData data(b.Form({ b.Chunk("VAR ", b.Common() + b.Block()), b.Chunk("VAR ", b.Common() + prefixed), b.Chunk("VAR ", b.Common() + b.Block()) }));
	VLayoutDocument document(nullptr, 0);
	MemHandle form = nullptr;
	ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, form)) << document.GetLastError();
	std::vector<ObjectDescriptionRecord*> records;
	for (MemHandle h = GetFormPage(form, 1)->fFirst; h; h = GetRecordHeader(h)->fNext)
		records.push_back(GetObjectRecord(h));
	ASSERT_EQ(records.size(), 3u);
	ASSERT_TRUE(records[0] && records[1] && records[2]);
	EXPECT_EQ(records[0]->fParts->fVariableName.ToUTF8(), "vTotal");
	EXPECT_EQ(records[1]->fParts->fVariableName.ToUTF8(), "<>vTotal");
	EXPECT_EQ(records[2]->fParts->fVariableName.ToUTF8(), "vTotal");
	EXPECT_EQ(records[0]->fParts->fVariableName.GetCPointer(), records[2]->fParts->fVariableName.GetCPointer()) << "one buffer";
	records[2]->fParts->fVariableName.AppendString(VString("2"));
	EXPECT_EQ(records[0]->fParts->fVariableName.ToUTF8(), "vTotal");
	EXPECT_EQ(records[2]->fParts->fVariableName.ToUTF8(), "vTotal2");
	DisposeFormHeaderRecord(form);

	// Read into the document's pages too.
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	EXPECT_EQ(VarAt(document, 0).GetVariableName().GetCPointer(), VarAt(document, 2).GetVariableName().GetCPointer());
	EXPECT_EQ(VarAt(document, 1).GetVariableName().ToUTF8(), "<>vTotal");
	EXPECT_EQ(document.GetTextCache(), nullptr) << "the cache goes with its reading";
}

namespace {

// The members after the drag bytes in both byte orders: read, written back to the same bytes
// on a second copy, and in the record; the action name gives the action number.
TEST_P(VarOrders, TheLaterMembers)
{
	VarBytes b(GetParam());
	VarData data(b.Form({ b.Full(b.Tail(u"gotoPage")) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	for (int copy = 0; copy < 2; ++copy) {
		const VarObject& var = VarAt(document, 0);
		EXPECT_FALSE(var.KeepsRawBytes());
		EXPECT_EQ(var.GetTipRef()->GetNumber(), -1);
		EXPECT_EQ(var.GetTipRef()->GetTipText().ToUTF8(), "Hi");
		EXPECT_TRUE(var.GetBoolProperty(542));
		EXPECT_FALSE(var.GetBoolProperty(543));
		EXPECT_EQ(var.GetEnterableCopy(), 1);
		EXPECT_EQ(var.GetEntryFilter().ToUTF8(), "&9");
		EXPECT_TRUE(var.GetSecondString().IsNull());
		EXPECT_TRUE(var.GetBoolProperty(559));
		EXPECT_FALSE(var.GetBoolProperty(558));
		EXPECT_TRUE(var.GetBoolProperty(560));
		EXPECT_EQ(var.GetByte562(), 1);
		EXPECT_EQ(var.GetShortcutKey().ToUTF8(), "K");
		EXPECT_EQ(var.GetShortcutCode(), 75);
		EXPECT_EQ(var.GetShortcutModifiers(), 256);
		uint8_t layout[3];
		var.GetLayoutBytes(layout);
		EXPECT_EQ(layout[2], 1);
		EXPECT_EQ(var.GetRotation(), 90);
		EXPECT_EQ(var.GetThirdString().ToUTF8(), "x");
		EXPECT_EQ(var.GetLastByte(), 1);
		EXPECT_EQ(var.GetActionName().ToUTF8(), "gotoPage");
		EXPECT_EQ(var.GetActionNumber(), 15);

		MemHandle h = var.BuildRuntimeObject();
		ASSERT_NE(h, nullptr);
		const ObjectDescriptionRecord& record = *GetObjectRecord(h);
		EXPECT_EQ(record.fParts->GetTip()->GetTipText().ToUTF8(), "Hi");
		EXPECT_EQ(record.fParts->GetEntryFilter().ToUTF8(), "&9");
		EXPECT_EQ(record.fParts->GetAction().ToUTF8(), "gotoPage");
		EXPECT_EQ(record.fParts->GetShortcutKey().ToUTF8(), "K");
		EXPECT_EQ(record.fShortcutCode, 75);
		EXPECT_EQ(record.fTextAngle, 90);
		DisposeDescriptionRecord(h);

		VarData written("");
		ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true)) << document.GetLastError();
		if (!GetParam()) {
			// No "SATT" chunk appears for the filter: it stays in the object's chunk.
			EXPECT_EQ(written.Bytes().find("TTAS"), std::string::npos);
		}
		ASSERT_TRUE(document.ReadFormData(written.fHandle, -1)) << document.GetLastError();
		VarData again("");
		ASSERT_TRUE(document.WriteLayoutIFF(again.fHandle, true));
		EXPECT_EQ(again.Bytes(), written.Bytes());
	}
}

// Each member cut short, or a count past the chunk's end, ends the read with -8 (a count of
// two thousand million units allocates nothing); a chunk ending between members reads.
TEST(VarChunks, CutLaterMembers)
{
	VarBytes b(false);
	const std::string tail = b.Tail(u"gotoPage");
	const struct {
		std::string fRest;
		bool fReads;
	} kCases[] = {
		{ tail.substr(0, 1), false },							   // half a tip word
		{ b.Word(-1) + b.Word(40) + b.Word('H'), false },			   // a tip text past the end
		{ tail.substr(0, 11), true },							   // after the enterability byte
		{ tail.substr(0, 11) + b.Long(0x7FFFFFFF) + b.Word('a'), false }, // a filter past the end
		{ tail.substr(0, 11) + b.Long(2) + b.Word('a') + b.Word('b'), false }, // no 0 unit
		{ tail.substr(0, tail.size() - 4), false },				   // the action cut
		{ tail, true },
	};
	for (const auto& test : kCases) {
		VarData data(b.Form({ b.Full(test.fRest) }));
		VLayoutDocument document(nullptr, 0);
		EXPECT_EQ(document.ReadFormData(data.fHandle, -1), test.fReads) << test.fRest.size();
		if (!test.fReads) {
			EXPECT_EQ(document.GetLastError(), -8) << test.fRest.size();
		}
	}
}

// Read corrections: kind 5 becomes 26; a name the actions lack gives action number 0; with no
// action name stored, the number's name.
TEST(VarChunks, KindAndActionCorrections)
{
	VarBytes b(false);
	const struct {
		uint32_t fKind;
		std::string fRest;
		int32_t fReadKind;
		const char* fAction;
		int32_t fNumber;
	} kCases[] = {
		{ 5, "", 26, "previousPage", 9 },
		{ 2, b.Tail(u"noSuchAction"), 2, "noSuchAction", 0 },
		{ 2, b.Tail(u"").substr(0, b.Tail(u"").size() - 4) + b.Long(uint32_t(-1)), 2, "previousPage", 9 },
	};
	for (const auto& test : kCases) {
		VarData data(b.Form({ b.Full(test.fRest, test.fKind) }));
		VLayoutDocument document(nullptr, 0);
		ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		EXPECT_EQ(VarAt(document, 0).GetVariableKind(), test.fReadKind);
		EXPECT_EQ(VarAt(document, 0).GetActionName().ToUTF8(), test.fAction);
		EXPECT_EQ(VarAt(document, 0).GetActionNumber(), test.fNumber);
		// The compilation gives the same record kind as the object.
		MemHandle form = nullptr;
		ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, form));
		const ObjectDescriptionRecord* record = GetObjectRecord(GetFormPage(form, 1)->fFirst);
		ASSERT_NE(record, nullptr);
		EXPECT_EQ(record->fObjectType, test.fReadKind);
		EXPECT_EQ(record->fParts->GetAction().ToUTF8(), test.fAction);
		DisposeFormHeaderRecord(form);
	}
}

// The splitter's mode is its option byte B, carried into the record of splitters and of
// invisible buttons acting as automatic splitters only (the compilation's road and the
// object's alike).
TEST(VarRecords, SplitterModeOfSplitterLikeObjects)
{
	VarBytes b(false);
	const struct {
		uint32_t fKind;
		uint32_t fAction;
		std::u16string fActionName;
		bool fSplitterLike;
	} kCases[] = {
		{ 29, 0, u"", true },
		{ 29, 9, u"", true },
		{ 7, 0, u"automaticSplitter", true },
		{ 7, 0, u"cancel", false },
		{ 2, 0, u"automaticSplitter", false },
		{ 4, 0, u"", false },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.fKind);
		const std::string rest = test.fActionName.empty() ? std::string() : b.Tail(test.fActionName);
		VarData data(b.Form({ b.Full(rest, test.fKind, "#", 0x05, 0x10, test.fAction, 1) }));
		VLayoutDocument document(nullptr, 0);
		ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		EXPECT_EQ(VarAt(document, 0).IsSplitterLike(), test.fSplitterLike);
		MemHandle h = VarAt(document, 0).BuildRuntimeObject();
		ASSERT_NE(h, nullptr);
		EXPECT_EQ(GetObjectRecord(h)->fSplitterMode, test.fSplitterLike ? 1 : 0);
		DisposeDescriptionRecord(h);
		MemHandle form = nullptr;
		ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, form));
		const ObjectDescriptionRecord* record = GetObjectRecord(GetFormPage(form, 1)->fFirst);
		ASSERT_NE(record, nullptr);
		EXPECT_EQ(record->fSplitterMode, test.fSplitterLike ? 1 : 0);
		DisposeFormHeaderRecord(form);
	}
}

// An action set by number takes its name, by name its number; neither known gives none.
TEST(VarRecords, ActionByNameAndByNumber)
{
	VarObject var(*FindLayoutObjectKind(MakeIFFID("VAR ")));
	EXPECT_FALSE(var.HasActionName());
	var.SetActionNumber(9);
	EXPECT_EQ(var.GetActionName().ToUTF8(), "previousPage");
	EXPECT_TRUE(var.HasActionName());
	var.SetActionName(VString("cancel"));
	EXPECT_NE(var.GetActionNumber(), 0);
	var.SetActionNumber(var.GetActionNumber());
	EXPECT_EQ(var.GetActionName().ToUTF8(), "cancel");
	var.SetActionName(VString("noSuchAction"));
	EXPECT_EQ(var.GetActionNumber(), 0);
	var.SetActionNumber(0);
	EXPECT_TRUE(var.GetActionName().IsEmpty());
	EXPECT_FALSE(var.HasActionName());
}

} // namespace

namespace {

// A "Calc" chunk after a variable: its formula, verified, becomes the variable of the object
// and of the compiled record, and the chunk is written back as read; a buffer that does not
// verify (a size no formula has, a malformed token) leaves the variable as stored.
TEST_P(VarOrders, CalcChunks)
{
	MemHandle tokens = ParseFormulaText(nullptr, VString("vA+(2*vB)"), nullptr, false, 0);
	ASSERT_NE(tokens, nullptr);
	std::string buffer(*tokens, size_t(GetMemHandleSize(tokens)));
	DisposeMemHandle(tokens);
	const std::string native = buffer;
	if (GetParam()) {
		ASSERT_TRUE(SwapFormulaBuffer(0, int32_t(buffer.size()), buffer.data()));
	}
	std::string malformed = buffer;
	std::fill(malformed.begin() + 16, malformed.end(), '\xFF');
	VarBytes b(GetParam());
	const struct {
		std::string fCalc;
		const char* fVariable;
	} kCases[] = {
		{ buffer, "vA+(2*vB)" },
		{ buffer.substr(0, 10), "vTotal" },
		{ malformed, "vTotal" },
		{ std::string(40000, '\0'), "vTotal" },
	};
	for (const auto& test : kCases) {
		VarData data(b.Form({ b.Full(""), b.Chunk("Calc", test.fCalc) }));
		VLayoutDocument document(nullptr, 0);
		ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		EXPECT_EQ(VarAt(document, 0).GetVariableName().ToUTF8(), test.fVariable) << test.fCalc.size();
		MemHandle form = nullptr;
		ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, form));
		const ObjectDescriptionRecord* record = GetObjectRecord(GetFormPage(form, 1)->fFirst);
		ASSERT_NE(record, nullptr);
		EXPECT_EQ(record->fParts->fVariableName.ToUTF8(), test.fVariable) << test.fCalc.size();
		DisposeFormHeaderRecord(form);
		// Written back in the program's order; read again, the same formula.
		VarData written("");
		ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true));
		if (test.fCalc == buffer) {
			EXPECT_NE(written.Bytes().find(VarBytes(false).Chunk("Calc", native)), std::string::npos) << "the chunk in the program's order";
			VLayoutDocument again(nullptr, 0);
			ASSERT_TRUE(again.ReadFormData(written.fHandle, -1));
			EXPECT_EQ(VarAt(again, 0).GetVariableName().ToUTF8(), test.fVariable);
		} else if (!GetParam()) {
			EXPECT_NE(written.Bytes().find(b.Chunk("Calc", test.fCalc)), std::string::npos) << "the chunk as read";
		}
	}
}

// A variable changed after reading writes its own formula: a kept "Calc" chunk that no longer
// reads as the variable would give the old formula back when the form is read again.
TEST_P(VarOrders, ChangedVariablesWriteTheirOwnCalcChunk)
{
	MemHandle tokens = ParseFormulaText(nullptr, VString("vA+(2*vB)"), nullptr, false, 0);
	ASSERT_NE(tokens, nullptr);
	std::string buffer(*tokens, size_t(GetMemHandleSize(tokens)));
	DisposeMemHandle(tokens);
	if (GetParam()) {
		ASSERT_TRUE(SwapFormulaBuffer(0, int32_t(buffer.size()), buffer.data()));
	}
	auto tokensOf = [](const char* inText) {
		MemHandle parsed = ParseFormulaText(nullptr, VString(inText), nullptr, false, 0);
		std::string bytes = parsed ? std::string(*parsed, size_t(GetMemHandleSize(parsed))) : std::string();
		DisposeMemHandle(parsed);
		return bytes;
	};
	VarBytes b(GetParam());
	const struct {
		bool fWithCalc;
		const char* fVariable; // set after reading; null: left as read
		const char* fReadAgain;
		bool fCalcWritten;
	} kCases[] = {
		{ true, nullptr, "vA+(2*vB)", true },
		{ true, "vC*3", "vC*3", true },
		{ true, "vPlain", "vPlain", false },
		{ true, "<>vShared", "<>vShared", false },
		{ true, "", "", false },
		{ false, "vA-1", "vA-1", true },
		{ false, nullptr, "vTotal", false },
	};
	for (const auto& test : kCases) {
		VarData data(b.Form(test.fWithCalc ? std::vector<std::string>{ b.Full(""), b.Chunk("Calc", buffer) } : std::vector<std::string>{ b.Full("") }));
		VLayoutDocument document(nullptr, 0);
		ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		auto& var = dynamic_cast<VarObject&>(*document.GetPageList()->GetPage(1).at(0));
		if (test.fVariable)
			var.SetSourceName(VString(test.fVariable));
		VarData written("");
		ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true));
		const std::string expected = tokensOf(test.fReadAgain);
		const bool hasCalc = written.Bytes().find(VarBytes(false).Chunk("Calc", expected)) != std::string::npos;
		EXPECT_EQ(hasCalc, test.fCalcWritten) << test.fReadAgain;
		const std::string calcID = VarBytes(false).Chunk("Calc", "").substr(0, 4);
		EXPECT_EQ(written.Bytes().find(calcID) != std::string::npos, test.fCalcWritten) << test.fReadAgain;
		VLayoutDocument again(nullptr, 0);
		ASSERT_TRUE(again.ReadFormData(written.fHandle, -1));
		EXPECT_EQ(VarAt(again, 0).GetVariableName().ToUTF8(), test.fReadAgain);
		MemHandle form = nullptr;
		ASSERT_TRUE(again.BuildRuntimeFormRecord(written.fHandle, form));
		const ObjectDescriptionRecord* record = GetObjectRecord(GetFormPage(form, 1)->fFirst);
		ASSERT_NE(record, nullptr);
		EXPECT_EQ(record->fParts->fVariableName.ToUTF8(), test.fReadAgain);
		DisposeFormHeaderRecord(form);
	}
}

} // namespace

namespace {

// The record a variable makes by its kind and names: a plug-in area whose plug-in name begins
// with "!" a component area running it; any other a variable record of its kind (a scrollable
// area named "... sa#" among them).
TEST(VarRecords, ComponentAreasAndScrollableAreas)
{
	VarBytes b(false);
	const struct {
		uint32_t fKind;
		const char* fFormat;
		uint8_t fRecordKind;
		const char* fEngine;
	} kCases[] = {
		{ 11, "!x", kRecordKindComponentArea, "!x" },
		{ 11, "x", kRecordKindVariable, "" },
		{ 11, "", kRecordKindVariable, "" },
		{ 6, "!x", kRecordKindVariable, "" },
	};
	for (const auto& test : kCases) {
		VarData data(b.Form({ b.Full("", test.fKind, test.fFormat) }));
		VLayoutDocument document(nullptr, 0);
		MemHandle form = nullptr;
		ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, form)) << document.GetLastError();
		const ObjectDescriptionRecord* record = GetObjectRecord(GetFormPage(form, 1)->fFirst);
		ASSERT_NE(record, nullptr);
		EXPECT_EQ(record->fHeader.fKind, test.fRecordKind) << test.fFormat;
		EXPECT_EQ(record->fObjectType, test.fKind);
		EXPECT_EQ(record->fParts->GetEngineName().ToUTF8(), test.fEngine);
		EXPECT_EQ(record->fParts->fVariableName.ToUTF8(), "vTotal");
		EXPECT_EQ(record->fMethodReference, 77);
		EXPECT_EQ(record->fHeader.fName->ToUTF8(), "Tot");
		DisposeFormHeaderRecord(form);
	}
	// A scrollable area named "x sa#" stays one.
	const std::string chunk = b.Full("", 6);
	uint32_t length = 0;
	std::memcpy(&length, chunk.data() + 4, 4); // little-endian, as the program
	std::string body = chunk.substr(8, length);
	const size_t at = body.find(std::string("\x03" "Tot", 4));
	ASSERT_NE(at, std::string::npos);
	body.replace(at, 4, std::string("\x05" "x sa#", 6));
	VarData data(b.Form({ b.Chunk("VAR ", body) }));
	VLayoutDocument document(nullptr, 0);
	MemHandle form = nullptr;
	ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, form)) << document.GetLastError();
	const ObjectDescriptionRecord* record = GetObjectRecord(GetFormPage(form, 1)->fFirst);
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->fHeader.fKind, kRecordKindVariable);
	EXPECT_EQ(record->fObjectType, 6);
	EXPECT_EQ(record->fHeader.fName->ToUTF8(), "x sa#");
	DisposeFormHeaderRecord(form);
}

} // namespace

#include "platform/paint/VImage.h"
#include "widgets/painters/VI_Manager.h"
#include "platform/paint/VGraphicContext.h"
#include "runtime/ServiceSlot.h"

namespace {

// Pictures of one variable of a kind, format and choice list (a "DfSt" string list).
VRefPtr<VImage> PictureOf(uint32_t inKind, const std::string& inFormat, const std::string& inChoices)
{
	VarBytes b(false);
	std::vector<std::string> objects{ b.Full("", inKind, inFormat) };
	if (!inChoices.empty())
		objects.push_back(b.Chunk("DfSt", inChoices));
	VarData data(b.Form(objects));
	VLayoutDocument document(nullptr, 0);
	EXPECT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	return document.RenderPicture(false, 1, true, true, nullptr, 0);
}

size_t DifferingPixels(VImage& inOne, VImage& inOther)
{
	size_t count = 0;
	for (int32_t y = 0; y < inOne.GetHeight() && y < inOther.GetHeight(); ++y)
		for (int32_t x = 0; x < inOne.GetWidth() && x < inOther.GetWidth(); ++x) {
			const auto a = inOne.GetPixel(x, y), b = inOther.GetPixel(x, y);
			count += a.fRed != b.fRed || a.fGreen != b.fGreen || a.fBlue != b.fBlue;
		}
	return count;
}

} // namespace

#include "LocalizedHost.h"

namespace {

// The title of a button follows the document's display mode: its display format (resolved
// as a localizable reference in mode 1), the variable in mode 2; drawn so: a button showing
// its variable in mode 2 is the button whose format is that variable's name.
TEST(VarDrawing, TitleTextByDisplayMode)
{
	const bool ownManager = VI_Manager::Get() == nullptr;
	ASSERT_NE(VI_Manager::Create(), nullptr);
	VarBytes b(false);
	auto picture = [&](const std::string& inFormat, int32_t inMode, std::string* outTitle) {
		VarData data(b.Form({ b.Full("", 2, inFormat) }));
		VLayoutDocument document(nullptr, 0);
		EXPECT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		document.SetDisplayMode(inMode);
		VString title;
		VarAt(document, 0).GetTitleText(title);
		if (outTitle)
			*outTitle = title.ToUTF8();
		return document.RenderPicture(false, 1, true, true, nullptr, 0);
	};
	const struct {
		int32_t fMode;
		const char* fTitle;
	} kCases[] = { { 0, "Go" }, { 1, "Go" }, { 2, "vTotal" }, { 7, "Go" } };
	for (const auto& test : kCases) {
		std::string title;
		VRefPtr<VImage> shown = picture("Go", test.fMode, &title);
		EXPECT_EQ(title, test.fTitle) << test.fMode;
		VRefPtr<VImage> expected = picture(test.fTitle, 0, nullptr);
		ASSERT_TRUE(shown && expected);
		EXPECT_EQ(DifferingPixels(*shown, *expected), 0u) << test.fMode;
	}
	VRefPtr<VImage> go = picture("Go", 0, nullptr), variable = picture("vTotal", 0, nullptr);
	EXPECT_GT(DifferingPixels(*go, *variable), 10u) << "the two titles draw apart";
	// With a localization, mode 1 resolves the title as a reference; the other modes do not.
	{
		LocalizedHostDatabase host;
		const struct {
			const char* fFormat;
			int32_t fMode;
			const char* fTitle;
		} kLocalized[] = { { ":xliff:Hello", 1, "Hello" }, { ":12,3", 1, "three" }, { ":xliff:Missing", 1, ":xliff:Missing" }, { ":xliff:Hello", 0, ":xliff:Hello" }, { ":xliff:Hello", 2, "vTotal" } };
		for (const auto& test : kLocalized) {
			SCOPED_TRACE(std::string(test.fFormat) + " " + std::to_string(test.fMode));
			std::string title;
			VRefPtr<VImage> shown = picture(test.fFormat, test.fMode, &title);
			EXPECT_EQ(title, test.fTitle);
			VRefPtr<VImage> expected = picture(test.fTitle, 0, nullptr);
			ASSERT_TRUE(shown && expected);
			EXPECT_EQ(DifferingPixels(*shown, *expected), 0u);
		}
	}
	if (ownManager)
		VI_Manager::Destroy();
}

// Variables draw as their widgets: a button its title, a tab control one tab a choice (one for
// its variable while the list is empty), a plug-in area its placeholder picture and its variable,
// an input its variable.
TEST(VarDrawing, WidgetsTitlesTabsAndPlaceholders)
{
	const bool ownManager = VI_Manager::Get() == nullptr;
	ASSERT_NE(VI_Manager::Create(), nullptr);
	VarBytes b(false);
	const std::string choices = b.Word(3) + std::string("\x01" "A" "\x01" "B" "\x01" "C", 6);
	const struct {
		const char* fCase;
		uint32_t fKind;
		std::string fFormat, fChoices, fOtherFormat, fOtherChoices;
	} kPairs[] = {
		{ "a button's title", 2, "Go", "", "", "" },
		{ "a check box's title", 4, "Yes", "", "", "" },
		{ "a tab a choice", 16, "", choices, "", "" },
		{ "a plug-in area's text", 11, "pl", "", "pl", b.Word(0) },
	};
	for (const auto& test : kPairs) {
		SCOPED_TRACE(test.fCase);
		VRefPtr<VImage> one = PictureOf(test.fKind, test.fFormat, test.fChoices);
		VRefPtr<VImage> other = PictureOf(test.fKind, test.fOtherFormat, test.fOtherChoices);
		ASSERT_TRUE(one && other);
		// The form's picture from its origin: the object at 10, 5 to 110, 25.
		ASSERT_EQ(one->GetWidth(), 110);
		ASSERT_EQ(one->GetHeight(), 25);
		if (test.fKind == 11) {
			// The placeholder's mark, and its text: the same for an empty list.
			const auto mark = one->GetPixel(15, 10);
			EXPECT_TRUE(mark.fBlue > 0x80 && mark.fRed < 0x80) << int(mark.fRed) << " " << int(mark.fBlue);
			EXPECT_EQ(one->GetPixel(19, 15).fRed, 0xFF) << "the placeholder picture's plug, drawn over its mark";
			EXPECT_EQ(DifferingPixels(*one, *other), 0u);
			size_t dark = 0;
			for (int32_t x = 32; x < 110; ++x)
				for (int32_t y = 7; y < 23; ++y)
					dark += one->GetPixel(x, y).fRed < 0x80;
			EXPECT_GT(dark, 10u) << "the variable's text";
		} else {
			EXPECT_GT(DifferingPixels(*one, *other), 10u);
		}
	}
	if (ownManager)
		VI_Manager::Destroy();
}

} // namespace

namespace {

// Chunks missing their later members: a tree list without the marker gets variant 1, and
// without the method its vertical bar, opaque; an input without the method showing a bar is
// opaque and, unless it shows pictures, drags and drops; a chunk holding the method keeps
// what it says.
TEST(VarChunks, ShortChunkCorrections)
{
	VarBytes b(false);
	auto body = [&b](uint32_t inKind) {
		const std::string chunk = b.Full("", inKind);
		uint32_t length = 0;
		std::memcpy(&length, chunk.data() + 4, 4);
		return chunk.substr(8, length);
	};
	auto beforeMethod = [&body](uint32_t inKind, char inValueType) {
		std::string cut = body(inKind);
		cut.resize(cut.size() - 9);
		cut[cut.size() - 2] = inValueType;
		return cut;
	};
	const struct {
		const char* fCase;
		std::string fBody;
		int16_t fVariant;
		uint8_t fVerticalBar;
		bool fOpaque, fDragDrop;
	} kCases[] = {
		{ "a tree list after its kind block", b.Common() + b.Block(23), 1, 1, true, false },
		{ "a whole tree list", body(23), 2, 1, false, true },
		{ "an input before its method", beforeMethod(0, 0), 2, 1, true, true },
		{ "a picture input before its method", beforeMethod(0, 3), 2, 1, true, false },
		{ "a check box before its method", beforeMethod(4, 0), 2, 1, false, false },
		{ "a whole input", body(0), 2, 1, false, true },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.fCase);
		VarData data(b.Form({ b.Chunk("VAR ", test.fBody) }));
		VLayoutDocument document(nullptr, 0);
		ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		const VarObject& var = VarAt(document, 0);
		EXPECT_EQ(var.GetPainterVariant(), test.fVariant);
		EXPECT_EQ(var.GetVerticalBar(), test.fVerticalBar);
		EXPECT_EQ(var.IsOpaque(), test.fOpaque);
		EXPECT_EQ(var.GetAutomaticDrag(), test.fDragDrop);
		EXPECT_EQ(var.GetAutomaticDrop(), test.fDragDrop);
		// The record a compilation makes takes the corrected variant.
		MemHandle form = nullptr;
		ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, form));
		EXPECT_EQ(GetObjectRecord(GetFormPage(form, 1)->fFirst)->fBorder, test.fVariant);
		DisposeFormHeaderRecord(form);
	}
}

} // namespace

namespace {

// A chunk that stores no value type takes its kind's: the choice kinds integers, inputs and
// lists what their format gives; an older record too. A stored value type stands.
TEST(VarChunks, ValueTypeOfTheKindWhenNoneIsStored)
{
	VarBytes b(false);
	const struct {
		uint32_t fKind;
		const char* fFormat;
		uint8_t fValueType;
	} kCases[] = {
		{ 2, "#", 9 },	  // a button
		{ 0, "###0", 1 }, // an input of a number format
		{ 0, "abc", 0 },  // of a text
		{ 0, "|Filter", 0 },
		{ 25, "0.00", 1 }, // a combo box of numbers
		{ 16, "#", 0 },	 // a tab control: 1 is no tab's type
		{ 10, "#", 10 }, // a graphic area
		{ 17, "#", 12 }, // a picture menu
		{ 39, "", 38 },
	};
	for (const auto& test : kCases) {
		VarData data(b.Form({ b.Chunk("VAR ", b.Common(test.fFormat) + b.Block(test.fKind)) }));
		VLayoutDocument document(nullptr, 0);
		ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		EXPECT_EQ(VarAt(document, 0).GetValueType(), test.fValueType) << test.fKind << " " << test.fFormat;
		MemHandle form = nullptr;
		ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, form));
		EXPECT_EQ(GetObjectRecord(GetFormPage(form, 1)->fFirst)->fValueKind, test.fValueType) << test.fKind << " compiled";
		DisposeFormHeaderRecord(form);
	}
	// Stored, it stands: the whole chunk's boolean (6) on a check box.
	VarData whole(b.Form({ b.Full("") }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(whole.fHandle, -1));
	EXPECT_EQ(VarAt(document, 0).GetValueType(), 6);
}

} // namespace

namespace {

// Kind 15 taken through SetKind is an input (0): a chunk without its value type, an older
// record; a chunk storing its value type keeps the kind as stored. Object and record agree.
TEST(VarChunks, KindFifteenThroughSetKind)
{
	VarBytes b(false);
	const struct {
		const char* fCase;
		std::string fChunk;
		int32_t fKind;
	} kCases[] = {
		{ "without a value type", b.Chunk("VAR ", b.Common("#") + b.Block(15)), 0 },
		{ "with a value type", b.Full("", 15), 15 },
		{ "an input without a value type", b.Chunk("VAR ", b.Common("#") + b.Block(0)), 0 },
	};
	for (const auto& test : kCases) {
		VarData data(b.Form({ test.fChunk }));
		VLayoutDocument document(nullptr, 0);
		ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		EXPECT_EQ(VarAt(document, 0).GetVariableKind(), test.fKind) << test.fCase;
		MemHandle form = nullptr;
		ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, form));
		EXPECT_EQ(GetObjectRecord(GetFormPage(form, 1)->fFirst)->fObjectType, test.fKind) << test.fCase << " compiled";
		DisposeFormHeaderRecord(form);
	}
	auto word = [](int16_t inValue) { return std::string{ char(inValue & 0xFF), char(uint16_t(inValue) >> 8) }; };
	for (const char kind : { '\x0F', '\x02' }) {
		std::string record = word(40) + word(20) + word(60) + word(120) + std::string("\x04vSum", 5) + std::string(7, '\0') + word(3) + word(1) + word(10) + std::string("\x01\x00", 2)
			+ word(0) + word(0) + std::string(1, kind) + std::string(1, '\0') + word(0) + std::string(1, '\x01') + std::string(1, '\0') + word(0) + word(0) + std::string("\x00\x00", 2) + word(0) + word(0);
		VarObject v(*FindLayoutObjectKind(MakeIFFID("VAR ")));
		ASSERT_EQ(v.ReadBinary(reinterpret_cast<const uint8_t*>(record.data()), int32_t(record.size())), int32_t(record.size()));
		EXPECT_EQ(v.GetVariableKind(), kind == '\x0F' ? 0 : 2) << "an older record of kind " << int(kind);
	}
}

// Variables whose chunk ends before the events react to their kind's newer default events, in
// the object and in the compiled record; an older record's events flag chooses the set.
TEST(VarChunks, DefaultEventsOfTheKind)
{
	constexpr int32_t kOnLoad = 1, kOnClick = 4, kOnPluginArea = 19, kOnDataChange = 20;
	auto eventsOf = [](const EventSet& inSet) {
		std::vector<int32_t> numbers;
		for (int32_t number = 0; number < 64; ++number) {
			if (IsEventInSet(inSet, number))
				numbers.push_back(number);
		}
		return numbers;
	};
	VarBytes b(false);
	const struct {
		uint32_t fKind;
		std::vector<int32_t> fEvents;
	} kCases[] = {
		{ 2, { kOnLoad, kOnClick } },
		{ 0, { kOnLoad, kOnDataChange } },
		{ 11, { kOnLoad, kOnPluginArea } },
		{ 5, { kOnLoad, kOnClick } }, // read as 26
		{ 33, { kOnLoad } },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.fKind);
		// The chunk ends right after the painter code and variant.
		VarData data(b.Form({ b.Chunk("VAR ", b.Common() + b.Block(test.fKind) + b.Long(6) + b.Word(0)) }));
		VLayoutDocument document(nullptr, 0);
		ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		EXPECT_EQ(eventsOf(VarAt(document, 0).GetEvents()), test.fEvents);
		EXPECT_EQ(eventsOf(GetDefaultEventsOfKind(test.fKind == 5 ? 26 : int32_t(test.fKind), true)), test.fEvents);
		MemHandle form = nullptr;
		ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, form));
		EXPECT_EQ(eventsOf(GetObjectRecord(GetFormPage(form, 1)->fFirst)->fEvents), test.fEvents);
		DisposeFormHeaderRecord(form);
	}
	// Stored events stand, even none.
	VarData whole(b.Form({ b.Full("") }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(whole.fHandle, -1));
	EXPECT_EQ(eventsOf(VarAt(document, 0).GetEvents()), (std::vector<int32_t>{ 4, 39 }));
	EXPECT_EQ(eventsOf(GetDefaultEventsOfKind(2, false)), (std::vector<int32_t>{ kOnClick }));
}

// Objects of an older format version are corrected once read: the entry flags (the packed byte's
// low bits, 247 and 248) and event 20 of kinds 24 and 26, in the object and the compiled record
// alike; the current version keeps what was stored, and writes it back.
TEST(VarChunks, OlderFormatVersionsCorrectEnterabilityAndEvents)
{
	constexpr uint32_t kEvent20 = uint32_t(1) << 20;
	const struct {
		int16_t fVersion;
		uint32_t fKind;
		uint8_t fPacked;
		bool f247, f248, fEvent20;
	} kCases[] = {
		{ 6, 4, 0x05, true, false, true },
		{ 6, 24, 0x02, false, true, true },
		{ 4, 26, 0x05, true, false, true },
		{ 3, 24, 0x05, true, false, false },
		{ 3, 4, 0x05, true, false, true },
		{ 2, 4, 0x05, false, true, true }, // the second follows, then a check box is not enterable
		{ 2, 0, 0x05, true, true, true },
		{ 2, 26, 0x01, true, true, false },
		{ 2, 11, 0x00, false, false, true },
		{ 1, 0, 0x00, false, false, true },
		{ 0, 0, 0x00, true, true, true },
		{ 0, 2, 0x00, false, true, true },
	};
	for (bool big : { false, true }) {
		VarBytes b(big);
		for (const auto& test : kCases) {
			SCOPED_TRACE(testing::Message() << "version " << test.fVersion << ", kind " << test.fKind << (big ? ", big" : ""));
			// No action: the compilation may read the chunk in place.
			VarData data(b.Form({ b.Full("", test.fKind, "#", test.fPacked, 0x10 | kEvent20, 0) }, 0x000F, test.fVersion));
			VLayoutDocument document(nullptr, 0);
			ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
			const VarObject& v = VarAt(document, 0);
			EXPECT_EQ(v.GetEntryFlag(247), test.f247);
			EXPECT_EQ(v.GetEntryFlag(248), test.f248);
			EXPECT_EQ(IsEventInSet(v.GetEvents(), 20), test.fEvent20);
			EXPECT_TRUE(IsEventInSet(v.GetEvents(), 4));
			MemHandle form = nullptr;
			ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, form));
			EXPECT_EQ(GetObjectRecord(GetFormPage(form, 1)->fFirst)->fEvents, v.GetEvents());
			DisposeFormHeaderRecord(form);
			// Written as version 6, the corrected flags read back as they are.
			VarData out("");
			ASSERT_TRUE(document.WriteLayoutIFF(out.fHandle, true));
			VLayoutDocument again(nullptr, 0);
			ASSERT_TRUE(again.ReadFormData(out.fHandle, -1));
			EXPECT_EQ(VarAt(again, 0).GetEntryFlag(247), test.f247);
			EXPECT_EQ(VarAt(again, 0).GetEntryFlag(248), test.f248);
			EXPECT_EQ(VarAt(again, 0).GetEvents(), v.GetEvents());
		}
	}
}

// An older record of a button: its events flag set gives the older defaults, clear the newer.
TEST(VarChunks, OlderRecordsEventsFlag)
{
	auto word = [](int16_t inValue) { return std::string{ char(inValue & 0xFF), char(uint16_t(inValue) >> 8) }; };
	for (char flag : { '\0', '\x01' }) {
		std::string record = word(40) + word(20) + word(60) + word(120) + std::string("\x04vSum", 5) + std::string(7, '\0') + word(3) + word(1) + word(10) + std::string("\x01\x00", 2)
			+ word(0) + word(0) + std::string("\x02\x00", 2) + word(0) + std::string(1, '\x01') + std::string(1, flag) + word(0) + word(0) + std::string("\x00\x00", 2) + word(0) + word(0);
		VarObject v(*FindLayoutObjectKind(MakeIFFID("VAR ")));
		ASSERT_EQ(v.ReadBinary(reinterpret_cast<const uint8_t*>(record.data()), int32_t(record.size())), int32_t(record.size()));
		EXPECT_EQ(v.GetEvents(), GetDefaultEventsOfKind(2, flag == 0)) << int(flag);
		EXPECT_TRUE(IsEventInSet(v.GetEvents(), 4));
		EXPECT_EQ(IsEventInSet(v.GetEvents(), 1), flag == 0);
	}
}

} // namespace

namespace {

// A choice list read in either order is the same list, and is written back in the program's
// order, which reads again as that list.
TEST_P(VarOrders, ChoiceListsWrittenBackInTheProgramsOrder)
{
	VarBytes b(GetParam());
	const std::string list = b.Word(2) + std::string("\x03One\x03Two", 8);
	VarData data(b.Form({ b.Full(b.Tail(u"")), b.Chunk("DfSt", list) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	EXPECT_EQ(VarAt(document, 0).GetChoiceListText().ToUTF8(), "One\rTwo");
	VarData out("");
	ASSERT_TRUE(document.WriteLayoutIFF(out.fHandle, true));
	const std::string written = out.Bytes();
	const size_t at = written.find("tSfD");
	ASSERT_NE(at, std::string::npos);
	EXPECT_EQ(written.substr(at + 8, 10), std::string("\x02\x00\x03One\x03Two", 10));
	VLayoutDocument again(nullptr, 0);
	ASSERT_TRUE(again.ReadFormData(out.fHandle, -1));
	EXPECT_EQ(VarAt(again, 0).GetChoiceListText().ToUTF8(), "One\rTwo");
}

} // namespace

namespace {

// An object method's code kept after its object ("CCQz", a tokens stream) is written back in the
// program's order, whichever order it was read in; a stream of the other order that does not
// turn goes, one of the program's order is kept as read.
TEST_P(VarOrders, MethodCodeWrittenBackInTheProgramsOrder)
{
	int32_t result = 0;
	VRefPtr<VQzTokens> tokens(TokenizeText(VString("vA:=vB+1"), 0, &result), false);
	ASSERT_TRUE(tokens) << result;
	VTokensStreamBuffer native, high;
	ASSERT_TRUE(tokens->WriteToBuffer(native, true, false));
	ASSERT_TRUE(tokens->WriteToBuffer(high, true, true));
	const std::string nativeStream(static_cast<const char*>(native.GetDataPtr()), native.GetDataSize());
	const std::string highStream(static_cast<const char*>(high.GetDataPtr()), high.GetDataSize());
	ASSERT_NE(nativeStream, highStream);
	VarBytes b(GetParam());
	const std::string stored = GetParam() ? highStream : nativeStream;
	std::string malformed = stored.substr(0, 12);
	malformed[GetParam() ? 9 : 8] = 5; // five records announced, none there
	const struct {
		std::string fChunk;
		bool fKept;
		std::string fWritten;
	} kCases[] = { { stored, true, nativeStream }, { malformed, !GetParam(), malformed } };
	for (const auto& test : kCases) {
		VarData data(b.Form({ b.Full(""), b.Chunk("CCQz", test.fChunk) }));
		VLayoutDocument document(nullptr, 0);
		ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		VarData written("");
		ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true));
		const size_t at = written.Bytes().find("zQCC");
		EXPECT_EQ(at != std::string::npos, test.fKept) << test.fChunk.size();
		if (at != std::string::npos && test.fKept) {
			EXPECT_EQ(written.Bytes().substr(at + 8, test.fWritten.size()), test.fWritten);
		}
	}
}

} // namespace

namespace {

// The best size by kind, from a rectangle of 40 by 20 or an empty one; then the snapped size,
// whole lines for inputs and scrollable areas only.
TEST(VarSizing, BestSizeByKindAndWholeLines)
{
	VarBytes b(false);
	auto document = [&](uint32_t inKind, const std::string& inFormat, int16_t inWidth, int16_t inHeight) {
		auto made = std::make_unique<std::pair<VarData, VLayoutDocument>>(std::piecewise_construct, std::forward_as_tuple(b.Form({ b.Full("", inKind, inFormat) })), std::forward_as_tuple(nullptr, 0));
		EXPECT_TRUE(made->second.ReadFormData(made->first.fHandle, -1)) << made->second.GetLastError();
		auto& variable = const_cast<VarObject&>(VarAt(made->second, 0));
		MacRect rect = variable.GetRect();
		rect.fRight = int16_t(rect.fLeft + inWidth);
		rect.fBottom = int16_t(rect.fTop + inHeight);
		variable.SetRect(rect);
		return made;
	};
	int16_t line = 0;
	{
		auto probe = document(0, "#", 40, 20);
		int16_t ascent = 0;
		VarAt(probe->second, 0).GetFontSpecMetrics(nullptr, VarAt(probe->second, 0).GetFontSpec(), line, ascent);
	}
	ASSERT_GT(line, 1);
	ASSERT_LT(line, 20);
	const struct {
		const char* fCase;
		uint32_t fKind;
		int16_t fWidth, fHeight, fBestWidth, fBestHeight;
	} kCases[] = {
		{ "an input", 0, 40, 20, 100, int16_t(20 / line * line) },
		{ "an input lower than a line", 0, 40, 1, 100, line },
		{ "a scrollable area", 6, 40, 20, 40, int16_t((65 + line - 1) / line * line) },
		{ "a tab control without width", 16, 0, 20, 150, int16_t(line + 50) },
		{ "an empty plug-in area", 11, 0, 0, 150, 65 },
		{ "a plug-in area", 11, 40, 20, 40, 20 },
		{ "a thin indicator", 12, 40, 10, 40, 16 },
		{ "an empty indicator", 12, 0, 0, 150, 65 },
		{ "an empty splitter", 29, 0, 0, 5, 100 },
		{ "an empty kind 30", 30, 0, 0, 5, 5 },
		{ "an empty picture area", 10, 0, 0, 20, 20 },
		{ "an empty picture button", 17, 0, 0, 1, 1 },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.fCase);
		auto made = document(test.fKind, "#", test.fWidth, test.fHeight);
		int16_t width = 0, height = 0;
		VarAt(made->second, 0).GetSize(width, height);
		EXPECT_EQ(width, test.fBestWidth);
		EXPECT_EQ(height, test.fBestHeight);
	}
	const struct {
		uint32_t fKind;
		int16_t fHeight;
		bool fSnap;
		int16_t fResult;
	} kSnaps[] = {
		{ 0, int16_t(2 * line + 1), true, int16_t(2 * line) },
		{ 23, 1, true, line },
		{ 6, int16_t(3 * line - 1), true, int16_t(2 * line) },
		{ 0, int16_t(2 * line + 1), false, int16_t(2 * line + 1) },
		{ 2, int16_t(2 * line + 1), true, int16_t(2 * line + 1) },
		{ 2, 0, true, 1 },
	};
	for (const auto& test : kSnaps) {
		auto made = document(test.fKind, "#", 40, 20);
		int16_t width = -2, height = test.fHeight;
		VarAt(made->second, 0).ConstrainSize(nullptr, width, height, test.fSnap);
		EXPECT_EQ(width, 1);
		EXPECT_EQ(height, test.fResult) << test.fKind << " " << test.fHeight << " " << test.fSnap;
	}
}

// Buttons and check boxes take the size their painter measures with their title; a list its
// measured height and a width of 100.
TEST(VarSizing, WidgetsMeasuredWithTheirTitle)
{
	const bool ownManager = VI_Manager::Get() == nullptr;
	ASSERT_NE(VI_Manager::Create(), nullptr);
	VarBytes b(false);
	auto best = [&](uint32_t inKind, const std::string& inFormat) {
		VarData data(b.Form({ b.Full("", inKind, inFormat) }));
		VLayoutDocument document(nullptr, 0);
		EXPECT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		std::pair<int16_t, int16_t> size;
		VarAt(document, 0).GetSize(size.first, size.second);
		return size;
	};
	for (uint32_t kind : { 2u, 4u }) {
		SCOPED_TRACE(kind);
		const auto shortTitle = best(kind, "Go"), longTitle = best(kind, "Go on to the next page of the form");
		EXPECT_GT(shortTitle.first, 1);
		EXPECT_GT(longTitle.first, shortTitle.first + 50);
		EXPECT_EQ(longTitle.second, shortTitle.second);
		EXPECT_NE(shortTitle, (std::pair<int16_t, int16_t>(100, 20))) << "measured, not the rectangle";
	}
	const auto list = best(5, "#");
	EXPECT_EQ(list.first, 100);
	EXPECT_GT(list.second, 1);
	if (ownManager)
		VI_Manager::Destroy();
}

} // namespace

namespace {

// A plug-in host knowing one area command, "%Fake_Area": it logs each event, answers the open
// event with 608 (the newer protocol) unless told to speak the older one, paints green into a
// draw's context and answers 102 when told to draw, and hands over its data on a fetch.
class FakeLayoutAreas final : public VNoFormPluginAreas {
public:
	bool CallAreaInLayout(PluginLayoutArea& ioArea, PluginLayoutEvent& ioEvent) override
	{
		if (!ioArea.fCommand.EqualToString(VString("%Fake_Area"), false))
			return VNoFormPluginAreas::CallAreaInLayout(ioArea, ioEvent);
		fEvents.push_back(ioEvent.fWhat);
		auto* block = reinterpret_cast<PluginAreaParameters*>(ioEvent.fMessage);
		switch (ioEvent.fWhat) {
			case kLayoutAreaOpen:
				fOpenSignature = block->fSignature;
				ioEvent.fMessage = fOlder ? 0 : kLayoutAreaOpenTest;
				ioArea.fReference = 77;
				break;
			case kLayoutAreaOpenTest: ioEvent.fMessage = kLayoutAreaOpenTest; break;
			case kLayoutAreaDraw:
			case kLayoutAreaDrawOld:
				fRect = { ioArea.fTop, ioArea.fLeft, ioArea.fBottom, ioArea.fRight };
				fReference = ioArea.fReference;
				if (fDraw && block->fDrawing) {
					block->fDrawing->SetFillColor(VColor::FromRGB(0x00C000));
					block->fDrawing->FillRect({ 0, 0, double(ioArea.fRight - ioArea.fLeft), double(ioArea.fBottom - ioArea.fTop) });
					ioEvent.fMessage = kLayoutAreaDrew;
				}
				break;
			case kLayoutAreaFetchData:
			case kLayoutAreaFetchDataOld:
				fFetchedSize = block->fDataSize;
				block->fData = fData.data();
				block->fDataSize = int32_t(fData.size());
				ioEvent.fModifiers = fFetchAnswer;
				break;
			case kLayoutAreaGiveDataBack:
			case kLayoutAreaGiveDataBackOld: fGivenBack = reinterpret_cast<void*>(ioEvent.fMessage); break;
			default: break;
		}
		return true;
	}
	std::vector<int16_t> fEvents;
	bool fOlder = false, fDraw = true;
	int16_t fOpenSignature = 0;
	std::vector<int16_t> fRect;
	int32_t fReference = 0;
	std::string fData = "private";
	int16_t fFetchAnswer = kLayoutAreaFetchData;
	int32_t fFetchedSize = -1;
	void* fGivenBack = nullptr;
};

struct LayoutAreaFixture : ::testing::Test {
	FakeLayoutAreas fAreas;
	StServiceInstaller<IFormPluginAreas> fInstalled{ FormPluginAreasSlot(), &fAreas };
	VarBytes fBytes{ false };

	// A form holding one plug-in area of the command at 10, 5 to 110, 25.
	std::unique_ptr<VLayoutDocument> ReadArea(const std::string& inCommand, uint32_t inKind = VarObject::kPluginAreaKind)
	{
		VarData data(fBytes.Form({ fBytes.Full("", inKind, inCommand) }));
		auto document = std::make_unique<VLayoutDocument>(nullptr, 0);
		EXPECT_TRUE(document->ReadFormData(data.fHandle, -1)) << document->GetLastError();
		return document;
	}
};

// Drawn: opened once (605 with the block's signature and the ticks), then one draw a picture;
// the plug-in's drawing shows over exactly the rectangle when it answers 102, the placeholder
// when it does not; the reference it gave on opening comes back with each event.
TEST_F(LayoutAreaFixture, ThePluginDrawsItsAreaWhenItAnswersThatItDrew)
{
	const bool ownManager = VI_Manager::Get() == nullptr;
	ASSERT_NE(VI_Manager::Create(), nullptr);
	for (const bool draws : { true, false }) {
		SCOPED_TRACE(draws ? "drawn" : "not drawn");
		fAreas.fEvents.clear();
		fAreas.fDraw = draws;
		std::unique_ptr<VLayoutDocument> document = ReadArea("%Fake_Area");
		VRefPtr<VImage> first = document->RenderPicture(false, 1, true, true, nullptr, 0);
		VRefPtr<VImage> second = document->RenderPicture(false, 1, true, true, nullptr, 0);
		ASSERT_TRUE(first && second);
		EXPECT_EQ(fAreas.fEvents, (std::vector<int16_t>{ kLayoutAreaOpen, kLayoutAreaDraw, kLayoutAreaDraw }));
		EXPECT_EQ(fAreas.fOpenSignature, 0x660);
		EXPECT_EQ(fAreas.fRect, (std::vector<int16_t>{ 5, 10, 25, 110 }));
		EXPECT_EQ(fAreas.fReference, 77);
		const auto inside = first->GetPixel(12, 7), corner = first->GetPixel(109, 24), outside = first->GetPixel(9, 4);
		if (draws) {
			EXPECT_TRUE(inside.fGreen == 0xC0 && inside.fRed == 0 && corner.fGreen == 0xC0) << int(inside.fRed) << " " << int(inside.fGreen);
			EXPECT_NE(outside.fGreen, 0xC0) << "nothing past the rectangle";
		} else {
			EXPECT_EQ(first->GetPixel(19, 15).fRed, 0xFF) << "the placeholder picture's plug";
		}
		EXPECT_EQ(DifferingPixels(*first, *second), 0u);
	}
	if (ownManager)
		VI_Manager::Destroy();
}

// Closing: 606 goes on a kind change and with the object only when the area was opened; an
// area whose command no plug-in has is never opened (the host's message 4444) and draws its
// placeholder.
TEST_F(LayoutAreaFixture, OnlyAnOpenedAreaIsToldItCloses)
{
	{
		std::unique_ptr<VLayoutDocument> document = ReadArea("%Fake_Area");
		auto& var = const_cast<VarObject&>(VarAt(*document, 0));
		var.OpenPluginArea();
		var.OpenPluginArea();
		ASSERT_TRUE(var.IsPluginAreaOpened());
		var.SetKind(0, false);
		EXPECT_FALSE(var.IsPluginAreaOpened());
		EXPECT_EQ(fAreas.fEvents, (std::vector<int16_t>{ kLayoutAreaOpen, kLayoutAreaClose }));
		var.SetKind(VarObject::kPluginAreaKind, false);
		var.OpenPluginArea();
		EXPECT_EQ(fAreas.fEvents.back(), kLayoutAreaOpen) << "opened again after the kind came back";
		fAreas.fEvents.clear();
	}
	EXPECT_EQ(fAreas.fEvents, (std::vector<int16_t>{ kLayoutAreaClose })) << "the object going away";
	fAreas.fEvents.clear();
	{
		std::unique_ptr<VLayoutDocument> document = ReadArea("%Nobody_Area");
		const VarObject& var = VarAt(*document, 0);
		var.OpenPluginArea();
		EXPECT_FALSE(var.IsPluginAreaOpened());
		EXPECT_FALSE(var.IsPluginAreaOpenable());
		EXPECT_FALSE(var.SendPluginAreaData());
		PluginLayoutArea area;
		area.fCommand = VString("%Nobody_Area");
		PluginLayoutEvent event;
		EXPECT_FALSE(FormPluginAreasSlot().Get().CallAreaInLayout(area, event));
		EXPECT_EQ(event.fMessage, 4444);
	}
	EXPECT_TRUE(fAreas.fEvents.empty());
}

// The open test and the private data by protocol: the newer one answers 608 and fetches with
// 609, the bytes kept and the address given back with 610; the older one (no 608 to the open
// event) is not openable here and fetches with 600, answered 0x600; a fetch answered otherwise
// keeps the data as it was.
TEST_F(LayoutAreaFixture, TheOpenTestAndThePrivateDataFollowTheProtocol)
{
	const struct {
		const char* fCase;
		bool fOlder;
		int16_t fAnswer;
		bool fOpenable, fFetched;
		std::vector<int16_t> fEvents; // after the open
	} kCases[] = {
		{ "newer", false, kLayoutAreaFetchData, true, true, { kLayoutAreaOpenTest, kLayoutAreaFetchData, kLayoutAreaGiveDataBack, kLayoutAreaFetchData, kLayoutAreaGiveDataBack } },
		{ "older", true, kLayoutAreaFetchedOld, false, true, { kLayoutAreaFetchDataOld, kLayoutAreaGiveDataBackOld, kLayoutAreaFetchDataOld, kLayoutAreaGiveDataBackOld } },
		{ "a fetch answered otherwise", false, 0, true, false, { kLayoutAreaOpenTest, kLayoutAreaFetchData, kLayoutAreaFetchData } },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.fCase);
		fAreas.fEvents.clear();
		fAreas.fOlder = test.fOlder;
		fAreas.fFetchAnswer = test.fAnswer;
		fAreas.fGivenBack = nullptr;
		std::unique_ptr<VLayoutDocument> document = ReadArea("%Fake_Area");
		const VarObject& var = VarAt(*document, 0);
		EXPECT_EQ(var.IsPluginAreaOpenable(), test.fOpenable);
		EXPECT_EQ(var.SendPluginAreaData(), test.fFetched);
		fAreas.fData = "again";
		EXPECT_EQ(var.SendPluginAreaData(), test.fFetched);
		std::vector<int16_t> expected{ kLayoutAreaOpen };
		expected.insert(expected.end(), test.fEvents.begin(), test.fEvents.end());
		EXPECT_EQ(fAreas.fEvents, expected);
		if (test.fFetched) {
			EXPECT_EQ(std::string(var.GetPluginAreaData().begin(), var.GetPluginAreaData().end()), "again");
			EXPECT_EQ(fAreas.fFetchedSize, 7) << "the second fetch is handed the data the first kept";
			EXPECT_EQ(fAreas.fGivenBack, fAreas.fData.data());
		} else {
			EXPECT_TRUE(var.GetPluginAreaData().empty());
			EXPECT_EQ(fAreas.fGivenBack, nullptr);
		}
		fAreas.fData = "private";
	}
}

} // namespace
