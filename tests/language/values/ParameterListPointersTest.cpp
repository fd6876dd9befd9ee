#include "ValueFormSamples.h"

#include "values/HandleStream.h"
#include "values/LanguageValueBinary.h"
#include "values/LanguageValueHooks.h"
#include "values/VLanguageParameterList.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"

#include <gtest/gtest.h>

#include <map>

using namespace ulmo;

namespace {

// STAND-IN for the language context's variables until the contexts install theirs: the
// sender's variables by name, the receiving call's variable store, and the assignments made
// after the call.
std::map<std::string, int32_t> sSenderVariables;
std::map<std::string, int32_t> sCallVariables;
std::map<std::string, int32_t> sAssigned;

std::string NameOf(const uBYTE* inPascal)
{
	return std::string(reinterpret_cast<const char*>(inPascal + 1), inPascal[0]);
}

// STAND-IN for the language contexts: the sender's variables, the call's own variables and
// the assignments back, in maps; pointers rebound into a frame carry the frame's mark.
struct StandInContexts : VNoValueContexts {
	bool GetVariableByName(VDBLanguageContext*, uBYTE, const uBYTE* inName, LanguageValue& outValue) override
	{
		auto found = sSenderVariables.find(NameOf(inName));
		if (found == sSenderVariables.end())
			return false;
		MakeLongCell(outValue, found->second);
		return true;
	}
	int32_t SetVariableValue(VQzVariables*, const VCollator*, const uBYTE* inName, LanguageValue& ioValue, int32_t) override
	{
		sCallVariables[NameOf(inName)] = CellGet<int32_t>(&ioValue, kValueOffset);
		ClearLanguageValue(ioValue);
		return 0;
	}
	int32_t SetVariableByName(VDBLanguageContext*, uBYTE, const uBYTE* inName, const LanguageValue& inValue, int32_t) override
	{
		sAssigned[NameOf(inName)] = CellGet<int32_t>(&inValue, kValueOffset);
		return 0;
	}
	VQzPointer* MakeVariablePointer(uBYTE inScope, const uBYTE* inName, int32_t inIndex1, int32_t inIndex2, void* inFrame) override
	{
		if (!fFrame)
			return VNoValueContexts::MakeVariablePointer(inScope, inName, inIndex1, inIndex2, inFrame);
		EXPECT_EQ(inFrame, fFrame);
		return VQzPointer::MakeVariable(inScope, VString((NameOf(inName) + "@frame").c_str()));
	}
	void* fFrame = nullptr;
};

class ParameterListPointers : public ::testing::Test {
protected:
	void SetUp() override
	{
		sSenderVariables = { { "vA", 11 }, { "vB", 22 } };
		sCallVariables.clear();
		sAssigned.clear();
	}
	StandInContexts fContexts;
	StServiceInstaller<ILanguageValueContexts> fInstalled{ LanguageValueContextsSlot(), &fContexts };
};

void SetPointer(VLanguageParameterList& ioList, int32_t inIndex, VQzPointer* inPointer)
{
	LanguageValue cell;
	std::memset(&cell, 0, sizeof(cell));
	cell.fKind = lkPointer;
	SetCellReference(cell, inPointer);
	ioList.SetValue(inIndex, cell);
}

std::string Sent(const VLanguageParameterList& inList)
{
	VPtrStream out;
	EXPECT_EQ(out.OpenWriting(), VE_OK);
	EXPECT_EQ(inList.WriteWithPointersToStream(out, nullptr), VE_OK);
	EXPECT_EQ(out.CloseWriting(), VE_OK);
	return std::string(static_cast<const char*>(out.GetDataPtr()), size_t(out.GetSize()));
}

std::string PointerCell(const char* inName, uBYTE inScope = 0)
{
	HandleStream out;
	InitOutputHandleStream(out, false, true);
	uBYTE name[32];
	name[0] = uBYTE(std::strlen(inName));
	std::memcpy(name + 1, inName, name[0]);
	AppendHandleStreamByte(out, lkPointer);
	AppendHandleStreamByte(out, 1);
	AppendHandleStreamLong(out, -1);
	AppendHandleStreamLong(out, -1);
	AppendHandleStreamLong(out, name[0] + 2);
	AppendHandleStreamByte(out, inScope);
	AppendHandleStreamPString(out, name);
	std::string bytes(*out.fHandle, size_t(out.fLength));
	DisposeHandleStream(out);
	return bytes;
}

std::string LongCell(int32_t inValue)
{
	return std::string("\x09", 1) + std::string(reinterpret_cast<const char*>(&inValue), 4);
}

std::string Block(int32_t inCount, const std::string& inCells)
{
	int32_t length = int32_t(inCells.size());
	return std::string(reinterpret_cast<const char*>(&inCount), 4) + std::string(reinterpret_cast<const char*>(&length), 4) + inCells;
}

TEST_F(ParameterListPointers, OnlyTheResultCellSendsNoCells)
{
	VLanguageParameterList list(1, lkLongInteger);
	EXPECT_EQ(Sent(list), Block(1, ""));
}

TEST_F(ParameterListPointers, SharedVariablesTravelOnceAndLandInTheCall)
{
	VLanguageParameterList list(5, lkUndefined);
	SetPointer(list, 1, VQzPointer::MakeVariable(0, VString("vA")));
	SetPointer(list, 2, VQzPointer::MakeVariable(0, VString("vA")));
	SetPointer(list, 3, VQzPointer::MakeField(3, 4));
	list.SetLong(4, 99);
	std::string fieldCell;
	{
		HandleStream out;
		InitOutputHandleStream(out, false, true);
		EXPECT_EQ(WriteValueToBlob(out, *list.GetCell(3), nullptr), 0);
		fieldCell.assign(*out.fHandle, size_t(out.fLength));
		DisposeHandleStream(out);
	}
	const std::string expected = Block(5, PointerCell("p1") + LongCell(11) + PointerCell("p1") + "\x05" + fieldCell + "\x05" + LongCell(99));
	std::string sent = Sent(list);
	EXPECT_EQ(sent, expected);

	VConstPtrStream in(sent.data(), sent.size());
	EXPECT_EQ(in.OpenReading(), VE_OK);
	VLanguageParameterList received(0, lkUndefined);
	ASSERT_EQ(received.ReadWithPointersFromStream(in, nullptr, nullptr, nullptr), VE_OK);
	ASSERT_EQ(received.GetCount(), 5);
	EXPECT_EQ(received.GetCell(0)->fKind, lkUndefined);
	EXPECT_EQ(sCallVariables, (std::map<std::string, int32_t>{ { "p1", 11 } }));
	for (int32_t i : { 1, 2 }) {
		auto* pointer = static_cast<VQzPointer*>(GetCellReference(*received.GetCell(i)));
		ASSERT_NE(pointer, nullptr);
		EXPECT_EQ(pointer->GetName().ToUTF8(), "p1");
		EXPECT_EQ(pointer->GetIndex1(), -1);
	}
	EXPECT_TRUE(static_cast<VQzPointer*>(GetCellReference(*received.GetCell(3)))->IsField());
	EXPECT_EQ(received.GetLong(4), 99);
}

TEST_F(ParameterListPointers, PeersCannotReachVariablesOutsideTheCall)
{
	StErrorContextInstaller errors(false);
	struct Case {
		const char* what;
		std::string block;
	} cases[] = {
		{ "a name of the receiver's own", Block(2, PointerCell("vSecret") + LongCell(1)) },
		{ "a later parameter's name", Block(3, PointerCell("p2") + LongCell(1) + LongCell(2)) },
		{ "an interprocess scope", Block(2, PointerCell("p1", 2) + LongCell(1)) },
		{ "its own name without a value", Block(2, PointerCell("p1") + "\x05") },
		{ "an earlier name that brought no value", Block(3, LongCell(1) + PointerCell("p1") + "\x05") },
		{ "a name with more than digits", Block(2, PointerCell("p1x") + LongCell(1)) },
		{ "a count beyond the bytes", Block(900, LongCell(1)) },
	};
	for (const Case& c : cases) {
		VConstPtrStream in(c.block.data(), c.block.size());
		EXPECT_EQ(in.OpenReading(), VE_OK);
		VLanguageParameterList received(3, lkReal);
		EXPECT_EQ(received.ReadWithPointersFromStream(in, nullptr, nullptr, nullptr), VE_VALUE_CANNOT_BE_SERIALIZED) << c.what;
		EXPECT_EQ(received.GetCount(), 0) << c.what;
	}
	EXPECT_TRUE(sCallVariables.empty());
}

TEST_F(ParameterListPointers, VariablesSentBackReachThePointedVariables)
{
	VLanguageParameterList list(3, lkUndefined);
	SetPointer(list, 1, VQzPointer::MakeVariable(0, VString("vB")));
	list.SetLong(2, 5);
	HandleStream out;
	InitOutputHandleStream(out, false, true);
	struct Entry {
		const char* name;
		int32_t value;
	} entries[] = { { "p1", 40 }, { "p2", 41 }, { "p7", 42 }, { "zz", 43 } };
	for (const Entry& e : entries) {
		uBYTE name[16];
		name[0] = uBYTE(std::strlen(e.name));
		std::memcpy(name + 1, e.name, name[0]);
		AppendHandleStreamPString(out, name);
		StLanguageValue value;
		MakeLongCell(*value, e.value);
		EXPECT_EQ(WriteValueToBlob(out, *value, nullptr), 0);
	}
	std::string block = Block(4, std::string(*out.fHandle, size_t(out.fLength)));
	DisposeHandleStream(out);
	VConstPtrStream in(block.data(), block.size());
	EXPECT_EQ(in.OpenReading(), VE_OK);
	ASSERT_EQ(list.ReadVariablesFromStream(in, nullptr), VE_OK);
	EXPECT_EQ(sAssigned, (std::map<std::string, int32_t>{ { "vB", 40 } }));
}

TEST_F(ParameterListPointers, LocalizedParametersPointToCopiesAndRebindToAFrame)
{
	VLanguageParameterList list(4, lkUndefined);
	SetPointer(list, 1, VQzPointer::MakeVariable(0, VString("vB")));
	SetPointer(list, 2, VQzPointer::MakeField(1, 2));
	SetPointer(list, 3, VQzPointer::MakeVariable(0, VString("vB"), 2, -1));
	ASSERT_TRUE(list.LocalizePointerParameters(nullptr, nullptr, nullptr));
	EXPECT_EQ(sCallVariables, (std::map<std::string, int32_t>{ { "p1", 22 }, { "p3", 22 } }));
	EXPECT_EQ(static_cast<VQzPointer*>(GetCellReference(*list.GetCell(1)))->GetName().ToUTF8(), "p1");
	EXPECT_TRUE(static_cast<VQzPointer*>(GetCellReference(*list.GetCell(2)))->IsField());
	// Another element of the same variable is another target: it gets its own copy.
	EXPECT_EQ(static_cast<VQzPointer*>(GetCellReference(*list.GetCell(3)))->GetName().ToUTF8(), "p3");

	static int sFrame;
	fContexts.fFrame = &sFrame;
	list.RebindPointerParameters(&sFrame);
	EXPECT_EQ(static_cast<VQzPointer*>(GetCellReference(*list.GetCell(1)))->GetName().ToUTF8(), "p1@frame");
	EXPECT_TRUE(static_cast<VQzPointer*>(GetCellReference(*list.GetCell(2)))->IsField());

	// A variable that cannot be read stops the localization.
	VLanguageParameterList missing(2, lkUndefined);
	SetPointer(missing, 1, VQzPointer::MakeVariable(0, VString("vNone")));
	EXPECT_FALSE(missing.LocalizePointerParameters(nullptr, nullptr, nullptr));
}

} // namespace
