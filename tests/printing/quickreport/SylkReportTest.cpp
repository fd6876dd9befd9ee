// SYLK text of reports: the writer's records, its row ranges and formula cells, and a list
// report run through the spreadsheet output.

#include "printing/quickreport/SylkReport.h"
#include "printing/quickreport/VQRGenerator.h"
#include "QRFixture.h"
#include "printing/quickreport/VQRDocument.h"

#include <gtest/gtest.h>

// The whole text is compared, so the order of the calls is the order of the records, each closed
// by a lone carriage return.
TEST(SylkReport, RecordsOfFormatsFontsAndCells)
{
	SylkReport writer(2);
	writer.WriteHeader();
	writer.AddFormat(1, "###,##0.00");
	writer.AddFont(100, "Serif", 10, 0);
	writer.AddFont(200, "Sans", 12, 1 | 2 | 4);
	writer.FormatCell(1, 3, 1, 200, 'R');
	writer.WriteCellText(1, 3, "a");
	writer.FormatCell(2, 3, 9, 100, 'L');
	writer.WriteCellText(2, 3, "b");
	// A cell record names only what changed or is known. The second call omits Y because the row
	// is still 3, and P because format 9 was never added; this one repeats the position with an
	// unknown font too, leaving a bare "F;".
	writer.FormatCell(2, 3, 9, 9, 'L');
	writer.Finish();
	EXPECT_EQ(writer.GetText(), "ID;PQzREPORT;N;E\rP;P###,##0.00\rP;FSerif;M200;\rP;FSans;M240;SBIU\rF;X1;Y3;P1;SM2R;\rC;Ka\rF;X2;SM1L;\rC;Kb\rF;\rE\r");
}

TEST(SylkReport, RowRangesMergeAndFormulasReferToThem)
{
	SylkReport writer(2);
	// Each range goes into both lists. 1-3 and 4-6 touch and become 1-6, while the gap at row 7
	// keeps 8-9 apart.
	writer.AddRowRange(1, 3);
	writer.AddRowRange(4, 6);
	writer.AddRowRange(8, 9);
	EXPECT_EQ(writer.GetRanges(0), (std::vector<std::pair<int32_t, int32_t>>{ { 1, 6 }, { 8, 9 } }));
	EXPECT_EQ(writer.GetRanges(1), writer.GetRanges(0));
	// References are relative to the formula's row: from row 10, rows 1-6 become -9 to -4 and rows
	// 8-9 become -2 to -1.
	EXPECT_TRUE(writer.WriteFormulaCell(2, 10, "7", 1, 1));
	EXPECT_NE(writer.GetText().find("C;X2;Y10;K7;ESUM(R[-9]C:R[-4]C,R[-2]C:R[-1]C)\r"), std::string::npos) << writer.GetText();
	writer.ClearRowRanges(1, 2); // the outer list only
	EXPECT_TRUE(writer.GetRanges(0).empty());
	EXPECT_FALSE(writer.GetRanges(1).empty());
	const std::string before = writer.GetText();
	// With its list empty the formula is refused and no text is added, yet the last row still
	// moves on to 12.
	EXPECT_FALSE(writer.WriteFormulaCell(3, 12, "x", 2, 1));
	EXPECT_EQ(writer.GetText(), before);
	EXPECT_EQ(writer.GetLastY(), 12);
	writer.CountTitleRow();
	writer.AddRowRange(12, 12);
	// The counted title row shifts the range by one: 12 + 1 - 13 = 0, written with its sign as +0.
	EXPECT_TRUE(writer.WriteFormulaCell(3, 13, "x", 5, 1));
	EXPECT_NE(writer.GetText().find("COUNT(R[+0]C:R[+0]C)"), std::string::npos) << writer.GetText();
}

TEST(SylkOutput, AListReportAsSylkText)
{
	QRTestDatabase database;
	AddPeople(database);
	// A carriage return ends a SYLK record, so one inside a value has to be escaped or it would
	// cut the cell short.
	database.Table(1).fRecords[0][0] = VQRValue::Text("Ada\rLovelace");
	VQRDocument document(&database);
	ASSERT_TRUE(document.InsertColumn(0, "Name"));
	ASSERT_TRUE(document.InsertColumn(1, "City"));
	ASSERT_TRUE(document.InsertColumn(2, "Amount"));
	document.GetColumn(1)->fHidden = 1;
	document.GetColumn(0)->fTitleFont.fSize = 10;
	document.SetColumnFormat(2, "###,##0.00");
	std::string text;
	auto settings = std::make_unique<VQROutput_Plexon::Settings>();
	// The output writes through this pointer, so the string must outlive the run.
	settings->fResult = &text;
	document.SetOutputSettings(std::move(settings));
	ASSERT_TRUE(MakeQRGenerator(document)->Generate());
	EXPECT_EQ(text.rfind("ID;PQzREPORT;N;E\r", 0), 0u);
	EXPECT_EQ(text.find('\n'), std::string::npos);
	EXPECT_EQ(text.substr(text.size() - 2), "E\r");
	EXPECT_NE(text.find("P;P\rP;P###,##0.00\r"), std::string::npos) << "one format per visible column";
	EXPECT_NE(text.find(";M200;"), std::string::npos);
	EXPECT_NE(text.find("C;KAda\x1B :Lovelace\r"), std::string::npos) << text;
	// Column 3, second of the visible columns, takes the second format record: its own.
	EXPECT_NE(text.find("F;X2;P2;SM"), std::string::npos) << text;
	EXPECT_NE(text.find("C;K5.00\r"), std::string::npos) << text;
}
