// The short texts of a reading: the same stored bytes give one shared text, other bytes,
// another encoding or a long text their own; a text changed after it was taken changes alone.

#include "forms/layout/LayoutTextCache.h"
#include "runtime/text/MacText.h"
#include "runtime/text/VUniToMacConverter.h"
#include "ShiftedMacCharset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

using Encoding = LayoutTextCache::Encoding;

std::u16string Units(const std::string& inASCII)
{
	return std::u16string(inASCII.begin(), inASCII.end());
}

TEST(LayoutTextCache, SameBytesShareOneText)
{
	const struct {
		const char* fWhat;
		Encoding fEncoding;
		std::string fBytes; // Mac bytes, or ASCII taken as UTF-16 units
		const char* fText;
	} kCases[] = {
		{ "a Mac name", Encoding::kMac, "vX", "vX" },
		{ "a Mac text with a Roman letter", Encoding::kMac, "caf\x8E", "caf\xC3\xA9" },
		{ "a UTF-16 label", Encoding::kUTF16, "Label", "Label" },
		{ "the longest cached UTF-16 text", Encoding::kUTF16, std::string(15, 'x'), "xxxxxxxxxxxxxxx" },
	};
	for (const auto& test : kCases) {
		LayoutTextCache cache;
		const std::u16string units = Units(test.fBytes);
		const void* bytes = test.fEncoding == Encoding::kMac ? static_cast<const void*>(test.fBytes.data()) : units.data();
		const size_t length = test.fEncoding == Encoding::kMac ? test.fBytes.size() : units.size() * 2;
		VString first, second;
		ASSERT_TRUE(cache.Take(test.fEncoding, bytes, length, first)) << test.fWhat;
		ASSERT_TRUE(cache.Take(test.fEncoding, bytes, length, second)) << test.fWhat;
		EXPECT_EQ(first.ToUTF8(), test.fText) << test.fWhat;
		EXPECT_EQ(second.ToUTF8(), test.fText) << test.fWhat;
		EXPECT_EQ(first.GetCPointer(), second.GetCPointer()) << test.fWhat;
		EXPECT_EQ(cache.CountMade(), 1) << test.fWhat;
		EXPECT_EQ(cache.CountHits(), 1) << test.fWhat;
		// Changing one copy leaves the other and the next one taken as they were.
		second.AppendString(VString("!"));
		VString third;
		ASSERT_TRUE(cache.Take(test.fEncoding, bytes, length, third));
		EXPECT_EQ(first.ToUTF8(), test.fText) << test.fWhat;
		EXPECT_EQ(third.ToUTF8(), test.fText) << test.fWhat;
		EXPECT_EQ(second.ToUTF8(), std::string(test.fText) + "!") << test.fWhat;
	}
}

TEST(LayoutTextCache, OtherBytesEncodingsAndLongTextsAreTheirOwn)
{
	LayoutTextCache cache;
	// The same two bytes as Mac characters and as one UTF-16 unit.
	const char bytes[] = { 'v', 'X' };
	VString mac, unit;
	ASSERT_TRUE(cache.Take(Encoding::kMac, bytes, 2, mac));
	ASSERT_TRUE(cache.Take(Encoding::kUTF16, bytes, 2, unit));
	EXPECT_EQ(mac.ToUTF8(), "vX");
	ASSERT_EQ(unit.GetLength(), 1);
	EXPECT_EQ(unit[0], char16_t(uint8_t('v') | (uint8_t('X') << 8)));
	EXPECT_EQ(cache.CountHits(), 0);

	// A prefix of a cached text is another text.
	VString prefix;
	ASSERT_TRUE(cache.Take(Encoding::kMac, bytes, 1, prefix));
	EXPECT_EQ(prefix.ToUTF8(), "v");

	// Past the cached length each text is made on its own; no bytes give an empty text.
	const std::string longName(LayoutTextCache::kMaxBytes + 1, 'n');
	VString a, b, empty("old");
	ASSERT_TRUE(cache.Take(Encoding::kMac, longName.data(), longName.size(), a));
	ASSERT_TRUE(cache.Take(Encoding::kMac, longName.data(), longName.size(), b));
	EXPECT_EQ(a.ToUTF8(), longName);
	EXPECT_NE(a.GetCPointer(), b.GetCPointer());
	ASSERT_TRUE(cache.Take(Encoding::kMac, bytes, 0, empty));
	EXPECT_TRUE(empty.IsEmpty());
	EXPECT_EQ(cache.CountHits(), 0);
}

// Short Mac texts go through the cache's byte table: every byte, in texts of each length up to
// the cached one, reads as the general converter reads it.
TEST(LayoutTextCache, MacBytesReadAsTheConverterReadsThem)
{
	LayoutTextCache cache;
	std::string all(256, '\0');
	for (int i = 0; i < 256; ++i)
		all[size_t(i)] = char(255 - i);
	for (size_t length = 1; length <= LayoutTextCache::kMaxBytes; length += 7) {
		for (size_t at = 0; at + length <= all.size(); at += length) {
			VString cached, direct;
			ASSERT_TRUE(cache.Take(Encoding::kMac, all.data() + at, length, cached));
			ASSERT_TRUE(CopyMacTextToString(all.data() + at, int32_t(length), direct));
			ASSERT_EQ(cached.GetLength(), direct.GetLength()) << at << " " << length;
			EXPECT_TRUE(cached.View() == direct.View()) << at << " " << length;
		}
	}
}

// A byte counts as reading as itself only when the application's converter reads it as that
// ASCII character: checked against the converter for every byte, under the Roman set and a
// set that reads the ASCII byte 'A' as 'Z'.
TEST(LayoutTextCache, SelfReadingASCIIIsWhatTheConverterReadsAsItself)
{
	ShiftedMacCharset shifted;
	ASSERT_TRUE(shifted.Get());
	VUniToMacConverter* previous = GetApplicationConverter();
	for (VUniToMacConverter* converter : { previous, shifted.Get() }) {
		SetApplicationConverter(converter);
		LayoutTextCache cache;
		for (int byte = 0; byte < 256; ++byte) {
			const uint8_t one = uint8_t(byte);
			VString direct;
			ASSERT_TRUE(CopyMacTextToString(&one, 1, direct));
			const bool itself = byte < 0x80 && direct.GetLength() == 1 && direct[0] == UniChar(byte);
			EXPECT_EQ(cache.IsSelfReadingASCII(&one, 1), itself) << byte << " under script " << converter->GetScriptCode();
		}
		// A text is when each of its bytes is; none at all is too.
		const uint8_t format[] = { '#', '#', '0', '.', '0' };
		EXPECT_TRUE(cache.IsSelfReadingASCII(format, sizeof(format)));
		EXPECT_TRUE(cache.IsSelfReadingASCII(format, 0));
		const uint8_t accented[] = { '#', 0x8E, '#' };
		EXPECT_FALSE(cache.IsSelfReadingASCII(accented, sizeof(accented)));
	}
	SetApplicationConverter(previous);
}

// A slot holds a text by all of its bytes: for each cached length, texts that differ in one
// byte alone are each their own, and the same bytes elsewhere in memory share the cached text.
TEST(LayoutTextCache, EveryByteOfEachLengthTellsTextsApart)
{
	for (const Encoding encoding : { Encoding::kMac, Encoding::kUTF16 }) {
		for (size_t length = 1; length <= LayoutTextCache::kMaxBytes; ++length) {
			if (encoding == Encoding::kUTF16 && length % 2 != 0)
				continue;
			LayoutTextCache cache;
			const std::string base(length, 'a');
			VString baseText;
			ASSERT_TRUE(cache.Take(encoding, base.data(), length, baseText));
			for (size_t at = 0; at < length; ++at) {
				std::string changed = base;
				changed[at] = 'b';
				VString text, again, original;
				ASSERT_TRUE(cache.Take(encoding, changed.data(), length, text));
				// The same bytes copied elsewhere: taken from the slot.
				const std::string copy = changed;
				ASSERT_TRUE(cache.Take(encoding, copy.data(), length, again));
				ASSERT_TRUE(cache.Take(encoding, base.data(), length, original));
				VString direct;
				ASSERT_TRUE(TakeLayoutText(nullptr, encoding, changed.data(), length, direct));
				EXPECT_TRUE(text.View() == direct.View()) << length << " " << at;
				EXPECT_TRUE(again.View() == direct.View()) << length << " " << at;
				EXPECT_EQ(again.GetCPointer(), text.GetCPointer()) << length << " " << at;
				EXPECT_TRUE(original.View() == baseText.View()) << length << " " << at;
				EXPECT_FALSE(text.View() == baseText.View()) << length << " " << at;
			}
		}
	}
}

// UTF-16 units are read where they lie, at any alignment, in memory order or the other one:
// short enough to be cached or not, through the cache and without one, a text holds the
// units its bytes hold (a last odd byte left out); the same bytes in the two orders are two
// texts.
TEST(LayoutTextCache, UnitsReadWhereTheyLieInEitherOrder)
{
	for (const Encoding encoding : { Encoding::kUTF16, Encoding::kUTF16Swapped }) {
		for (const size_t count : { 1, 5, 15, 16, 64, 65, 200 }) {
			std::u16string expected;
			for (size_t i = 0; i < count; ++i)
				expected.push_back(char16_t(0x4100 + 7 * i + (i % 3 == 0 ? 0xE900 : 0)));
			LayoutTextCache cache;
			std::vector<VString> cached;
			for (const size_t offset : { 0, 1, 3 }) {
				std::vector<uint8_t> stored(offset + 2 * count + 1, 0xEE);
				for (size_t i = 0; i < count; ++i) {
					uint16_t unit = uint16_t(expected[i]);
					if (encoding == Encoding::kUTF16Swapped)
						unit = __builtin_bswap16(unit);
					std::memcpy(stored.data() + offset + 2 * i, &unit, 2);
				}
				for (LayoutTextCache* through : { &cache, static_cast<LayoutTextCache*>(nullptr) }) {
					VString text("old");
					ASSERT_TRUE(TakeLayoutText(through, encoding, stored.data() + offset, 2 * count + 1, text));
					EXPECT_TRUE(text.View() == expected) << count << " units at " << offset << (through ? " cached" : " uncached");
					if (through)
						cached.push_back(text);
				}
			}
			// A short text is made once, then shared from wherever its bytes lie.
			const bool short_ = 2 * count + 1 <= LayoutTextCache::kMaxBytes;
			EXPECT_EQ(cache.CountMade(), short_ ? 1 : 0) << count;
			EXPECT_EQ(cache.CountHits(), short_ ? 2 : 0) << count;
			EXPECT_EQ(cached[0].GetCPointer() == cached[2].GetCPointer(), short_) << count;
		}
	}
	LayoutTextCache cache;
	const uint8_t bytes[] = { 'L', 0, 'a', 0 };
	uint16_t first = 0, second = 0;
	std::memcpy(&first, bytes, 2);
	std::memcpy(&second, bytes + 2, 2);
	VString memory, other;
	ASSERT_TRUE(cache.Take(Encoding::kUTF16, bytes, sizeof(bytes), memory));
	ASSERT_TRUE(cache.Take(Encoding::kUTF16Swapped, bytes, sizeof(bytes), other));
	EXPECT_TRUE(memory.View() == std::u16string({ char16_t(first), char16_t(second) }));
	EXPECT_TRUE(other.View() == std::u16string({ char16_t(__builtin_bswap16(first)), char16_t(__builtin_bswap16(second)) }));
	EXPECT_EQ(cache.CountMade(), 2);
	EXPECT_EQ(cache.CountHits(), 0);
}

// More names than slots: each text is its own bytes' whatever the slot held before.
TEST(LayoutTextCache, ManyNamesEachReadBackExactly)
{
	LayoutTextCache cache;
	std::vector<VString> texts;
	for (int round = 0; round < 2; ++round) {
		for (int i = 0; i < 500; ++i) {
			const std::string name = "v" + std::to_string(i);
			VString text;
			ASSERT_TRUE(cache.Take(Encoding::kMac, name.data(), name.size(), text));
			ASSERT_EQ(text.ToUTF8(), name);
			texts.push_back(text);
		}
	}
	EXPECT_EQ(cache.CountHits() + cache.CountMade(), 1000);
	for (size_t i = 0; i < texts.size(); ++i)
		EXPECT_EQ(texts[i].ToUTF8(), "v" + std::to_string(i % 500));
	// Through no cache at all the text is the same.
	VString direct;
	ASSERT_TRUE(TakeLayoutText(nullptr, Encoding::kMac, "caf\x8E", 4, direct));
	EXPECT_EQ(direct.ToUTF8(), "caf\xC3\xA9");
}

} // namespace
