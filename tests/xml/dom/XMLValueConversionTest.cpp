// Bare value cells to XML text and back: the writer by the cell's kind and the settings, the
// reader by the kind the cell already has.

#include "language/datasources/VDataSource_value.h"
#include "values/LanguageValue.h"
#include "xml/dom/VXMLSettings.h"
#include "xml/commands/XMLValueConversion.h"

#include <gtest/gtest.h>

namespace {

// XmlTextToValueCell goes by the kind a cell already has, so a cell gets its kind here before any
// text is read into it. The caller clears the cell with ClearLanguageValue.
LanguageValue MakeCell(uBYTE inKind)
{
	LanguageValue cell;
	cell.fKind = lkUndefined;
	EXPECT_EQ(InitLanguageValue(inKind, 0, cell), kLvOK);
	return cell;
}

} // namespace

TEST(XMLValueConversion, BareCellsRoundTrip)
{
	VXMLSettings settings;
	LanguageValue real = MakeCell(lkReal);
	// A comma is read as the decimal separator, and the writer puts a point.
	XmlTextToValueCell(ulmo::VString("12,5"), real);
	ulmo::VString text;
	ASSERT_TRUE(ValueToXmlText(real, text, false, settings, false));
	EXPECT_EQ(text.ToUTF8(), "12.5");

	LanguageValue number = MakeCell(lkLongInteger);
	XmlTextToValueCell(ulmo::VString("-42"), number);
	ASSERT_TRUE(ValueToXmlText(number, text, false, settings, false));
	EXPECT_EQ(text.ToUTF8(), "-42");

	LanguageValue date = MakeCell(lkDate);
	XmlTextToValueCell(ulmo::VString("2019-11-20+02:00"), date);
	ASSERT_TRUE(settings.SetOption(2, 4, nullptr, true) == 0);
	// The offset in the text moves nothing: the day stays 20 November, where a conversion from
	// +02:00 to UTC would give the 19th at 22:00.
	ASSERT_TRUE(ValueToXmlText(date, text, false, settings, false));
	EXPECT_EQ(text.ToUTF8(), "2019-11-20T00:00:00Z");

	LanguageValue flag = MakeCell(lkBoolean);
	// The French word is accepted on reading, while writing gives the XML form "true".
	XmlTextToValueCell(ulmo::VString("vrai"), flag);
	ASSERT_TRUE(ValueToXmlText(flag, text, false, settings, false));
	EXPECT_EQ(text.ToUTF8(), "true");

	// A BLOB with the data URI prefix only where it is allowed.
	LanguageValue blob = MakeCell(lkBlob);
	XmlTextToValueCell(ulmo::VString("data:;base64,aGk="), blob);
	ASSERT_EQ(settings.SetOption(5, 2, nullptr, true), 0);
	ASSERT_TRUE(ValueToXmlText(blob, text, true, settings, false));
	EXPECT_EQ(text.ToUTF8(), "data:;base64,aGk=");
	// "aGk=" is base64 for the two bytes of "hi". With the data URI not allowed and the last
	// argument true, the bytes come out as text.
	ASSERT_TRUE(ValueToXmlText(blob, text, false, settings, true));
	EXPECT_EQ(text.ToUTF8(), "hi");

	// A kind without XML form leaves the text alone.
	LanguageValue none;
	none.fKind = lkUndefined;
	text = "kept";
	EXPECT_FALSE(ValueToXmlText(none, text, false, settings, false));
	EXPECT_EQ(text.ToUTF8(), "kept");

	// none is left out because MakeCell did not initialise it.
	for (LanguageValue* cell : { &real, &number, &date, &flag, &blob })
		ClearLanguageValue(*cell);
}

TEST(XMLValueConversion, DataSourceReads)
{
	VXMLSettings settings;
	ulmo::VString text("kept");
	EXPECT_FALSE(DataSourceToXmlText(nullptr, text, false, settings, false));
	EXPECT_EQ(text.ToUTF8(), "kept");
	LanguageValue time = MakeCell(lkTime);
	VDataSource_value source(time, false, VDataSource::kConvert);
	// 5400 seconds are one hour and thirty minutes, hence PT1H30M.
	source.SetTime(5400);
	ASSERT_EQ(settings.SetOption(3, 2, nullptr, true), 0);
	ASSERT_TRUE(DataSourceToXmlText(&source, text, false, settings, false));
	EXPECT_EQ(text.ToUTF8(), "PT1H30M");
	ClearLanguageValue(time);
}
