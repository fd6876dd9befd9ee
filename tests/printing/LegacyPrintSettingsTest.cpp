// Print settings saved by older versions: the header and its legacy print record read in
// either byte order, older and newer records, and BLOBs too short or cut short refused.

#include "printing/LegacyPrintSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace ulmo;

namespace {

// A BLOB of the legacy layout: header, then the record at 8 + 64.
class Blob {
public:
	explicit Blob(bool inBigEndian)
		: fBig(inBigEndian)
		, fBytes(8 + 64 + 0x74, 0)
	{
		std::memcpy(fBytes.data(), inBigEndian ? "PSQz" : "zQSP", 4);
		// The format word as the machine wrote it: read little-endian it is 0x100 when big.
		Long(4, 0x10000);
		Long(8, 64);
		Short(22, 0);
	}
	Blob& Short(size_t inAt, int16_t inValue)
	{
		uint16_t v = uint16_t(inValue);
		fBytes[inAt + (fBig ? 0 : 1)] = uint8_t(v >> 8);
		fBytes[inAt + (fBig ? 1 : 0)] = uint8_t(v);
		return *this;
	}
	Blob& Long(size_t inAt, int32_t inValue)
	{
		uint32_t v = uint32_t(inValue);
		Short(inAt + (fBig ? 0 : 2), int16_t(v >> 16));
		return Short(inAt + (fBig ? 2 : 0), int16_t(v & 0xFFFF));
	}
	Blob& Record(size_t inAt, int16_t inValue) { return Short(8 + 64 + inAt, inValue); }
	const std::vector<uint8_t>& Bytes() const { return fBytes; }
	std::vector<uint8_t>& Bytes() { return fBytes; }

private:
	bool fBig;
	std::vector<uint8_t> fBytes;
};

} // namespace

TEST(LegacyPrintSettings, RecordsOfBothByteOrdersGiveTheirSettings)
{
	for (bool big : { false, true }) {
		SCOPED_TRACE(big ? "big-endian" : "little-endian");
		// An older record: size in 1/120 inch, 869 for landscape, 32767 for the last page.
		Blob older(big);
		older.Record(0x00, 0x300).Record(0x1C, 1200).Record(0x1A, 1000).Record(0x18, 869).Record(0x32, 80).Record(0x3E, 2).Record(0x40, 32767).Record(0x42, 3);
		ErrorOr<VLegacyPrintSettings> settings = ConvertLegacyPrintSettings(older.Bytes().data(), older.Bytes().size());
		ASSERT_TRUE(settings);
		EXPECT_FALSE(settings->fCurrentFormat);
		EXPECT_EQ(settings->fPaperWidth, 720);
		EXPECT_EQ(settings->fPaperHeight, 600);
		EXPECT_TRUE(settings->fLandscape);
		EXPECT_EQ(settings->fScale, 80);
		EXPECT_EQ(settings->fFirstPage, 2);
		EXPECT_EQ(settings->fLastPage, -1);
		EXPECT_EQ(settings->fCopies, 3);

		// A newer record: the page rectangle, its Windows data (scale, paper code), last page 0.
		Blob newer(big);
		newer.Record(0x00, 0x400).Record(0x10, 0).Record(0x12, 0).Record(0x14, 842).Record(0x16, 595).Record(0x32, 100).Record(0x40, 0).Record(0x42, 1);
		newer.Record(0x52, 0x120F).Record(0x54, int16_t(0xCA1C)).Record(0x66, 9).Record(0x72, 50);
		newer.Bytes()[8 + 64 + 0x5E] = 0x2;
		settings = ConvertLegacyPrintSettings(newer.Bytes().data(), newer.Bytes().size());
		ASSERT_TRUE(settings);
		EXPECT_EQ(settings->fPaperWidth, 595);
		EXPECT_EQ(settings->fPaperHeight, 842);
		EXPECT_FALSE(settings->fLandscape);
		EXPECT_EQ(settings->fScale, 50);
		EXPECT_EQ(settings->fWindowsPaperCode, 9);
		EXPECT_EQ(settings->fLastPage, -1);

		// Kind 2: the header carries them.
		Blob header(big);
		header.Short(22, 2).Long(24, 4).Long(28, 5).Long(32, 9).Short(36, 1);
		settings = ConvertLegacyPrintSettings(header.Bytes().data(), header.Bytes().size());
		ASSERT_TRUE(settings);
		EXPECT_EQ(settings->fCopies, 4);
		EXPECT_EQ(settings->fFirstPage, 5);
		EXPECT_EQ(settings->fLastPage, 9);
		EXPECT_FALSE(settings->fLandscape);
	}
}

TEST(LegacyPrintSettings, WhatIsNotALegacyRecordIsRefusedOrPassedOn)
{
	Blob sound(false);
	sound.Record(0x00, 0x300).Record(0x1C, 1200).Record(0x1A, 1000);
	const std::vector<uint8_t>& bytes = sound.Bytes();
	// 8 bytes, another tag, a cut header or record, a record offset past the BLOB.
	EXPECT_EQ(ConvertLegacyPrintSettings(bytes.data(), 8).GetError(), VE_UNKNOWN_ERROR);
	EXPECT_EQ(ConvertLegacyPrintSettings(nullptr, 0).GetError(), VE_UNKNOWN_ERROR);
	std::vector<uint8_t> otherTag = bytes;
	otherTag[0] = 'X';
	EXPECT_EQ(ConvertLegacyPrintSettings(otherTag.data(), otherTag.size()).GetError(), VE_UNKNOWN_ERROR);
	for (size_t cut = 9; cut < bytes.size(); ++cut)
		EXPECT_EQ(ConvertLegacyPrintSettings(bytes.data(), cut).GetError(), VE_UNKNOWN_ERROR) << cut;
	Blob far(false);
	far.Long(8, 0x7FFFFFF0);
	EXPECT_EQ(ConvertLegacyPrintSettings(far.Bytes().data(), far.Bytes().size()).GetError(), VE_UNKNOWN_ERROR);
	far.Long(8, -8);
	EXPECT_EQ(ConvertLegacyPrintSettings(far.Bytes().data(), far.Bytes().size()).GetError(), VE_UNKNOWN_ERROR);
	// Another format word: the current format, taken as it is.
	std::vector<uint8_t> current = bytes;
	current[4] = 0;
	current[5] = 2;
	current[6] = 0;
	ErrorOr<VLegacyPrintSettings> passed = ConvertLegacyPrintSettings(current.data(), current.size());
	ASSERT_TRUE(passed);
	EXPECT_TRUE(passed->fCurrentFormat);
}
