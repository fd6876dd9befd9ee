// Print records: the current record replaced by copies, records read from Mac files swapped
// only when they are not native already, settings made from records and back, stored
// records and the plug-ins' print information.

#include "printing/PrintRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace ulmo;

namespace {

using Record = std::vector<uBYTE>;

// A zeroed record with a few plausible fields, written in the machine's own byte order: version 3,
// scale 100, pages 1 to 9, one copy. The tests change single fields of it, so the values they
// leave alone are these.
Record NativeRecord()
{
	Record record(kPrintRecordSize, 0);
	WritePrintRecordWord(record.data(), 0, 3);   // version
	WritePrintRecordWord(record.data(), 50, 100); // scale
	WritePrintRecordWord(record.data(), kPrintRecordFirstPage, 1);
	WritePrintRecordWord(record.data(), kPrintRecordLastPage, 9);
	WritePrintRecordWord(record.data(), kPrintRecordCopies, 1);
	return record;
}

// Writes the high byte first whatever the machine's order, as a Mac file has it: 0x1234 becomes
// 0x12, 0x34. Used to build records that need swapping.
void PutBigWord(Record& ioRecord, size_t inOffset, uint16_t inValue)
{
	ioRecord[inOffset] = uBYTE(inValue >> 8);
	ioRecord[inOffset + 1] = uBYTE(inValue);
}

// Disposes its handle when the scope ends, also when a failed ASSERT returns early. Give each
// handle one owner, since each owner disposes what it holds.
struct HandleOwner {
	MemHandle fHandle;
	~HandleOwner()
	{
		// Several functions under test return null when they refuse their input, and that null may
		// end up here.
		if (fHandle)
			DisposeMemHandle(fHandle);
	}
};

} // namespace

// Three kinds of input are told apart: a version of 0, which is replaced by a blank record; a
// record that already reads sensibly, which stays as it is; and a big-endian one, which is swapped
// field by field.
TEST(PrintRecords, MacRecordsAreSwappedOnlyWhenTheyAreNotNative)
{
	Record blank = NativeRecord();
	WritePrintRecordWord(blank.data(), 0, 0);
	// A stray byte that must not survive: the record is compared whole with a blank one.
	blank[30] = 7;
	SwapPrintRecordFromMac(blank.data());
	Record expected(kPrintRecordSize, 0);
	WritePrintRecordWord(expected.data(), 0, 1);
	EXPECT_EQ(blank, expected) << "version 0 becomes a blank record of version 1";

	Record native = NativeRecord();
	WritePrintRecordWord(native.data(), 50, 5000); // the scale alone would ask for a swap
	const Record before = native;
	SwapPrintRecordFromMac(native.data());
	EXPECT_EQ(native, before) << "copies 1 and first page 1 read natively: left alone";

	// Written high byte first, the first page 2 and the 4 copies read as 512 and 1024 on a
	// little-endian machine, so the fields that spared the record above do not spare this one.
	Record mac(kPrintRecordSize, 0);
	PutBigWord(mac, 0, 3);
	PutBigWord(mac, 4, 72);
	PutBigWord(mac, 50, 100);
	PutBigWord(mac, kPrintRecordFirstPage, 2);
	PutBigWord(mac, kPrintRecordLastPage, 7);
	PutBigWord(mac, kPrintRecordCopies, 4);
	PutBigWord(mac, 78, 0x1234);
	PutBigWord(mac, 118, 0x0102);
	// These four bytes form one long and must be reversed as a unit. Swapping them as two words
	// would give 0x03040102 on a little-endian machine.
	mac[70] = 1, mac[71] = 2, mac[72] = 3, mac[73] = 4;
	// Fields of one byte. 30 and 31 differ on purpose: treated as a word, they would change
	// places. 69 lies right before the long at 70 and shows that the swap starts where it should.
	mac[30] = 0xAA, mac[31] = 0xBB, mac[56] = 0xCC, mac[69] = 0xDD, mac[81] = 0xEE;
	SwapPrintRecordFromMac(mac.data());
	EXPECT_EQ(ReadPrintRecordWord(mac.data(), 0), 3);
	EXPECT_EQ(ReadPrintRecordWord(mac.data(), 4), 72);
	EXPECT_EQ(ReadPrintRecordWord(mac.data(), 50), 100);
	EXPECT_EQ(ReadPrintRecordWord(mac.data(), kPrintRecordFirstPage), 2);
	EXPECT_EQ(ReadPrintRecordWord(mac.data(), kPrintRecordLastPage), 7);
	EXPECT_EQ(ReadPrintRecordWord(mac.data(), kPrintRecordCopies), 4);
	EXPECT_EQ(ReadPrintRecordWord(mac.data(), 78), 0x1234);
	EXPECT_EQ(ReadPrintRecordWord(mac.data(), 118), 0x0102);
	EXPECT_EQ(ReadPrintRecordLong(mac.data(), 70), 0x01020304);
	EXPECT_EQ(mac[30], 0xAA);
	EXPECT_EQ(mac[31], 0xBB);
	EXPECT_EQ(mac[56], 0xCC);
	EXPECT_EQ(mac[69], 0xDD);
	EXPECT_EQ(mac[81], 0xEE) << "single bytes stay";
}

// A record can hold page numbers and copies that make no sense for printing. The first page is
// raised to at least 1, the copies are kept between 1 and 999, and a last page without a bound
// comes out as -1.
TEST(PrintRecords, SettingsTakeTheRecordsRangeAndCopiesWithinBounds)
{
	// The three values stored in the record, followed by what the settings should report for them.
	struct Case {
		int16_t fFirst, fLast, fCopies;
		sLONG fWantFirst, fWantLast, fWantCopies;
	};
	const Case cases[] = {
		{ 3, 4, 2, 3, 4, 2 },
		{ 0, 0, 1, 1, -1, 1 },       // no bound either side
		{ 1, 32767, 1, 1, -1, 1 },   // the record's "to the end"
		{ -5, 2, 0, 1, 2, 1 },       // copies 0 print once
		{ 2, -3, 5000, 2, -1, 999 }, // a negative last page has no bound
	};
	VPrintSettings base(VPrinter::GetDocumentWriter().Get());
	for (const Case& c : cases) {
		Record record = NativeRecord();
		WritePrintRecordWord(record.data(), kPrintRecordFirstPage, c.fFirst);
		WritePrintRecordWord(record.data(), kPrintRecordLastPage, c.fLast);
		WritePrintRecordWord(record.data(), kPrintRecordCopies, c.fCopies);
		VRefPtr<VPrintSettings> settings = PrintSettingsFromPrintRecord(record.data(), &base);
		ASSERT_NE(settings, nullptr);
		EXPECT_EQ(settings->GetFirstPage(), c.fWantFirst) << c.fFirst << "-" << c.fLast;
		EXPECT_EQ(settings->GetLastPage(), c.fWantLast) << c.fFirst << "-" << c.fLast;
		EXPECT_EQ(settings->GetCopies(), c.fWantCopies) << c.fCopies;
	}
	// Without a record there are no settings, even though a base was given.
	EXPECT_EQ(PrintSettingsFromPrintRecord(nullptr, &base), nullptr);
}

// Settings are written to a record and read back without a base, so what returns has to come from
// the record's bytes alone.
TEST(PrintRecords, SettingsSurviveTheirRecord)
{
	struct Case {
		const char* fPaper;
		double fWidth, fHeight;
		bool fLandscape;
		sLONG fScale, fLast;
	};
	const Case cases[] = {
		{ "A4", 595.28, 841.89, true, 50, -1 },
		{ "Letter", 612, 792, false, 100, 12 },
		{ "Custom", 300, 400, false, 250, 2 },
	};
	for (const Case& c : cases) {
		VPrintSettings settings(VPrinter::GetDocumentWriter().Get());
		settings.SetPaper({ VString(c.fPaper), c.fWidth, c.fHeight });
		settings.SetLandscape(c.fLandscape);
		settings.SetScale(c.fScale);
		settings.SetPageRange(2, c.fLast);
		settings.SetCopies(3);
		// Filled with 0xFF so that a field left unwritten reads back as -1 and not as a harmless
		// zero.
		Record record(kPrintRecordSize, 0xFF);
		PrintRecordFromPrintSettings(settings, record.data());
		// The open end has two forms: -1 in the settings and 32767 in the record. Reading back
		// must turn it into -1 again, as checked further down.
		if (c.fLast < 0) {
			EXPECT_EQ(ReadPrintRecordWord(record.data(), kPrintRecordLastPage), 32767) << "to the end is stored as 32767";
		}

		VRefPtr<VPrintSettings> back = PrintSettingsFromPrintRecord(record.data(), nullptr);
		ASSERT_NE(back, nullptr);
		EXPECT_EQ(back->IsLandscape(), c.fLandscape) << c.fPaper;
		// The tolerance is tighter than whole points: 595.28 stored as 595 would be off by 0.28
		// and fail.
		EXPECT_NEAR(back->GetPaper().fWidth, c.fWidth, 0.1) << c.fPaper;
		EXPECT_NEAR(back->GetPaper().fHeight, c.fHeight, 0.1) << c.fPaper;
		EXPECT_EQ(back->GetScale(), c.fScale) << c.fPaper;
		EXPECT_EQ(back->GetFirstPage(), 2);
		EXPECT_EQ(back->GetLastPage(), c.fLast) << c.fPaper;
		EXPECT_EQ(back->GetCopies(), 3);
	}
}

// The same given record, with pages 4 to 9 and six copies, goes through the functions that copy,
// replace, reset and store records. What they refuse must leave the current record untouched.
TEST(PrintRecords, TheCurrentRecordIsReplacedByCopiesOfWholeRecords)
{
	Record record = NativeRecord();
	WritePrintRecordWord(record.data(), kPrintRecordFirstPage, 4);
	WritePrintRecordWord(record.data(), kPrintRecordCopies, 6);
	HandleOwner given{ PrintRecordFromBuffer(record.data(), record.size()) };
	ASSERT_NE(given.fHandle, nullptr);

	const uint64_t serial = GetCurrentPrintRecordSerial();
	ASSERT_TRUE(SetCurrentPrintRecord(given.fHandle, false));
	MemHandle current = GetCurrentPrintRecord();
	// The given handle stays the test's own and is disposed by its HandleOwner, so the current
	// record must not be the same handle.
	ASSERT_NE(current, given.fHandle) << "a copy becomes current";
	EXPECT_EQ(std::memcmp(*current, record.data(), kPrintRecordSize), 0);
	// The serial tells callers that the current record has changed. It need only grow; the size of
	// the step is left open.
	EXPECT_GT(GetCurrentPrintRecordSerial(), serial);

	// With true, the pages and copies of the given record are not taken over: 4 to 9 becomes 1 to
	// 32767 and six copies become one.
	ASSERT_TRUE(SetCurrentPrintRecord(given.fHandle, true));
	// Taken from the current record anew, because the call above may have replaced the handle
	// fetched earlier.
	const uBYTE* withDefaults = reinterpret_cast<const uBYTE*>(*GetCurrentPrintRecord());
	EXPECT_EQ(ReadPrintRecordWord(withDefaults, kPrintRecordFirstPage), 1);
	EXPECT_EQ(ReadPrintRecordWord(withDefaults, kPrintRecordLastPage), 32767);
	EXPECT_EQ(ReadPrintRecordWord(withDefaults, kPrintRecordCopies), 1);

	// One byte short of a record, the nearest size that has to be refused.
	HandleOwner shortOne{ NewMemHandle(int32_t(kPrintRecordSize - 1)) };
	const MemHandle kept = GetCurrentPrintRecord();
	EXPECT_FALSE(SetCurrentPrintRecord(shortOne.fHandle, false)) << "a short handle is not a record";
	EXPECT_FALSE(SetCurrentPrintRecord(nullptr, false));
	EXPECT_EQ(GetCurrentPrintRecord(), kept);

	HandleOwner duplicate{ DuplicatePrintRecord(given.fHandle) };
	ASSERT_NE(duplicate.fHandle, nullptr);
	EXPECT_EQ(std::memcmp(*duplicate.fHandle, record.data(), kPrintRecordSize), 0);
	EXPECT_EQ(DuplicatePrintRecord(shortOne.fHandle), nullptr);

	// Set once more without defaults, since the call with true had overwritten the pages and
	// copies. Resetting then has a real range to clear and six copies to keep.
	ASSERT_TRUE(SetCurrentPrintRecord(given.fHandle, false));
	ResetPrintPageRange();
	VRefPtr<VPrintSettings> reset = CreatePrintSettingsFromPrintRecord();
	EXPECT_EQ(reset->GetFirstPage(), 1);
	EXPECT_EQ(reset->GetLastPage(), -1) << "every page";
	EXPECT_EQ(reset->GetCopies(), 6) << "the copies stay";

	std::vector<uBYTE> stored;
	PrintRecordToBuffer(given.fHandle, stored);
	EXPECT_EQ(stored, record);
	// The buffer still holds the record from the call before, so a null handle has to empty it,
	// not merely leave it alone.
	PrintRecordToBuffer(nullptr, stored);
	EXPECT_TRUE(stored.empty());
	EXPECT_EQ(PrintRecordFromBuffer(record.data(), kPrintRecordSize - 1), nullptr) << "under 120 bytes is refused";
}

// The information block starts with the offset of the print record inside it: 66 + 120 = 186, the
// size of the block. Chosen fields are repeated as longs and doubles ahead of the record, and
// reading back uses the offset to find it.
TEST(PrintRecords, PluginPrintInformationEmbedsTheRecord)
{
	Record record = NativeRecord();
	// Different values for the two resolutions, so that mixing them up would show: word 4 is the
	// vertical one, word 6 the horizontal one.
	WritePrintRecordWord(record.data(), 4, 300);
	WritePrintRecordWord(record.data(), 6, 600);
	WritePrintRecordWord(record.data(), 12, 842);
	WritePrintRecordWord(record.data(), kPrintRecordCopies, 2);
	HandleOwner given{ PrintRecordFromBuffer(record.data(), record.size()) };
	HandleOwner info{ MakePluginPrintInfo(given.fHandle) };
	ASSERT_NE(info.fHandle, nullptr);
	ASSERT_EQ(GetMemHandleSize(info.fHandle), int32_t(kPluginPrintInfoSize));
	const uBYTE* bytes = reinterpret_cast<const uBYTE*>(*info.fHandle);
	EXPECT_EQ(ReadPrintRecordLong(bytes, 0), 66);
	EXPECT_EQ(ReadPrintRecordLong(bytes, 16), 2);
	EXPECT_EQ(ReadPrintRecordLong(bytes, 20), 1);
	EXPECT_EQ(ReadPrintRecordLong(bytes, 24), 9);
	double horizontal = 0, vertical = 0;
	// The doubles are copied out and not read through a cast pointer, which would ask for an
	// alignment the byte block need not have.
	std::memcpy(&horizontal, bytes + 40, sizeof horizontal);
	std::memcpy(&vertical, bytes + 48, sizeof vertical);
	EXPECT_EQ(horizontal, 600);
	EXPECT_EQ(vertical, 300);
	// The rectangle starts at 56 with top and left, so its bottom is 4 bytes further on; 842 was
	// put there through word 12 of the record.
	EXPECT_EQ(ReadPrintRecordWord(bytes, 56 + 4), 842) << "the page rectangle";

	Record back(kPrintRecordSize, 0);
	ASSERT_TRUE(PrintRecordFromPluginPrintInfo(info.fHandle, back.data()));
	EXPECT_EQ(back, record);

	WritePrintRecordLong(reinterpret_cast<uBYTE*>(*info.fHandle), 0, 100); // 100 + 120 > 186
	EXPECT_FALSE(PrintRecordFromPluginPrintInfo(info.fHandle, back.data())) << "an offset past the end";
	// A negative offset needs a check of its own: -8 + 120 = 112 lies below 186 and would pass a
	// test of the end alone.
	WritePrintRecordLong(reinterpret_cast<uBYTE*>(*info.fHandle), 0, -8);
	EXPECT_FALSE(PrintRecordFromPluginPrintInfo(info.fHandle, back.data()));
	EXPECT_EQ(MakePluginPrintInfo(nullptr), nullptr);
}

// The name is set to a known printer first, so that the failed choice below has a definite value
// to leave in place.
TEST(PrintRecords, ThePrinterIsChosenByAnExistingName)
{
	ASSERT_TRUE(SetPrinterName(VString("Document Writer")));
	VString name;
	ASSERT_TRUE(GetPrinterName(name));
	EXPECT_EQ(name.ToUTF8(), "Document Writer");
	EXPECT_FALSE(SetPrinterName(VString("No Such Printer 42")));
	ASSERT_TRUE(GetPrinterName(name));
	EXPECT_EQ(name.ToUTF8(), "Document Writer") << "an unknown name leaves the printer";
}
