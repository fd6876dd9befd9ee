#pragma once

// A process whose variables live in a map (some of them of a fixed kind), a frame with
// method parameters, and call blocks built by hand from literal, temporary and reference
// cells. Raised errors are read back from the task's error context.

#include "language/datasources/VDataSource_field.h"
#include "language/context/ContextHarness.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/CommandCallBlock.h"
#include "values/LanguageValue.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Variables named in fFixedKinds keep their kind: a write of another kind is converted when
// the mode asks for it and refused (-2) otherwise.
class TypedContext : public TestContext {
public:
	using TestContext::TestContext;
	int32_t SetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue, int32_t inFlags, void*, void*) override;
	// With fKeepsCells the variables' cells are handed out to be changed in place, each change
	// counted in fCountedChanges by name.
	LanguageValue* GetVariableCell(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID) override;
	bool CountVariableChange(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID) override;
	std::set<std::string> fFixedKinds;
	std::vector<int32_t> fWriteModes;
	bool fKeepsCells = false;
	std::vector<std::string> fCountedChanges;

protected:
	~TypedContext() override = default;
};

class TypedRoot : public TestRoot {
public:
	using TestRoot::TestRoot;
	VDBLanguageContext* NewContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext) override
	{
		return new TypedContext(this, inBaseContext, inHostContext);
	}

protected:
	~TypedRoot() override = default;
};

// The current record of one table: field values in a map; writes convert to the field's kind.
class TestRecord : public VFieldRecordAccess {
public:
	int32_t GetFieldValue(int16_t inField, LanguageValue& outCell) override;
	int32_t SetFieldValue(int16_t inField, LanguageValue& ioCell, int32_t inMode) override;
	uBYTE GetFieldKind(int16_t inField, int16_t* outLength) override;
	LanguageValue& Field(int16_t inField);
	bool fReadOnly = false;

protected:
	~TestRecord() override;

private:
	std::map<int16_t, LanguageValue> fFields;
};

class CallBlockTest : public testing::Test {
protected:
	CallBlockTest();
	~CallBlockTest() override;

public:
	// --- Cells, kept until the test ends
	LanguageValue& NewCell(uBYTE inKind);
	LanguageValue& Long(int32_t inValue);
	LanguageValue& Integer(int16_t inValue);
	LanguageValue& Real(double inValue);
	LanguageValue& Bool(bool inValue);
	LanguageValue& Int64(int64_t inValue);
	LanguageValue& Text(const char* inUTF8);
	LanguageValue& Pascal(const char* inMac);
	LanguageValue& Date(int16_t inDay, int16_t inMonth, int16_t inYear);
	LanguageValue& Time(int32_t inSeconds);
	LanguageValue& Blob(const std::string& inBytes);
	// The same cell made a writable temporary.
	LanguageValue& Temporary(LanguageValue& ioCell);
	// A process variable (scope 1) set to a copy of the value; its reference cell.
	LanguageValue& Var(const std::string& inName, const LanguageValue& inValue, bool inFixedKind = false);
	LanguageValue& VarRef(const std::string& inName, uint8_t inScope = 1, int32_t inElement = -1, int32_t inColumn = -1);
	// Reading a variable back (kind 5 when it does not exist).
	const LanguageValue& VarValue(const std::string& inName);
	LanguageValue& ParamRef(int16_t inNumber);

	// A block over the parameters, with the fixture's frame and result cell.
	CommandCallBlock& Call(std::vector<LanguageValue*> inParameters, int32_t inCommand = 1);
	// The numbers of the language errors raised since the last call; the task's errors are dropped.
	std::vector<int32_t> TakeErrors();

	ContextHarness fHarness;
	TypedRoot* fRoot;
	ulmo::VRefPtr<VDBLanguageContext> fProcess;
	TypedContext* fContext;
	std::vector<LanguageValue*> fMethodParameters; // $1.. in fMethodCells
	MemHandle fMethodCells = nullptr;
	std::unique_ptr<calcblock> fFrame;
	LanguageValue fResult;
	CommandCallBlock fBlock;

private:
	std::vector<std::unique_ptr<LanguageValue>> fCells;
	std::vector<LanguageValue*> fParameters;
	LanguageValue fRead;
};

std::string PascalText(const uBYTE* inPascal);
std::string BlockCellText(const LanguageValue& inCell);
