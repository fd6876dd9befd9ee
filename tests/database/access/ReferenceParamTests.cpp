// The readers of table and field reference parameters over the invoices database: the
// default table for table 0, subtable steps followed to the subtable's field, and the errors
// raised only when the reference is required.

#include "EngineTableSupport.h"

#include "database/access/StructureAccess.h"
#include "language/commands/TableCommandParams.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/CommandCallBlock.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorContext.h"
#include "runtime/errors/VErrorQz.h"

#include <string>
#include <vector>

using namespace ulmo;
using namespace recordtest;
using namespace enginetable;

namespace {

class ReferenceParams : public EngineTablesTest {
protected:
	// The language errors raised since the last call; the task's errors are dropped.
	static std::vector<int32_t> TakeErrors()
	{
		std::vector<int32_t> numbers;
		VErrorContext* errors = VErrorTaskContext::GetCurrent()->GetContext();
		for (const auto& error : errors->GetErrorStack())
			if (error->GetComponentSignature() == kCOMPONENT_QZRT)
				numbers.push_back(int32_t(error->GetErrorNumber()));
		errors->Flush();
		return numbers;
	}
};

TEST_F(ReferenceParams, FieldAndTableReferencesResolveOrRaiseWhenRequired)
{
	FormulaContext* language = NewLanguageContext(fA.Get());
	calcblock frame(language, nullptr);
	VDBQzTableProxy* invoices = GetTableProxyOfDatabase(fHost.Host(), kInvoices);
	ASSERT_NE(invoices, nullptr);
	frame.SetDefaultTable(invoices, kInvoices);
	VDBQzTableProxy* lines = GetSubtableProxy(invoices, kInvoiceLines);
	ASSERT_NE(lines, nullptr);

	const int16_t toAmount[] = { 2 };
	LanguageValue text{};
	SetLanguageValueFromString(VString("Number"), text);
	struct Case {
		const char* what;
		int16_t table, field, steps; // steps > 0 go through toAmount; table -1: the text
		VDBQzTableProxy* fieldTable; // what GetParamFieldReference gives, null: refused (2)
		sWORD fieldNumber;
		VDBQzTableProxy* anyTable; // what GetParamTableOrFieldReference gives, null: refused (5)
		sWORD anyField;
	} cases[] = {
		{ "a field", kInvoices, kInvoiceNumber, 0, invoices, kInvoiceNumber, invoices, kInvoiceNumber },
		{ "a field of the default table", 0, kInvoiceTotal, 0, invoices, kInvoiceTotal, invoices, kInvoiceTotal },
		{ "a table", kInvoices, 0, 0, nullptr, 0, invoices, 0 },
		{ "the default table", 0, 0, 0, nullptr, 0, invoices, 0 },
		{ "a subtable's field", kInvoices, kInvoiceLines, 1, lines, 2, lines, 2 },
		{ "a step through no subtable", kInvoices, kInvoiceNumber, 1, nullptr, 0, nullptr, 0 },
		{ "an empty field slot", kInvoices, kInvoiceDeletedSlot, 0, nullptr, 0, nullptr, 0 },
		{ "a text", -1, 0, 0, nullptr, 0, nullptr, 0 },
	};
	for (const Case& c : cases) {
		LanguageValue cell{};
		if (c.table >= 0)
			MakeFieldReferenceCell(cell, c.table, c.field, c.steps, c.steps ? toAmount : nullptr);
		LanguageValue* params[] = { c.table >= 0 ? &cell : &text };
		CommandCallBlock block;
		block.frame = &frame;
		block.params = params;
		block.count = 1;
		for (bool required : { true, false }) {
			VDBQzTableProxy* table = invoices;
			sWORD field = 99;
			EXPECT_EQ(GetParamFieldReference(block, 1, &table, &field, required), c.fieldTable != nullptr) << c.what;
			EXPECT_EQ(table, c.fieldTable) << c.what;
			EXPECT_EQ(field, c.fieldNumber) << c.what;
			EXPECT_EQ(TakeErrors(), (required && !c.fieldTable ? std::vector<int32_t>{ 2 } : std::vector<int32_t>{})) << c.what;

			table = invoices;
			field = 99;
			EXPECT_EQ(GetParamTableOrFieldReference(block, 1, &table, &field, required), c.anyTable != nullptr) << c.what;
			EXPECT_EQ(table, c.anyTable) << c.what;
			EXPECT_EQ(field, c.anyField) << c.what;
			EXPECT_EQ(TakeErrors(), (required && !c.anyTable ? std::vector<int32_t>{ 5 } : std::vector<int32_t>{})) << c.what;
		}
	}
	// A parameter past the count is no reference.
	CommandCallBlock none;
	none.frame = &frame;
	VDBQzTableProxy* table = nullptr;
	sWORD field = 0;
	EXPECT_FALSE(GetParamTableOrFieldReference(none, 1, &table, &field));
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 5 });
	ClearLanguageValue(text);
}

} // namespace
