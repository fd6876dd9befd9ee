// The clipboard selectors as a plug-in calls them: only the public scrap is taken, text kinds
// are the scrap's text in the plug-in's two encodings, other kinds are bytes as they were put.
// And the other byte-handling utilities: server file names and stored bags as XML.

#include "plugins/entry/PluginEntry.h"

#include "database/opening/XMLBagFile.h"
#include "runtime/memory/MemHandles.h"

#include "platform/base/VValueBag.h"
#include "platform/engine/DBQzBagCoding.h"
#include "platform/panes/VScrap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

UnicodeParamBlock ScrapBlock(void* inScrap, const char* inKind)
{
	UnicodeParamBlock block;
	std::memset(&block, 0, sizeof block);
	block.pointer1 = inScrap;
	for (size_t i = 0; inKind[i]; ++i)
		block.uniText1[i] = uint16_t(inKind[i]);
	return block;
}

int16_t Put(void* inScrap, const char* inKind, const void* inBytes, int32_t inCount)
{
	UnicodeParamBlock block = ScrapBlock(inScrap, inKind);
	block.classic.handle = const_cast<void*>(inBytes);
	block.classic.long2 = inCount;
	(void)PluginCallbackUnicode(624, &block);
	return block.classic.error;
}

// The kind's bytes by 622, its size by 623 and whether it is there by 621.
struct Read {
	std::vector<uint8_t> fBytes;
	int32_t fSize;
	int32_t fAvailable;
};

Read Get(void* inScrap, const char* inKind)
{
	Read read{};
	UnicodeParamBlock block = ScrapBlock(inScrap, inKind);
	(void)PluginCallbackUnicode(622, &block);
	if (auto handle = static_cast<MemHandle>(block.classic.handle)) {
		read.fBytes.assign(*handle, *handle + GetMemHandleSize(handle));
		DisposeMemHandle(handle);
	}
	block = ScrapBlock(inScrap, inKind);
	(void)PluginCallbackUnicode(623, &block);
	read.fSize = block.classic.long2;
	block = ScrapBlock(inScrap, inKind);
	(void)PluginCallbackUnicode(621, &block);
	read.fAvailable = block.classic.long2;
	return read;
}

TEST(PluginClipboard, TheTextAndTheDataKindsOfThePublicScrap)
{
	UnicodeParamBlock block = ScrapBlock(nullptr, "");
	(void)PluginCallbackUnicode(664, &block);
	void* scrap = block.pointer1;
	ASSERT_EQ(scrap, &VScrap::GetPublicScrap());
	(void)PluginCallbackUnicode(665, &block);
	EXPECT_EQ(block.classic.error, 0);

	// UTF-16 under "TEXT" is the scrap's text, read back as UTF-8 under "text/plain".
	const uint16_t units[] = { 'h', 0xE9, 'l', 'l', 'o' };
	EXPECT_EQ(Put(scrap, "TEXT", units, int32_t(sizeof units)), 0);
	VString text;
	ASSERT_TRUE(VScrap::GetPublicScrap().GetText(text));
	EXPECT_EQ(text.ToUTF8(), "h\xC3\xA9llo");
	const Read utf8 = Get(scrap, "text/plain");
	EXPECT_EQ(std::string(utf8.fBytes.begin(), utf8.fBytes.end()), "h\xC3\xA9llo");
	EXPECT_EQ(utf8.fSize, 6);
	EXPECT_EQ(Get(scrap, "TEXT").fSize, int32_t(sizeof units));

	// Outside bytes stay as they were, NULs and all.
	const uint8_t bytes[] = { 0, 1, 0xFF, 0, '<', '!' };
	EXPECT_EQ(Put(scrap, "com.example.raw", bytes, int32_t(sizeof bytes)), 0);
	const Read raw = Get(scrap, "com.example.raw");
	EXPECT_EQ(raw.fBytes, std::vector<uint8_t>(std::begin(bytes), std::end(bytes)));
	EXPECT_EQ(raw.fSize, 6);
	EXPECT_EQ(raw.fAvailable, 1);
	const Read missing = Get(scrap, "com.example.none");
	EXPECT_TRUE(missing.fBytes.empty());
	EXPECT_EQ(missing.fSize, 0);
	EXPECT_EQ(missing.fAvailable, 0);

	// 665 empties it.
	block = ScrapBlock(scrap, "");
	(void)PluginCallbackUnicode(665, &block);
	EXPECT_EQ(Get(scrap, "com.example.raw").fAvailable, 0);
	EXPECT_EQ(Get(scrap, "TEXT").fAvailable, 0);
}

TEST(PluginClipboard, AnotherAddressOrNoKindIsRefused)
{
	UnicodeParamBlock block = ScrapBlock(nullptr, "");
	(void)PluginCallbackUnicode(664, &block);
	void* scrap = block.pointer1;
	const uint8_t byte = 7;
	EXPECT_EQ(Put(scrap, "com.example.kept", &byte, 1), 0);
	uint8_t decoy[64] = {};
	struct Case {
		const char* fName;
		void* fScrap;
		const char* fKind;
		const void* fBytes;
		int32_t fCount;
	};
	const Case cases[] = {
		{ "no scrap", nullptr, "com.example.kept", &byte, 1 },
		{ "an address that is no scrap", decoy, "com.example.kept", &byte, 1 },
		{ "no kind", scrap, "", &byte, 1 },
		{ "no bytes", scrap, "com.example.kept", nullptr, 1 },
		{ "a negative count", scrap, "com.example.kept", &byte, -1 },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(Put(c.fScrap, c.fKind, c.fBytes, c.fCount), -1) << c.fName;
		if (c.fScrap != scrap) {
			EXPECT_EQ(Get(c.fScrap, "com.example.kept").fAvailable, 0) << c.fName;
			UnicodeParamBlock clear = ScrapBlock(c.fScrap, "");
			(void)PluginCallbackUnicode(665, &clear);
			EXPECT_EQ(clear.classic.error, -1) << c.fName;
		}
	}
	EXPECT_EQ(Get(scrap, "com.example.kept").fBytes, std::vector<uint8_t>{ 7 }) << "the refused calls left the scrap";
	EXPECT_EQ(std::vector<uint8_t>(std::begin(decoy), std::end(decoy)), std::vector<uint8_t>(64, 0));
}

} // namespace

namespace {

// The server's synchronised resources: a name leaving their folder is refused before anything
// is asked; the data handle a plug-in passes to 101 is left as it was.
TEST(PluginServerFiles, NamesLeavingTheResourcesFolderAreRefused)
{
	struct Case {
		const char* fName;
		int16_t fError;
	};
	const Case cases[] = {
		{ "../secret", -43 },
		{ "/etc/passwd", -43 },
		{ "a/../../b", -43 },
		{ "a\\..\\b", -43 },
		{ "..", -43 },
		{ "\\x", -43 },
		{ "", -108 },
		{ "pictures/logo.png", -1 },
		{ "..name", -1 },
		{ "a..b/c", -1 },
	};
	char data[4] = "abc";
	for (int32_t selector : { 100, 101 })
		for (const Case& c : cases) {
			UnicodeParamBlock block = ScrapBlock(nullptr, c.fName);
			block.classic.handle = data;
			(void)PluginCallbackUnicode(selector, &block);
			EXPECT_EQ(block.classic.error, c.fError) << selector << " " << c.fName;
			void* const handle = block.classic.handle;
			EXPECT_EQ(handle, selector == 100 ? nullptr : static_cast<void*>(data)) << selector << " " << c.fName;
		}
}

} // namespace

namespace {

// A stored value bag handed over as bytes comes back as XML the bag reader takes again; bytes
// that are no stored bag give no handle.
TEST(PluginValueBags, AStoredBagComesBackAsXML)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	bag->SetString("name", VString("Notes <&>"));
	bag->SetLong("count", 3);
	std::vector<uBYTE> stored;
	ASSERT_EQ(EncodePropertyBag(bag.Get(), stored), VE_OK);
	const std::vector<uBYTE> garbage = { 0xFF, 0x00, 0x13, 0x37 };
	struct Case {
		const char* fName;
		const std::vector<uBYTE>* fBytes;
		int32_t fCount;
		bool fMade;
	};
	const Case cases[] = {
		{ "a stored bag", &stored, int32_t(stored.size()), true },
		{ "bytes that are no bag", &garbage, int32_t(garbage.size()), false },
		{ "a count of nothing", &stored, 0, false },
		{ "a negative count", &stored, -4, false },
	};
	for (const Case& c : cases) {
		UnicodeParamBlock block = ScrapBlock(nullptr, "");
		block.classic.textHandle = const_cast<uBYTE*>(c.fBytes->data());
		block.classic.long2 = c.fCount;
		(void)PluginCallbackUnicode(657, &block);
		auto handle = static_cast<MemHandle>(block.classic.handle);
		ASSERT_EQ(handle != nullptr, c.fMade) << c.fName;
		if (!handle)
			continue;
		const int32_t size = GetMemHandleSize(handle);
		ASSERT_GE(size, 2) << c.fName;
		const auto* units = reinterpret_cast<const UniChar*>(*handle);
		EXPECT_EQ(units[size / 2 - 1], 0) << "the text ends with a zero";
		const VString xml(units, size / 2 - 1);
		DisposeMemHandle(handle);
		// xmllint takes the document too.
		const std::string path = (std::filesystem::temp_directory_path() / ("qz-plugin-bag-" + std::to_string(::getpid()) + ".xml")).string();
		std::ofstream(path, std::ios::binary) << xml.ToUTF8();
		EXPECT_EQ(std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()), 0) << xml.ToUTF8();
		std::filesystem::remove(path);
		VRefPtr<VValueBag> again(ParseUntrustedXMLBag(xml.ToUTF8(), VString("bag")), false);
		ASSERT_TRUE(again) << xml.ToUTF8();
		EXPECT_EQ(again->GetStringOrDefault("name", VString()).ToUTF8(), "Notes <&>");
		EXPECT_EQ(again->GetLongOrDefault("count", 0), 3);
	}
}

} // namespace
