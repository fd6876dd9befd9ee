// Method code reads and writes the fields of the current record of its process's table
// contexts: values as the interpreter sees them, conversions, characters of texts, and what
// happens without a record or without a database.

#include "ScriptedDatabaseSupport.h"

#include "language/context/CurrentFieldAccess.h"
#include "database/access/StructureAccess.h"
#include "language/interpreter/compiled/CompiledMethod.h"
#include "values/LanguageValue.h"
#include "runtime/errors/LanguageErrors.h"
#include "support/MemoryFaultWalk.h"

#include <gtest/gtest.h>

using namespace ulmo;
using namespace recordtest;
using namespace scripted;

namespace {

using FieldAccess = ScriptedDatabaseTest;

TEST_F(FieldAccess, MethodCodeReadsAndWritesTheCurrentRecord)
{
	ASSERT_TRUE(SaveNewInvoice(fA, 7, 2.5));
	VDBTableContext_dbqz_Table* invoices = fA.Table(kInvoices);
	ASSERT_TRUE(invoices->GoToRecord(0, 0));
	ASSERT_EQ(Run(fA, "$number:=[Invoices]Number\n"
					  "$double:=[Invoices]Total*2\n"
					  "[Invoices]Customer:=\"Durand\"\n"
					  "[Invoices]Customer[[1]]:=\"M\"\n"
					  "$customer:=[Invoices]Customer\n"
					  "[Invoices]Number:=[Invoices]Number+1\n"
					  "[Invoices]Total:=$double+1"),
		0);
	// Numbers come as reals, whatever the field's kind.
	EXPECT_EQ(Local("number"), "1:7");
	EXPECT_EQ(Local("double"), "1:5");
	EXPECT_EQ(Local("customer"), "33:Murand");
	EXPECT_TRUE(invoices->IsCurrentRecordModified(false));
	ASSERT_TRUE(invoices->SaveCurrentRecord(0));
	EXPECT_EQ(SQL("SELECT f1, f2, f4 FROM t2;"), "8|Murand|6.0\n");

	// A character past the text's end is refused, the field unchanged.
	EXPECT_EQ(Run(fA, "[Invoices]Customer[[99]]:=\"x\""), kErrorOutOfRange);
	EXPECT_FALSE(invoices->IsCurrentRecordModified(false));
}

// A field write that runs out of memory fails the method with memory full, never as a field
// that is unavailable, and leaves the field as it was: a BLOB's copy for the record is made
// of memory handles, each made to fail in turn, in the walk and in compiled lines.
TEST_F(FieldAccess, AWriteThatRunsOutOfMemoryReportsMemoryFull)
{
	ASSERT_TRUE(SaveNewInvoice(fA, 7, 2.5));
	VDBTableContext_dbqz_Table* invoices = fA.Table(kInvoices);
	ASSERT_TRUE(invoices->GoToRecord(0, 0));
	ASSERT_EQ(invoices->GetCurrentRecord()->SetFieldBlobSize(kInvoiceData, 3, true, 7), VE_OK);
	const bool compiling = IsMethodCompilationEnabled();
	for (bool compiled : { false, true }) {
		SCOPED_TRACE(compiled ? "compiled" : "walked");
		SetMethodCompilationEnabled(compiled);
		int memoryFull = 0;
		qztest::WalkEveryFault("a BLOB field's copy", qztest::FaultKind::kHandles, [&](const std::function<void()>& inArm) {
			const int16_t code = Run(fA, "[Invoices]Data:=[Invoices]Data", inArm);
			qztest::ArmFault(qztest::FaultKind::kHandles, 0, false);
			EXPECT_TRUE(code == 0 || code == kErrorMemoryFull) << "error " << code;
			memoryFull += code == kErrorMemoryFull;
			sLONG8 size = 0;
			EXPECT_EQ(invoices->GetCurrentRecord()->GetFieldBlobSize(kInvoiceData, &size), VE_OK);
			EXPECT_EQ(size, 3);
			return code == 0;
		});
		EXPECT_GT(memoryFull, 0) << "no run ran out of memory";
	}
	SetMethodCompilationEnabled(compiling);
}

TEST_F(FieldAccess, WithoutARecordReadsAreEmptyAndWritesChangeNothing)
{
	ASSERT_TRUE(SaveNewInvoice(fA, 7, 2.5));
	fA.Table(kInvoices)->UnloadCurrentRecord(false);
	ASSERT_EQ(Run(fA, "[Invoices]Number:=12\n$number:=[Invoices]Number\n$customer:=[Invoices]Customer"), 0);
	EXPECT_EQ(Local("number"), "1:0");
	EXPECT_EQ(Local("customer"), "33:");
	EXPECT_EQ(SQL("SELECT f1 FROM t2;"), "7\n");
}

TEST_F(FieldAccess, KeepingTheKindOfTheCallersCell)
{
	ASSERT_TRUE(SaveNewInvoice(fA, 7, 3));
	ASSERT_TRUE(fA.Table(kInvoices)->GoToRecord(0, 0));
	VDBQzTableProxy* invoices = GetTableProxyOfDatabase(fDatabase.get(), kInvoices);
	struct Case {
		sWORD fField;
		uBYTE fCallerKind;
		bool fKeep;
		uBYTE fKind;
	};
	const Case cases[] = {
		{ kInvoiceNumber, lkUndefined, false, lkReal },
		{ kInvoiceNumber, lkUndefined, true, lkLongInteger },
		{ kInvoiceNumber, lkLongInteger, true, lkLongInteger },
		{ kInvoiceTotal, lkLongInteger, true, lkLongInteger }, // converted to the cell's kind
		{ kInvoiceTotal, lkLongInteger, false, lkReal },
		{ kInvoiceCustomer, lkUndefined, false, lkUnicodeText },
		{ kInvoiceDeletedSlot, lkLongInteger, true, lkUndefined }, // no such field
	};
	for (const Case& test : cases) {
		StLanguageValue cell;
		if (test.fCallerKind != lkUndefined) {
			ASSERT_EQ(InitLanguageValue(test.fCallerKind, 0, *cell), 0);
		}
		GetCurrentFieldValue(invoices, test.fField, *cell, fA.fLanguage.Get(), test.fKeep);
		EXPECT_EQ(cell->fKind, test.fKind) << "field " << test.fField << " keep " << test.fKeep;
		if (cell->fKind == lkLongInteger) {
			EXPECT_EQ(CellGet<int32_t>(&cell.Get(), kValueOffset), test.fField == kInvoiceTotal ? 3 : 7);
		}
	}

	// Field 0 is never written; a context without a database context reads nothing.
	StLanguageValue value;
	ASSERT_EQ(InitLanguageValue(lkReal, 0, *value), 0);
	EXPECT_EQ(SetCurrentFieldValue(invoices, 0, *value, fA.fLanguage.Get()), VE_OK);
	VRefPtr<VDBLanguageContext> bare(fDatabase->CreateLanguageContext(nullptr, nullptr), false);
	StLanguageValue cell;
	GetCurrentFieldValue(invoices, kInvoiceNumber, *cell, bare.Get(), false);
	EXPECT_EQ(cell->fKind, lkUndefined);
}

} // namespace
