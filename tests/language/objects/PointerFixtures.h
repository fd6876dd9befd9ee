#pragma once

// Small worlds for the pointer tests: processes whose contexts keep their variables by scope
// and name (interprocess ones shared by the root), and a structure with a subtable opened as
// the host database.

#include "language/context/ContextHarness.h"

#include "language/objects/VQzPointerContexts.h"
#include "platform/engine/CDBQzDatabase.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

// A process's context: process and local variables of its own, interprocess variables in
// one table for all the processes of the test.
class PointerContext : public VDBLanguageContext {
public:
	using Table = std::map<std::string, std::unique_ptr<LanguageValue, void (*)(LanguageValue*)>>;

	PointerContext(TestRoot* inRoot, VDBBaseContext* inBase, Table* inInterprocess)
		: VDBLanguageContext(inRoot, inBase, nullptr)
		, fRoot(inRoot)
		, fInterprocess(inInterprocess)
	{}

	VDBLanguageRoot* GetLanguageRoot() const override { return fRoot; }
	bool GetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t, LanguageValue& outResult, bool& outError, void*, void*) override;
	int32_t SetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t, const LanguageValue& inValue, int32_t, void*, void*) override;
	int32_t AssignVariable(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue) override
	{
		return SetVariableValue(inScope, inReference, inOwnerID, inValue, 0, nullptr, nullptr);
	}
	LanguageValue* GetVariableCell(uint8_t inScope, const uint8_t* inReference, uint32_t) override;
	bool MarkVariable(uint8_t, const uint8_t*) override { return true; }
	// With an entry serial set, binds locals to it as a running method would; else the base's answer.
	VQzPointer* MakeVariablePointer(uint8_t inScope, const uint8_t* inPascalName, int32_t inIndex1, int32_t inIndex2) override
	{
		if (fEntrySerial == 0)
			return VDBLanguageContext::MakeVariablePointer(inScope, inPascalName, inIndex1, inIndex2);
		return MakeBoundVariablePointer(inScope, inPascalName, inIndex1, inIndex2, inScope == kPointerLocal ? fEntrySerial : GetID());
	}
	uint32_t fEntrySerial = 0;
	int16_t EvaluateFormula(calcblock&, MemHandle, LanguageValue*) override { return 0; }
	int16_t ExecuteMethod(calcblock&, VCodeDescriptor*) override { return 0; }

	// Sets a variable to a long, a 64-bit integer or a long array of the given values.
	void SetLong(uint8_t inScope, const std::string& inName, int32_t inValue);
	void SetInt64(uint8_t inScope, const std::string& inName, int64_t inValue);
	void SetLongArray(uint8_t inScope, const std::string& inName, std::initializer_list<int32_t> inValues);
	// The variable's cell as stored; null when there is none.
	LanguageValue* Find(uint8_t inScope, const std::string& inName);

protected:
	~PointerContext() override = default;

private:
	Table& TableOf(uint8_t inScope) { return inScope == kPointerInterprocess ? *fInterprocess
			: inScope == kPointerLocal                                       ? fLocals
																			 : fProcess; }

	TestRoot* fRoot;
	Table* fInterprocess;
	Table fProcess;
	Table fLocals;
};

// Two processes (A made first) on the harness's host root.
class PointerContextTest : public ::testing::Test {
protected:
	PointerContextTest();
	~PointerContextTest() override;

	ContextHarness fHarness;
	PointerContext::Table fInterprocess;
	PointerContext* fA;
	PointerContext* fB;
};

// Pascal string of a text (at most 255 bytes).
std::string Pascal(const std::string& inText);
inline const uint8_t* Bytes(const std::string& inPascal) { return reinterpret_cast<const uint8_t*>(inPascal.data()); }

// Adopts a new pointer.
using PointerRef = ulmo::VRefPtr<VQzPointer>;
inline PointerRef Adopt(VQzPointer* inPointer) { return PointerRef(inPointer, false); }

// Table 1 "Orders": 1 "Code", 2 "Lines" (subtable: 2 "Qty", 3 "Note"), 3 "Total"; opened
// as the host database for the test. (The engine keeps subtables one level deep.)
class PointerStructureTest : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	VDBQzTableProxy* Orders() const;
	VDBQzTableProxy* Lines() const;

	qztest::TempFolder fFolder{ "qz-pointers" };
	ulmo::VRefPtr<CDBQzDatabase> fEngine;
	std::unique_ptr<VQzDatabase> fDatabase;
};
