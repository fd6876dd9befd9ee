// The readers of table and field reference parameters over the invoices database: the
// default table for table 0, subtable steps followed to the subtable's field, and the errors
// raised only when the reference is required.

#include "EngineTableSupport.h"

#include "database/access/StructureAccess.h"
#include "database/access/VSortLines.h"
#include "language/commands/TableCommandParams.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/DesignationParameters.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/VQzPointer.h"
#include "platform/base/VErrorContext.h"
#include "runtime/errors/VErrorQz.h"

#include <cmath>
#include <string>
#include <vector>

using namespace ulmo;
using namespace recordtest;
using namespace enginetable;

namespace {

// Adds one helper to the engine table fixture. The tests drain the error stack through it after
// the calls they check, so errors raised by one case cannot leak into the expectation of the next.
class ReferenceParams : public EngineTablesTest {
protected:
	// The language errors raised since the last call; the task's errors are dropped.
	static std::vector<int32_t> TakeErrors()
	{
		std::vector<int32_t> numbers;
		VErrorContext* errors = VErrorTaskContext::GetCurrent()->GetContext();
		// Numbers are gathered in stack order and duplicates are kept, so comparing the vector
		// checks which errors were raised, how many, and in what order.
		for (const auto& error : errors->GetErrorStack())
			if (error->GetComponentSignature() == kCOMPONENT_QZRT)
				numbers.push_back(int32_t(error->GetErrorNumber()));
		// Flushing comes after the copy because it empties the stack; without it the next call
		// would report the same errors again.
		errors->Flush();
		return numbers;
	}
};

// Runs each kind of reference through both readers, first required and then optional. The return
// value and the outputs must be the same in both passes; only the raised error may differ.
TEST_F(ReferenceParams, FieldAndTableReferencesResolveOrRaiseWhenRequired)
{
	FormulaContext* language = NewLanguageContext(fA.Get());
	calcblock frame(language, nullptr);
	VDBQzTableProxy* invoices = GetTableProxyOfDatabase(fHost.Host(), kInvoices);
	ASSERT_NE(invoices, nullptr);
	// This is what a reference with table 0 resolves to: field kInvoiceTotal of table 0 must give
	// the invoices proxy and the same field number.
	frame.SetDefaultTable(invoices, kInvoices);
	// Proxies are compared by address below, so the readers have to return the very objects these
	// lookups give.
	VDBQzTableProxy* lines = GetSubtableProxy(invoices, kInvoiceLines);
	ASSERT_NE(lines, nullptr);

	// The single step leads to field 2 of the subtable. A reference to kInvoiceLines with this
	// step ends at the lines proxy and field 2, while the same step from kInvoiceNumber has no
	// subtable to enter and is refused.
	const int16_t toAmount[] = { 2 };
	LanguageValue text{};
	SetLanguageValueFromString(VString("Number"), text);
	struct Case {
		const char* what;
		int16_t table, field, steps; // steps > 0 go through toAmount; table -1: the text
		VDBQzTableProxy* fieldTable; // what GetParamFieldRef gives, null: refused (2)
		sWORD fieldNumber;
		// The two readers part only where the reference names a table without a field:
		// GetParamFieldRef refuses it with 2, whereas GetParamTableRef accepts it and gives field
		// 0.
		VDBQzTableProxy* anyTable; // what GetParamTableRef gives, null: refused (5)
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
		// The block holds pointers into these locals, so the cell and the array must stay alive
		// until both readers have run.
		LanguageValue* params[] = { c.table >= 0 ? &cell : &text };
		CommandCallBlock block;
		block.frame = &frame;
		block.params = params;
		block.count = 1;
		for (bool required : { true, false }) {
			// Both outputs start with values no refusal may leave behind: a refused reference has
			// to reset them to null and 0, not merely return false.
			VDBQzTableProxy* table = invoices;
			sWORD field = 99;
			EXPECT_EQ(GetParamFieldRef(block, 1, &table, &field, required), c.fieldTable != nullptr) << c.what;
			EXPECT_EQ(table, c.fieldTable) << c.what;
			EXPECT_EQ(field, c.fieldNumber) << c.what;
			// For "a table" the first pass expects false with error 2, and the optional pass
			// expects false with an empty list.
			EXPECT_EQ(TakeErrors(), (required && !c.fieldTable ? std::vector<int32_t>{ 2 } : std::vector<int32_t>{})) << c.what;

			// The first reader has overwritten both outputs, so they are set again; otherwise a
			// null left by it would hide a second reader that writes nothing.
			table = invoices;
			field = 99;
			EXPECT_EQ(GetParamTableRef(block, 1, &table, &field, required), c.anyTable != nullptr) << c.what;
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
	// The required argument is left out, and error 5 is still expected, so a call without it
	// counts as required.
	EXPECT_FALSE(GetParamTableRef(none, 1, &table, &field));
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 5 });
	ClearLanguageValue(text);
}

// A field by its table and field numbers, or by a pointer (one parameter): numbers beyond 16
// bits raise 53 and count as 0, a number of no table or a pointer to nothing gives no table.
TEST_F(ReferenceParams, FieldsByNumbersOrPointer)
{
	FormulaContext* language = NewLanguageContext(fA.Get());
	calcblock frame(language, nullptr);
	VDBQzTableProxy* invoices = GetTableProxy(kInvoices);
	ASSERT_NE(invoices, nullptr);
	struct Case {
		const char* what;
		// NaN can serve as the marker because no table number equals it.
		double table, field; // table NaN: a pointer to field "field" of the invoices, 0 to nothing
		VDBQzTableProxy* proxy;
		sWORD number;
		// The index of the parameter after those consumed, counting from 1: a pointer takes one
		// and gives 2, two numbers give 3, even when no table is found.
		int32_t next;
		std::vector<int32_t> errors;
	} cases[] = {
		{ "a field", kInvoices, kInvoiceTotal, invoices, kInvoiceTotal, 3, {} },
		{ "a table past the structure", 999, 1, nullptr, 1, 3, {} },
		{ "a field number beyond 16 bits", kInvoices, 70000, invoices, 0, 3, { 53 } },
		{ "a table number beyond 16 bits", -40000, 1, nullptr, 1, 3, { 53 } },
		{ "a pointer to a field", NAN, kInvoiceTotal, invoices, kInvoiceTotal, 2, {} },
		{ "a pointer to nothing", NAN, 0, nullptr, 0, 2, {} },
	};
	for (const Case& c : cases) {
		LanguageValue first{}, second{};
		// NaN compares unequal to everything, itself included, so an equality test would never
		// select the pointer branch.
		if (std::isnan(c.table)) {
			first.fKind = lkPointer;
			SetCellReference(first, c.field > 0 ? MakeFieldPointerWithPath(kInvoices, sWORD(c.field), 0, nullptr) : nullptr);
		} else {
			// The numbers are passed as reals so that 70000 and -40000 reach the reader intact;
			// neither fits a signed 16-bit integer, which spans -32768 to 32767.
			first.fKind = lkReal;
			CellSet<double>(&first, 2, c.table);
		}
		// Filled in for the pointer cases too. Their expected next index of 2 shows that this
		// parameter is then left unread.
		second.fKind = lkReal;
		CellSet<double>(&second, 2, c.field);
		LanguageValue* params[] = { &first, &second };
		CommandCallBlock block;
		block.frame = &frame;
		block.params = params;
		block.count = 2;
		VDBQzTableProxy* table = invoices;
		sWORD field = 99;
		// The two outputs are resolved separately. Table 999 fits 16 bits, so it raises nothing
		// and gives a null proxy while field 1 is still returned; field 70000 raises 53 and
		// becomes 0 while the invoices proxy is still returned.
		EXPECT_EQ(GetParamFieldByNumbersOrPointer(block, 1, &table, &field), c.next) << c.what;
		EXPECT_EQ(table, c.proxy) << c.what;
		EXPECT_EQ(field, c.number) << c.what;
		EXPECT_EQ(TakeErrors(), c.errors) << c.what;
		ClearLanguageValue(first);
		ClearLanguageValue(second);
	}
}

// A table, or the subtable of a subtable field; other fields raise 6, anything else 5.
TEST_F(ReferenceParams, SubtableFieldsDesignateTheirSubtable)
{
	FormulaContext* language = NewLanguageContext(fA.Get());
	calcblock frame(language, nullptr);
	VDBQzTableProxy* invoices = GetTableProxyOfDatabase(fHost.Host(), kInvoices);
	VDBQzTableProxy* lines = GetSubtableProxy(invoices, kInvoiceLines);
	ASSERT_NE(lines, nullptr);
	frame.SetDefaultTable(invoices, kInvoices);
	LanguageValue text{};
	SetLanguageValueFromString(VString("Lines"), text);
	struct Case {
		const char* what;
		int16_t field; // -1: the text
		VDBQzTableProxy* table; // null: refused
		std::vector<int32_t> tableErrors; // of GetParamTableOrSubtable, required
		// The stricter of the two readers: it refuses a plain table as well, and reports 6 even
		// for a text, where GetParamTableOrSubtable reports 5.
		bool subtable; // what GetParamSubtableProxy gives (else error 6)
	} cases[] = {
		{ "a table", 0, invoices, {}, false },
		{ "a subtable field", kInvoiceLines, lines, {}, true },
		{ "another field", kInvoiceNumber, nullptr, { 6 }, false },
		{ "a text", -1, nullptr, { 5 }, false },
	};
	for (const Case& c : cases) {
		LanguageValue cell{};
		if (c.field >= 0)
			MakeFieldReferenceCell(cell, kInvoices, c.field);
		LanguageValue* params[] = { c.field >= 0 ? &cell : &text };
		CommandCallBlock block;
		block.frame = &frame;
		block.params = params;
		block.count = 1;
		VDBQzTableProxy* table = nullptr;
		EXPECT_EQ(GetParamTableOrSubtable(block, 1, &table, true), c.table != nullptr) << c.what;
		EXPECT_EQ(table, c.table) << c.what;
		EXPECT_EQ(TakeErrors(), c.tableErrors) << c.what;
		// Only refused cases are held to a result here: the optional call must still return false
		// for them, and the next check wants no error.
		EXPECT_FALSE(GetParamTableOrSubtable(block, 1, &table, false) && !c.table) << c.what;
		EXPECT_TRUE(TakeErrors().empty()) << c.what << ": optional";
		EXPECT_EQ(GetParamSubtableProxy(block, 1), c.subtable ? lines : nullptr) << c.what;
		EXPECT_EQ(TakeErrors(), c.subtable ? std::vector<int32_t>{} : std::vector<int32_t>{ 6 }) << c.what;
	}
	ClearLanguageValue(text);
}

// The optional leading table: only a table reference is taken and passed; a field there, or
// no parameter, leaves the default table; table 0 without a default raises 5 when required.
TEST_F(ReferenceParams, TheLeadingTableIsTakenOnlyFromATableReference)
{
	FormulaContext* language = NewLanguageContext(fA.Get());
	calcblock frame(language, nullptr);
	VDBQzTableProxy* invoices = GetTableProxyOfDatabase(fHost.Host(), kInvoices);
	ASSERT_NE(invoices, nullptr);
	struct Case {
		const char* what;
		int16_t defaultTable; // 0: none
		int16_t table, field; // table -1: no parameter
		bool required;
		// Where the caller goes on reading: 2 when the first parameter was consumed as the table,
		// 1 when it is left for the next reader. Table 0 without a default is consumed all the
		// same, giving 2 with number 0.
		int32_t next;
		int16_t number;
		std::vector<int32_t> errors;
	} cases[] = {
		{ "a table", 0, kInvoices, 0, true, 2, kInvoices, {} },
		{ "a field keeps the default", kInvoices, kInvoices, kInvoiceNumber, true, 1, kInvoices, {} },
		{ "table 0 is the default", kInvoices, 0, 0, true, 2, kInvoices, {} },
		{ "table 0 without a default", 0, 0, 0, true, 2, 0, { 5 } },
		{ "table 0 without a default, optional", 0, 0, 0, false, 2, 0, {} },
		{ "no parameter, the default", kInvoices, -1, 0, true, 1, kInvoices, {} },
		{ "a table past the structure", 0, 999, 0, true, 2, 0, { 5 } },
	};
	for (const Case& c : cases) {
		// The frame is shared by the cases, so the default is set or removed each time; otherwise
		// the invoices would remain the default in the cases that expect none.
		frame.SetDefaultTable(c.defaultTable ? invoices : nullptr, c.defaultTable);
		LanguageValue cell{};
		if (c.table >= 0)
			MakeFieldReferenceCell(cell, c.table, c.field, 0, nullptr);
		LanguageValue* params[] = { &cell };
		CommandCallBlock block;
		block.frame = &frame;
		block.params = params;
		// The cell is in the array even when the case has no parameter; the count of 0 is what
		// tells the reader so.
		block.count = c.table >= 0 ? 1 : 0;
		// Starting from -1 makes an expected 0 prove that the reader wrote the number.
		int16_t number = -1;
		EXPECT_EQ(GetTableParam(block, 1, number, c.required), c.next) << c.what;
		EXPECT_EQ(number, c.number) << c.what;
		EXPECT_EQ(TakeErrors(), c.errors) << c.what;
	}
}

// Sort lines read from the parameters: fields with their order signs and titles, a trailing
// star only when the caller accepts one, and the limit of 30 lines.
TEST_F(ReferenceParams, SortCriteriaReadFieldsMarkersAndTitles)
{
	FormulaContext* language = NewLanguageContext(fA.Get());
	calcblock frame(language, nullptr);
	VDBQzTableProxy* invoices = GetTableProxyOfDatabase(fHost.Host(), kInvoices);
	ASSERT_NE(invoices, nullptr);
	frame.SetDefaultTable(invoices, kInvoices);
	LanguageValue number{}, total{}, table{}, down{}, up{}, star{}, title{};
	MakeFieldReferenceCell(number, kInvoices, kInvoiceNumber);
	MakeFieldReferenceCell(total, kInvoices, kInvoiceTotal);
	MakeFieldReferenceCell(table, kInvoices, 0);
	// In the expected lines, operator 4 gives direction 0 and operator 5 gives direction 1, which
	// is also the direction of a field without a sign. Operator 3 is the star.
	MakeOperatorReferenceCell(down, 4);
	MakeOperatorReferenceCell(up, 5);
	MakeOperatorReferenceCell(star, 3);
	SetLanguageValueFromString(VString("Amount"), title);
	struct Case {
		const char* what;
		std::vector<LanguageValue*> params;
		int32_t command;
		bool wantStar;
		// False does not imply an empty list: lines read before the refused parameter stay. With
		// command 49, the total is kept as "4:1: " and the title after it raises 48.
		bool ok;
		// Field numbers are spelled out, so these strings depend on kInvoiceNumber being 1 and
		// kInvoiceTotal being 4. "1:1: 4:0: " is the number ascending, then the total descending,
		// both with an empty title.
		std::string lines; // field:direction:title per line
		bool trailingStar;
		std::vector<int32_t> errors;
	};
	const Case cases[] = {
		{ "fields ascending by default", { &number, &total, &down }, 1, false, true, "1:1: 4:0: ", false, {} },
		{ "an explicit ascending sign", { &total, &up }, 1, false, true, "4:1: ", false, {} },
		{ "a title after a field", { &total, &title, &down }, 1, false, true, "4:0:Amount ", false, {} },
		{ "no titles for command 49", { &total, &title }, 49, false, false, "4:1: ", false, { 48 } },
		{ "a trailing star, accepted", { &number, &star }, 1, true, true, "1:1: ", true, {} },
		{ "a trailing star, not accepted", { &number, &star }, 1, false, false, "1:1: ", false, { 48 } },
		{ "a star before the end", { &star, &number }, 1, true, false, "", false, { 48 } },
		{ "a table is no criterion", { &table }, 1, false, false, "", false, { 48 } },
	};
	for (const Case& c : cases) {
		// The case is const, so a copy supplies the modifiable pointer array for the block; it
		// must outlive the read.
		std::vector<LanguageValue*> params = c.params;
		CommandCallBlock block;
		block.frame = &frame;
		block.params = params.data();
		block.count = int32_t(params.size());
		// The command decides whether titles are allowed: the total followed by a title passes for
		// command 1 and fails for 49.
		block.commandNumber = c.command;
		VSortLines lines;
		bool trailingStar = false;
		// A null pointer means the caller accepts no star, so the same number and star succeed
		// with the pointer and raise 48 without it.
		EXPECT_EQ(ReadSortCriteria(block, 1, lines, c.wantStar ? &trailingStar : nullptr), c.ok) << c.what;
		std::string got;
		// Sort lines are numbered from 1, so the loop includes the count itself.
		for (sLONG i = 1; i <= lines.CountLines(); ++i) {
			VDBQzTableProxy* lineTable = nullptr;
			sWORD field = 0;
			// 9 is neither of the expected directions, so a line whose direction was not written
			// would show up in the text.
			uBYTE direction = 9;
			MemHandle formula = nullptr;
			VString databaseName, lineTitle;
			lines.GetLine(i, &lineTable, &field, &formula, &direction, &databaseName, &lineTitle);
			got += std::to_string(field) + ":" + std::to_string(int(direction)) + ":" + lineTitle.ToUTF8() + " ";
		}
		EXPECT_EQ(got, c.lines) << c.what;
		EXPECT_EQ(trailingStar, c.trailingStar) << c.what;
		EXPECT_EQ(TakeErrors(), c.errors) << c.what;
	}
	// The 31st criterion raises 25 and adds nothing.
	std::vector<LanguageValue*> many(31, &number);
	// All 31 entries point to the same cell. Repeated fields are not merged, so 30 lines are
	// already held when the last one is refused.
	CommandCallBlock block;
	block.frame = &frame;
	block.params = many.data();
	block.count = 31;
	VSortLines lines;
	EXPECT_FALSE(ReadSortCriteria(block, 1, lines, nullptr));
	// The refusal keeps the 30 lines read before it.
	EXPECT_EQ(lines.CountLines(), 30);
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 25 });
	ClearLanguageValue(title);
}

} // namespace
