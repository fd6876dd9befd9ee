// Sort criteria: where lines go, which fields are refused, formulas that only name a
// field, and formula handles owned by each copy of a list.

#include "AccessTestSupport.h"

#include "database/access/StructureAccess.h"
#include "database/access/VSortLines.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzFormulaBuilder.h"

#include <gtest/gtest.h>

using namespace ulmo;
using namespace accesstest;

namespace {

class SortLines : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(fDB.Create(fFolder.Path("s.qzs"), fFolder.Path("s.qzd"), true)); }

	static VDBQzTableProxy* Invoices() { return GetTableProxy(2); }
	static VDBQzTableProxy* Customers() { return GetTableProxy(1); }

	TempFolder fFolder;
	HostDatabase fDB;
};

MemHandle FieldFormula(int16_t inTable, int16_t inField)
{
	VQzFormulaBuilder builder;
	EXPECT_TRUE(builder.AppendTableToken(inTable, inField));
	return builder.MakeFormulaHandle();
}

MemHandle LiteralFormula(double inValue)
{
	VQzFormulaBuilder builder;
	EXPECT_TRUE(builder.AppendRealLiteral(inValue));
	return builder.MakeFormulaHandle();
}

// Token length of a one-literal formula.
std::string LiteralLength()
{
	MemHandle formula = LiteralFormula(0);
	int16_t length = GetTokensLength(formula);
	DisposeHandleAndClear(&formula);
	return std::to_string(length);
}

// The lines as text: "T.F+" for a field line, "formula(N bytes)-" for a formula line.
std::string Dump(const VSortLines& inLines)
{
	std::string out;
	for (sLONG i = 1; i <= inLines.CountLines(); ++i) {
		VDBQzTableProxy* table = nullptr;
		sWORD field = 0;
		MemHandle formula = nullptr;
		uBYTE direction = 0;
		VString database;
		EXPECT_TRUE(inLines.GetLine(i, &table, &field, &formula, &direction, &database));
		if (formula)
			out += "formula(" + std::to_string(GetTokensLength(formula)) + ")";
		else
			out += std::to_string(GetMainTableNumber(table)) + "." + std::to_string(field);
		out += direction ? "+ " : "- ";
	}
	return out;
}

} // namespace

TEST_F(SortLines, PositionsAndRefusedFields)
{
	VSortLines lines;
	EXPECT_TRUE(lines.AddField(Invoices(), 4, 1, 0)); // 0 appends
	EXPECT_TRUE(lines.AddField(Invoices(), 6, 0, 7)); // beyond the end appends
	EXPECT_TRUE(lines.AddField(Customers(), 1, 1, 1)); // 1 goes first
	EXPECT_TRUE(lines.AddFieldWithTitle(Invoices(), 8, 1, VString("Issued on"), 3));
	EXPECT_EQ(Dump(lines), "1.1+ 2.4+ 2.8+ 2.6- ");
	const struct {
		VDBQzTableProxy* table;
		sWORD field;
	} refused[] = { { Invoices(), 12 }, { Invoices(), 14 }, { Invoices(), 18 }, { Invoices(), 0 }, { nullptr, 4 } };
	for (auto& r : refused)
		EXPECT_FALSE(lines.AddField(r.table, r.field, 1, 0)) << r.field;
	EXPECT_EQ(lines.CountLines(), 4);

	VDBQzTableProxy* table = Customers();
	sWORD field = 9;
	MemHandle formula = nullptr;
	uBYTE direction = 9;
	VString database("x"), title("x");
	EXPECT_TRUE(lines.GetLine(3, &table, &field, &formula, &direction, &database, &title));
	EXPECT_EQ(title.ToUTF8(), "Issued on");
	EXPECT_TRUE(lines.GetLine(0, &table, &field, &formula, &direction, &database, &title));
	EXPECT_EQ(table, nullptr);
	EXPECT_EQ(field, 0);
	EXPECT_TRUE(title.IsEmpty());

	EXPECT_EQ(lines.FindField(Invoices(), 6), 4);
	EXPECT_EQ(lines.FindField(Invoices(), 5), -1);
	EXPECT_FALSE(lines.IsAllFieldsOf(Invoices()));
	lines.SetFlag(1);
	lines.Remove(9); // nothing to remove, the flag still goes
	EXPECT_EQ(lines.GetFlag(), 0);
	lines.Remove(1);
	EXPECT_TRUE(lines.IsAllFieldsOf(Invoices()));
	lines.SetLastDirection(1);
	EXPECT_FALSE(lines.SetDirection(4, 0));
	EXPECT_TRUE(lines.SetDirection(1, 0));
	EXPECT_EQ(Dump(lines), "2.4- 2.8+ 2.6+ ");
}

TEST_F(SortLines, FormulasAndFieldReferences)
{
	VSortLines lines;
	EXPECT_TRUE(lines.IsAllFieldsOf(Invoices()));
	EXPECT_FALSE(lines.AddFormula(nullptr, nullptr, 1, 0));
	// A formula that only names a field is a field line.
	EXPECT_TRUE(lines.AddFormula(nullptr, FieldFormula(2, 4), 1, 0));
	EXPECT_TRUE(lines.AddFormula(nullptr, LiteralFormula(2.5), 0, 0));
	// A field of a table that does not exist is no field reference: a formula line.
	EXPECT_TRUE(lines.AddFormula(nullptr, FieldFormula(9, 1), 1, 0));
	EXPECT_EQ(Dump(lines), "2.4+ formula(" + LiteralLength() + ")- formula(8)+ ");
	EXPECT_TRUE(lines.HasFormula());
	EXPECT_EQ(lines.FindField(GetTableProxy(9), 1), -1);

	// A field line gives a formula that names the field, in the host database.
	VQzDatabase* database = nullptr;
	MemHandle formula = nullptr;
	ASSERT_TRUE(lines.GetFormula(1, &database, &formula));
	EXPECT_EQ(database, fDB.Host());
	VSortLines other;
	EXPECT_TRUE(other.AddFormula(database, formula, 1, 0)); // takes the handle
	EXPECT_EQ(Dump(other), "2.4+ ");
	EXPECT_FALSE(lines.GetFormula(4, &database, &formula));
	EXPECT_EQ(formula, nullptr);

	EXPECT_TRUE(lines.SetFormula(2, nullptr, FieldFormula(2, 6)));
	EXPECT_TRUE(lines.SetFormula(1, nullptr, LiteralFormula(1)));
	EXPECT_FALSE(lines.SetFormula(5, nullptr, LiteralFormula(1)));
	EXPECT_EQ(Dump(lines), "formula(" + LiteralLength() + ")+ 2.6- formula(8)+ ");
}

TEST_F(SortLines, CopiesOwnTheirFormulas)
{
	auto lines = std::make_unique<VSortLines>();
	lines->AddFormula(nullptr, LiteralFormula(2.5), 1, 0);
	lines->AddField(Invoices(), 4, 0, 0);
	VSortLines copy(*lines);
	VSortLines assigned;
	assigned.AddFormula(nullptr, LiteralFormula(7), 1, 0);
	assigned = *lines;
	std::string before = Dump(*lines);
	lines->Clear();
	lines.reset();
	EXPECT_EQ(Dump(copy), before);
	EXPECT_EQ(Dump(assigned), before);
	VQzDatabase* database = nullptr;
	MemHandle formula = nullptr;
	ASSERT_TRUE(copy.GetFormula(1, &database, &formula));
	EXPECT_EQ(std::to_string(GetTokensLength(formula)), LiteralLength());
	DisposeHandleAndClear(&formula);
}
