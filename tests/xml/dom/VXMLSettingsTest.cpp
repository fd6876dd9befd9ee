// XML output settings: defaults, and the option selectors with the values each accepts.

#include "xml/dom/VXMLMgr.h"
#include "xml/dom/VXMLSettings.h"

#include <gtest/gtest.h>

TEST(VXMLSettings, OptionsStoreOnlyAcceptedValues)
{
	VXMLSettings settings;
	EXPECT_EQ(settings.GetEncoding().ToUTF8(), "UTF-8");
	EXPECT_TRUE(settings.GetIndent());
	EXPECT_FALSE(settings.GetStandalone());
	EXPECT_EQ(settings.GetStringEncoding(), 1);
	EXPECT_FALSE(settings.GetDataURIPrefix());
	EXPECT_TRUE(settings.GetPicturesAsPNG());
	EXPECT_TRUE(settings.GetStrictNameCompare());

	// Selector 7 acts on this manager and not on the settings, which is why its effect is read
	// from the manager below.
	ulmo::VRefPtr<VXMLMgr> manager(new VXMLMgr, false);
	struct Row {
		// The rows run in order on one settings object, so a later row builds on earlier ones:
		// selector 5 is set twice and the second value counts. Selector 2 takes 5 and then refuses
		// 6, leaving 5 in place.
		int32_t fSelector, fValue, fResult;
	} rows[] = { { 5, 1, 0 }, { 5, 2, 0 }, { 6, 2, 0 }, { 4, 2, 0 }, { 2, 5, 0 }, { 2, 6, -9919 }, { 9, 1, -9919 }, { 1, 3, -9919 }, { 7, 1, 0 }, { 8, 2, 0 } };
	for (const Row& row : rows)
		EXPECT_EQ(settings.SetOption(row.fSelector, row.fValue, manager.Get(), true), row.fResult) << row.fSelector << "," << row.fValue;
	EXPECT_TRUE(settings.GetDataURIPrefix()) << "5 with 2 stores true";
	EXPECT_FALSE(settings.GetPicturesAsPNG()) << "6 stores true only for 1";
	EXPECT_FALSE(settings.GetIndent()) << "4 stores true only for 1";
	EXPECT_EQ(settings.GetDateEncoding(), 5) << "a refused value changes nothing";
	EXPECT_TRUE(manager->GetResolveExternalEntities());
	EXPECT_FALSE(settings.GetStrictNameCompare());
	EXPECT_EQ(settings.SetOption(8, 1, manager.Get(), false), -9919) << "8 is for DOM documents only";
	// Reset undoes the stored options: indentation is on again and the date encoding goes from 5
	// back to 1.
	settings.Reset();
	EXPECT_TRUE(settings.GetIndent());
	EXPECT_EQ(settings.GetDateEncoding(), 1);
}
