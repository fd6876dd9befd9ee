/*
 * Builds the surroundings the pointer tests run in: language contexts that keep variables in maps,
 * and a small database with a subtable. Values enter and leave the maps by AssignLanguageValue,
 * while Find and GetVariableCell hand out the stored cell itself. The two contexts of
 * PointerContextTest share one interprocess table, which has to outlive them both. For the
 * structure tests, engine tables come first, then the proxies built from them, then the
 * installation as host database, and TearDown goes through these in reverse.
 */
#include "PointerFixtures.h"

#include "database/access/StructureAccess.h"
#include "values/LanguageArray.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzTable.h"

using namespace ulmo;

namespace {

// Deleter of the map's cells. The value is cleared first so that what it refers to is let go
// before the memory is freed. It isn't called for a slot that is still null, since unique_ptr
// skips null.
void FreeCell(LanguageValue* inCell)
{
	ClearLanguageValue(*inCell);
	delete inCell;
}

std::string NameOf(const uint8_t* inPascal)
{
	return std::string(reinterpret_cast<const char*>(inPascal + 1), inPascal[0]);
}

} // namespace

// One byte holds the length, so a text of 300 bytes keeps its first 255. The cut counts bytes, not
// letters.
std::string Pascal(const std::string& inText)
{
	std::string text = inText.substr(0, 255);
	return std::string(1, char(text.size())) + text;
}

// --- PointerContext

bool PointerContext::GetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t, LanguageValue& outResult, bool& outError, void*, void*)
{
	LanguageValue* cell = Find(inScope, NameOf(inReference));
	// Set only when the variable doesn't exist. If the copy below fails, outError stays false and
	// just the return value tells.
	outError = cell == nullptr;
	if (!cell) {
		outResult.fKind = lkUndefined;
		return false;
	}
	// The caller's cell may hold anything, so it gets a defined kind before being assigned to.
	outResult.fKind = lkUndefined;
	return AssignLanguageValue(*cell, outResult);
}

int32_t PointerContext::SetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t, const LanguageValue& inValue, int32_t, void*, void*)
{
	// An existing name keeps its cell and only the content changes, so a pointer from
	// GetVariableCell stays valid across assignments. A new name starts with a null slot, filled
	// just below.
	auto& slot = TableOf(inScope).try_emplace(NameOf(inReference), nullptr, &FreeCell).first->second;
	if (!slot) {
		slot.reset(new LanguageValue);
		slot->fKind = lkUndefined;
	}
	return AssignLanguageValue(inValue, *slot) ? 0 : -3;
}

LanguageValue* PointerContext::GetVariableCell(uint8_t inScope, const uint8_t* inReference, uint32_t)
{
	return Find(inScope, NameOf(inReference));
}

LanguageValue* PointerContext::Find(uint8_t inScope, const std::string& inName)
{
	Table& table = TableOf(inScope);
	// A lookup must not create an entry: a variable that was never set has to come back as null.
	auto found = table.find(inName);
	return found == table.end() ? nullptr : found->second.get();
}

void PointerContext::SetLong(uint8_t inScope, const std::string& inName, int32_t inValue)
{
	LanguageValue cell{};
	cell.fKind = lkLongInteger;
	CellSet<int32_t>(&cell, kValueOffset, inValue);
	std::string name = Pascal(inName);
	SetVariableValue(inScope, Bytes(name), 0, cell, 0, nullptr, nullptr);
}

void PointerContext::SetInt64(uint8_t inScope, const std::string& inName, int64_t inValue)
{
	LanguageValue cell{};
	cell.fKind = lkInt64;
	CellSet<int64_t>(&cell, kValueOffset, inValue);
	std::string name = Pascal(inName);
	SetVariableValue(inScope, Bytes(name), 0, cell, 0, nullptr, nullptr);
}

void PointerContext::SetLongArray(uint8_t inScope, const std::string& inName, std::initializer_list<int32_t> inValues)
{
	StLanguageValue array;
	MakeLanguageArrayValue(*array, lkLongArray, 0, int32_t(inValues.size()));
	// Elements are filled from 1: the values 10, 20, 30 give a size of 3 and go to elements 1, 2
	// and 3.
	int32_t index = 1;
	for (int32_t value : inValues)
		SetNumericArrayElementFromLong(*array, index++, value);
	std::string name = Pascal(inName);
	SetVariableValue(inScope, Bytes(name), 0, *array, 0, nullptr, nullptr);
}

// --- PointerContextTest

PointerContextTest::PointerContextTest()
{
	fA = new PointerContext(fHarness.fHostRoot, fHarness.fBase.Get(), &fInterprocess);
	fB = new PointerContext(fHarness.fHostRoot, fHarness.fBase.Get(), &fInterprocess);
}

PointerContextTest::~PointerContextTest()
{
	// The contexts are reference counted and their destructor is protected, so they are released,
	// not deleted. Doing it in this body keeps the harness and the interprocess table, both
	// members, alive until after it.
	fB->Release();
	fA->Release();
}

// --- PointerStructureTest

namespace {

DBQzFieldDefinition Def(sLONG inKind, sLONG inLength = 0)
{
	DBQzFieldDefinition d;
	d.fKind = inKind;
	d.fLimitingLength = inLength;
	return d;
}

void AddField(CDBQzTable* inTable, const char* inName, const DBQzFieldDefinition& inDef, const char* inStorage = nullptr)
{
	VError err = VE_OK;
	VString storage(inStorage ? inStorage : "");
	VRefPtr<CDBQzField> field(inTable->CreateField(nullptr, VString(inName), inDef, 0, &err, inStorage ? &storage : nullptr), false);
	ASSERT_EQ(err, VE_OK) << inName;
}

} // namespace

void PointerStructureTest::SetUp()
{
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* db = nullptr;
	ASSERT_EQ(manager->CreateDatabase(fFolder.Path("s.qzs"), fFolder.Path("d.qzd"), &db), VE_OK);
	fEngine.Adopt(db);
	VError err = VE_OK;
	VRefPtr<CDBQzTable> orders(db->CreateTable(nullptr, VString("Orders"), 0, &err), false);
	ASSERT_EQ(err, VE_OK);
	AddField(orders.Get(), "Code", Def(DBK_STRING, 20));
	AddField(orders.Get(), "Lines", Def(DBK_SUBTABLE), "Orders_Lines");
	AddField(orders.Get(), "Total", Def(DBK_REAL));
	// No call creates table 2 directly. It comes into being with the subtable field Lines, so it
	// can only be fetched after that field is added.
	CDBQzTable* lines = db->GetTable(2);
	ASSERT_NE(lines, nullptr);
	AddField(lines, "Qty", Def(DBK_REAL));
	AddField(lines, "Note", Def(DBK_STRING, 40));
	fDatabase = std::make_unique<VQzDatabase>(db);
	// Runs once the tables and their fields are complete, since the proxies are built from them.
	ASSERT_TRUE(fDatabase->BuildTableProxies());
	VQzDatabase::SetHostDatabase(fDatabase.get());
	ASSERT_NE(Lines(), nullptr);
}

void PointerStructureTest::TearDown()
{
	// The host pointer is raw, so it must be cleared before the database it points to is
	// destroyed. Another host set in the meantime is left alone.
	if (VQzDatabase::GetHostDatabase() == fDatabase.get())
		VQzDatabase::SetHostDatabase(nullptr);
	fDatabase.reset();
	fEngine = nullptr;
}

VDBQzTableProxy* PointerStructureTest::Orders() const
{
	return GetTableProxy(1);
}

VDBQzTableProxy* PointerStructureTest::Lines() const
{
	return GetSubtableProxy(Orders(), 2);
}
