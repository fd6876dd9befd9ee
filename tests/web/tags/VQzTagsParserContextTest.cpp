// The output character set of a run: the web settings for the host application's pages, a
// component's own "text_conversion" settings for its pages, the defaults without a request.

#include "web/tags/VQzTagsParser.h"

#include "database/application/VQzDatabase.h"
#include "platform/base/VTextConverters.h"
#include "platform/base/VValueBag.h"
#include "web/server/VWebSettings.h"
#include "web/server/WebSettingsKeys.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ulmo;

namespace {

class TagsParserTextConversion : public ::testing::Test {
protected:
	void SetUp() override
	{
		fHost.AddComponent(&fComponent);
		fCharSet = VWebSettings::Get().GetCharacterSet();
		fSendExtended = VWebSettings::Get().GetSendExtended();
		VWebSettings::Get().SetCharacterSet(VTC_ISO_8859_1_Web);
		VWebSettings::Get().SetSendExtended(false);
	}
	void TearDown() override
	{
		VWebSettings::Get().SetCharacterSet(fCharSet);
		VWebSettings::Get().SetSendExtended(fSendExtended);
	}
	// A context of a web request (no language context: only the reading is tested).
	static VQzTagsParserContext* NewWebContext()
	{
		auto* context = new VQzTagsParserContext(nullptr, nullptr);
		context->fWebRequest = true;
		return context;
	}

	VQzDatabase fHost{ nullptr };
	VQzDatabase fComponent{ nullptr };
	CharSet fCharSet = VTC_UTF_8;
	bool fSendExtended = true;
};

} // namespace

TEST_F(TagsParserTextConversion, HostPagesFollowTheWebSettings)
{
	std::unique_ptr<VQzTagsParserContext> context(NewWebContext());
	context->ReadTextConversion(&fHost);
	EXPECT_EQ(context->fCharSet, VTC_ISO_8859_1_Web);
	EXPECT_EQ(context->fSendExtended, 0);

	// Without a web request the defaults stay.
	VQzTagsParserContext plain(nullptr, nullptr);
	plain.ReadTextConversion(&fHost);
	EXPECT_EQ(plain.fCharSet, VTC_UTF_8);
	EXPECT_EQ(plain.fSendExtended, 1);
}

TEST_F(TagsParserTextConversion, ComponentPagesFollowTheirOwnSettings)
{
	// Without settings of its own a component's page keeps the defaults, not the host's.
	{
		std::unique_ptr<VQzTagsParserContext> context(NewWebContext());
		context->ReadTextConversion(&fComponent);
		EXPECT_EQ(context->fCharSet, VTC_UTF_8);
		EXPECT_EQ(context->fSendExtended, 1);
	}
	VRefPtr<VValueBag> settings(new VValueBag, false);
	websettings::WriteString(settings.Get(), false, "options/text_conversion", "standard_set", VString("ISO-8859-15"));
	websettings::WriteBool(settings.Get(), false, "options/text_conversion", "send_extended", true);
	// The remote family is not the one of a database opened locally.
	websettings::WriteString(settings.Get(), true, "options/text_conversion", "standard_set", VString("ISO-8859-2"));
	fComponent.SetSettings(settings.Get());
	{
		std::unique_ptr<VQzTagsParserContext> context(NewWebContext());
		context->ReadTextConversion(&fComponent);
		EXPECT_EQ(context->fCharSet, VTextConverters::GetCharSetFromName(VString("ISO-8859-15")));
		EXPECT_NE(context->fCharSet, VTC_UTF_8);
		EXPECT_EQ(context->fSendExtended, 1);
	}
	// An absent flag is off; an unknown or empty set name keeps UTF-8.
	VRefPtr<VValueBag> other(new VValueBag, false);
	websettings::WriteString(other.Get(), false, "options/text_conversion", "standard_set", VString("no-such-set"));
	fComponent.SetSettings(other.Get());
	{
		std::unique_ptr<VQzTagsParserContext> context(NewWebContext());
		context->ReadTextConversion(&fComponent);
		EXPECT_EQ(context->fCharSet, VTC_UTF_8);
		EXPECT_EQ(context->fSendExtended, 0);
	}
	fComponent.SetSettings(nullptr);
}
