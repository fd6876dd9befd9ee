#pragma once

// The invoices database of the record tests with processes whose database contexts are the
// engine-backed kind, and a language context whose formulas are C++ callbacks.

#include "RecordTestSupport.h"

#include "database/access/VDBBaseContext_dbqz.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "values/LanguageValue.h"

#include <functional>
#include <string>
#include <vector>

namespace enginetable {

class FormulaRoot : public VDBLanguageRoot {
public:
	explicit FormulaRoot(VQzDatabase* inDatabase)
		: VDBLanguageRoot(inDatabase, nullptr, true)
	{}
	void SetRealComparisonPrecision(double) override {}
	double GetRealComparisonPrecision() const override { return 1e-6; }
	VDBLanguageContext* NewContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext) override;

protected:
	~FormulaRoot() override = default;
};

// Each formula run calls fFormula (0 when unset) and counts the runs.
class FormulaContext : public VDBLanguageContext {
public:
	FormulaContext(FormulaRoot* inRoot, VDBBaseContext* inBase)
		: VDBLanguageContext(inRoot, inBase, nullptr)
		, fRoot(inRoot)
	{}
	VDBLanguageRoot* GetLanguageRoot() const override { return fRoot; }
	bool GetVariableValue(uint8_t, const uint8_t*, uint32_t, LanguageValue&, bool& outError, void*, void*) override
	{
		outError = true;
		return false;
	}
	int32_t SetVariableValue(uint8_t, const uint8_t*, uint32_t, const LanguageValue&, int32_t, void*, void*) override { return -1; }
	int32_t AssignVariable(uint8_t, const uint8_t*, uint32_t, const LanguageValue&) override { return -1; }
	bool MarkVariable(uint8_t, const uint8_t*) override { return false; }
	int16_t EvaluateFormula(calcblock&, MemHandle, LanguageValue* outResult) override
	{
		++fRuns;
		if (fCondition && outResult) {
			outResult->fKind = lkBoolean;
			outResult->fPayload[0] = fCondition() ? 1 : 0;
		}
		return fFormula ? fFormula() : 0;
	}
	int16_t ExecuteMethod(calcblock&, VCodeDescriptor*) override { return 0; }

	std::function<int16_t()> fFormula;
	// When set, a formula with a result answers it as a boolean.
	std::function<bool()> fCondition;
	int fRuns = 0;

protected:
	~FormulaContext() override = default;

private:
	FormulaRoot* fRoot;
};

class EngineTablesTest : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;
	// A process on the database: its engine context and its database context.
	ulmo::VRefPtr<VDBBaseContext_dbqz> NewProcess(const char* inTaskName);
	static VDBTableContext_dbqz_Table* Table(VDBBaseContext* inContext, ulmo::sWORD inNumber)
	{
		return static_cast<VDBTableContext_dbqz_Table*>(inContext->GetTableContextByNumber(inNumber, true));
	}
	VDBTableContext_dbqz_Table* Invoices() { return Table(fA.Get(), recordtest::kInvoices); }
	// Saves invoices numbered 1..inCount (records 0..inCount-1) through process A.
	void MakeInvoices(int inCount);
	// Deletes every invoice, then starts their record numbers again from 0 behind the engine
	// (deleting keeps the number after the last as the table's floor), as in a new file.
	void EmptyInvoices()
	{
		ASSERT_TRUE(Invoices()->DeleteAllRecords());
		ASSERT_EQ(SQL("DELETE FROM qz_info WHERE key = 'records." + std::to_string(recordtest::kInvoices) + "';"), "");
	}
	// The long value of a field of the current record; -1 without a record.
	static int32_t CurrentLong(VDBTableContext* inTable, ulmo::sWORD inField);
	static void SetCurrentReal(VDBTableContext* inTable, ulmo::sWORD inField, double inValue);
	std::string SQL(const std::string& inQuery) const { return qztest::RunSQLite3(fFolder.Path("data.qzd"), inQuery); }
	// The process's "LockedSet".
	static std::vector<int32_t> LockedSet(VDBLanguageContext* inContext);
	FormulaContext* NewLanguageContext(VDBBaseContext* inBase);

	accesstest::TempFolder fFolder;
	accesstest::HostDatabase fHost;
	std::vector<ulmo::VRefPtr<CDBQzContext>> fOwners;
	ulmo::VRefPtr<FormulaRoot> fRoot;
	std::vector<ulmo::VRefPtr<VDBLanguageContext>> fLanguageContexts;
	ulmo::VRefPtr<VDBBaseContext_dbqz> fA;
};

} // namespace enginetable
