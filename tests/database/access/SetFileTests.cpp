// Set files: goldens of both byte orders and of the older format, versions and damage
// refused before anything large is allocated, files written and read back, folders and
// names from outside; and shared sets combined by threads and fibers in opposite roles.

#include "EngineTableSupport.h"

#include "database/access/NamedSets.h"
#include "database/access/SetFiles.h"
#include "database/access/VNamedSet.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTask.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/errors/LanguageErrors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace ulmo;
using namespace recordtest;
using namespace enginetable;

namespace {

using Bytes = std::vector<uint8_t>;
using Numbers = std::vector<sLONG>;

// Puts the highest byte first, so 6 becomes 00 00 00 06. Both goldens begin with two such fields,
// whichever byte order the rest has.
Bytes BigEndian(uint32_t inValue)
{
	return { uint8_t(inValue >> 24), uint8_t(inValue >> 16), uint8_t(inValue >> 8), uint8_t(inValue) };
}

// Writes the low inSize bytes, lowest first: the value 2 in four bytes is 02 00 00 00. The size
// must not exceed 8, as a shift by 64 bits is undefined.
Bytes LittleEndian(uint64_t inValue, int inSize)
{
	Bytes bytes;
	for (int i = 0; i < inSize; ++i)
		bytes.push_back(uint8_t(inValue >> (8 * i)));
	return bytes;
}

// Joins the parts in order with nothing between them, so a golden's layout is exactly what its
// list spells out.
Bytes Concat(std::initializer_list<Bytes> inParts)
{
	Bytes all;
	for (const Bytes& part : inParts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}

// Takes a copy, so the argument is unchanged. Reversing an eight-byte little-endian word gives its
// big-endian form, which BigEndian cannot make because it stops at 32 bits.
Bytes Reversed(Bytes inBytes)
{
	std::reverse(inBytes.begin(), inBytes.end());
	return inBytes;
}

// A file of this machine's writer: current record 6, records 1, 6 and 64.
const Bytes kNative = Concat({ BigEndian(6), BigEndian(0), { '7', '0', 'z', 'Q' }, { 1, 0 }, { 0, 0 }, LittleEndian(2, 4), LittleEndian(0x42, 8), LittleEndian(1, 8) });
// The same from a writer of the other byte order.
const Bytes kSwapped = Concat({ BigEndian(6), BigEndian(0), { 'Q', 'z', '0', '7' }, { 0, 1 }, { 0, 0 }, BigEndian(2), Reversed(LittleEndian(0x42, 8)), Reversed(LittleEndian(1, 8)) });

class SetFiles : public EngineTablesTest {
protected:
	void SetUp() override
	{
		// The base class must run first, since the language context is made from its fA.
		EngineTablesTest::SetUp();
		fLanguage = NewLanguageContext(fA.Get());
	}
	VFilePath Path(const char* inName) { return VFilePath(VString(fFolder.Path(inName).c_str())); }
	void Write(const char* inName, const Bytes& inBytes)
	{
		// Binary mode keeps bytes that look like line ends as they are, and opening truncates, so
		// a shorter golden leaves no tail of the last one.
		std::ofstream out(fFolder.Path(inName), std::ios::binary);
		out.write(reinterpret_cast<const char*>(inBytes.data()), std::streamsize(inBytes.size()));
	}
	Bytes Read(const char* inName)
	{
		// A file that cannot be opened reads as no bytes at all, which a comparison with a golden
		// then reports.
		std::ifstream in(fFolder.Path(inName), std::ios::binary);
		return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	Numbers Members(const char* inName)
	{
		VRefPtr<VNamedSet> set(GetNamedSet(fLanguage, VString(inName)), false);
		// The single member -1 stands for a set that does not exist, which keeps it apart from an
		// existing empty set, returned as an empty list.
		if (!set)
			return { -1 };
		Numbers numbers(size_t(set->CountRecords()));
		EXPECT_EQ(set->GetRecordNumbers(numbers.data(), sLONG(numbers.size())), VE_OK);
		return numbers;
	}

	FormulaContext* fLanguage = nullptr;
};

TEST_F(SetFiles, GoldensOfEveryFormat)
{
	// A zero fCode means the file must be accepted; for other codes fMembers and fCurrentRecord
	// are not compared.
	struct Case {
		const char* fWhat;
		Bytes fBytes;
		sWORD fCode;
		Numbers fMembers;
		sLONG fCurrentRecord;
	};
	// The two formats number bits from opposite ends. In the native golden 0x42 has bits 1 and 6
	// set counting from the lowest, and bit 0 of the second 64-bit word is record 64. In the older
	// format 0x90 has its first and fourth bits from the top set, giving 0 and 3, and 0x20 in the
	// second byte gives 8 + 2 = 10. The 0xFF after it lies beyond the eleven bits and must add no
	// record.
	const Case cases[] = {
		{ "native", kNative, 0, { 1, 6, 64 }, 6 },
		{ "other byte order", kSwapped, 0, { 1, 6, 64 }, 6 },
		{ "version 2", Concat({ BigEndian(6), BigEndian(0), { '7', '0', 'z', 'Q' }, { 2, 0 }, { 0, 0 }, LittleEndian(0, 4) }), kErrorSetFileVersion, {}, 0 },
		{ "another magic", Concat({ BigEndian(6), BigEndian(0), { 'Q', 'z', '0', '8' }, { 1, 0 }, { 0, 0 }, LittleEndian(0, 4) }), kErrorUnavailable, {}, 0 },
		{ "older empty set", Concat({ BigEndian(3), BigEndian(0), { 0, 0 } }), 0, {}, 3 },
		// Eleven bits (bytes: 11 / 8 + 2): records 0, 3 and 10.
		{ "older bits", Concat({ BigEndian(3), BigEndian(11), { 0x90, 0x20, 0xFF } }), 0, { 0, 3, 10 }, 3 },
		// 2^31 bits would be a 256 MiB buffer: refused, the file holds three bytes.
		{ "older, 2^31 bits claimed", Concat({ BigEndian(3), BigEndian(0x80000000u), { 0xFF, 0xFF, 0xFF } }), kErrorUnavailable, {}, 0 },
		{ "older, bits cut short", Concat({ BigEndian(3), BigEndian(64), { 0xFF, 0xFF } }), kErrorUnavailable, {}, 0 },
		{ "content cut short", Bytes(kNative.begin(), kNative.end() - 3), kErrorUnavailable, {}, 0 },
		// A word count of 2^30 claims 8 GiB.
		{ "content count claims 8 GiB", Concat({ BigEndian(6), BigEndian(0), { '7', '0', 'z', 'Q' }, { 1, 0 }, { 0, 0 }, LittleEndian(1u << 30, 4), LittleEndian(1, 8) }), kErrorUnavailable, {}, 0 },
		{ "header cut short", Bytes(kNative.begin(), kNative.begin() + 6), kErrorUnavailable, {}, 0 },
	};
	for (const Case& c : cases) {
		// File and set are renewed for each case, so a refused read cannot pass or fail on what
		// the case before left. The result of clearing is ignored because the first case has no
		// set to clear.
		Write("golden.set", c.fBytes);
		(void)ClearNamedSet(fLanguage, VString("g"));
		EXPECT_EQ(ReadSetFile(fLanguage, VString("g"), kInvoices, Path("golden.set")), c.fCode) << c.fWhat;
		if (c.fCode != 0) {
			EXPECT_EQ(Members("g"), (Numbers{ -1 })) << c.fWhat << ": nothing stored";
			continue;
		}
		EXPECT_EQ(Members("g"), c.fMembers) << c.fWhat;
		VRefPtr<VNamedSet> set(GetNamedSet(fLanguage, VString("g")), false);
		EXPECT_EQ(set->GetCurrentRecord(), c.fCurrentRecord) << c.fWhat;
		// The table is the one passed to ReadSetFile.
		EXPECT_EQ(set->GetTableNumber(), kInvoices);
	}
}

TEST_F(SetFiles, WrittenFilesReadBackAndReplaceEarlierOnes)
{
	// This set repeats the native golden's members and current record, so that the written file
	// can be compared with it byte for byte.
	ASSERT_EQ(CreateEmptyNamedSet(fLanguage, VString("<>s"), kInvoices), 0);
	for (sLONG number : { 1, 6, 64 })
		ASSERT_EQ(AddOrRemoveRecordInNamedSet(fLanguage, VString("<>s"), kInvoices, number, true), 0);
	VRefPtr<VNamedSet>(GetNamedSet(fLanguage, VString("<>s")), false)->SetCurrentRecord(6);
	// The earlier file is longer than the 36 bytes to be written, so any part of it left behind
	// would show in the comparison.
	Write("out.set", Bytes(100, 0xAB));
	ASSERT_EQ(WriteSetFile(fLanguage, VString("<>s"), Path("out.set")), 0);
	// The golden is spelled in little-endian order, so this equality holds on a little-endian
	// machine.
	EXPECT_EQ(Read("out.set"), kNative) << "this machine's byte order, the engine's content";
	ASSERT_EQ(ReadSetFile(fLanguage, VString("back"), kInvoices, Path("out.set")), 0);
	EXPECT_EQ(Members("back"), (Numbers{ 1, 6, 64 }));
	// No temporary is left beside it.
	for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(fFolder.Path("out.set")).parent_path()))
		EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

	// A large set goes through the stream in one piece.
	ASSERT_EQ(CreateEmptyNamedSet(fLanguage, VString("big"), kInvoices), 0);
	VRefPtr<VNamedSet> big(GetNamedSet(fLanguage, VString("big")), false);
	// The members run from 0 to 199998 in steps of 3, which makes 199998 / 3 + 1 = 66667 records,
	// the count expected below.
	for (sLONG number = 0; number < 200000; number += 3)
		big->AddRecord(number);
	ASSERT_EQ(WriteSetFile(fLanguage, VString("big"), Path("big.set")), 0);
	ASSERT_EQ(ReadSetFile(fLanguage, VString("big2"), kInvoices, Path("big.set")), 0);
	sLONG count = 0;
	EXPECT_EQ(CountRecordsInNamedSet(fLanguage, VString("big2"), &count), 0);
	EXPECT_EQ(count, 66667);
}

TEST_F(SetFiles, PathsAndNamesFromOutside)
{
	ASSERT_EQ(CreateEmptyNamedSet(fLanguage, VString("s"), kInvoices), 0);
	// An unknown set, a missing parent folder and an empty path are each refused with a definite
	// code, the last two with the same one.
	EXPECT_EQ(WriteSetFile(fLanguage, VString("none"), Path("x.set")), kErrorNoSuchSet);
	EXPECT_EQ(WriteSetFile(fLanguage, VString("s"), Path("missing/x.set")), kErrorFolderNotFound);
	EXPECT_EQ(WriteSetFile(fLanguage, VString("s"), VFilePath()), kErrorFolderNotFound);
	EXPECT_EQ(ReadSetFile(fLanguage, VString("r"), kInvoices, Path("missing.set")), kErrorFileNotFound);
	// A folder where the file should be is neither read nor replaced.
	std::filesystem::create_directory(fFolder.Path("folder.set"));
	// Reading a folder gives the same code as reading a missing file. For writing only some
	// failure is required, along with the folder still being there.
	EXPECT_EQ(ReadSetFile(fLanguage, VString("r"), kInvoices, Path("folder.set")), kErrorFileNotFound);
	EXPECT_NE(WriteSetFile(fLanguage, VString("s"), Path("folder.set")), 0);
	EXPECT_TRUE(std::filesystem::is_directory(fFolder.Path("folder.set")));
	// A link at the target is replaced, never written through.
	Write("victim", { 1, 2, 3 });
	std::filesystem::create_symlink(fFolder.Path("victim"), fFolder.Path("link.set"));
	// The write succeeds, the file the link pointed to keeps its three bytes, and the name no
	// longer belongs to a link.
	ASSERT_EQ(WriteSetFile(fLanguage, VString("s"), Path("link.set")), 0);
	EXPECT_EQ(Read("victim"), (Bytes{ 1, 2, 3 }));
	EXPECT_FALSE(std::filesystem::is_symlink(fFolder.Path("link.set")));
}

// Four threads and four fibers combine two shared sets in opposite roles: the receiving
// set's lock and the operand's are taken in one order whatever the roles, so they finish,
// and every result has the counts its operands imply.
TEST_F(SetFiles, SharedSetsCombinedInOppositeRolesByThreadsAndFibers)
{
	ASSERT_EQ(CreateEmptyNamedSet(fLanguage, VString("<>even"), kInvoices), 0);
	ASSERT_EQ(CreateEmptyNamedSet(fLanguage, VString("<>odd"), kInvoices), 0);
	VRefPtr<VNamedSet> even(GetNamedSet(fLanguage, VString("<>even")), false);
	VRefPtr<VNamedSet> odd(GetNamedSet(fLanguage, VString("<>odd")), false);
	// Deals 0 to 3999 out by parity, 2000 to each set with none in common. All the counts expected
	// below follow from this.
	for (sLONG number = 0; number < 4000; ++number)
		(number % 2 ? odd : even)->AddRecord(number);
	// Atomic because the tasks update both counters from several threads at once.
	std::atomic<int> failures{ 0 };
	std::atomic<long> rounds{ 0 };
	// Each task stops at 20000 rounds or at this moment, whichever comes first, so a slow machine
	// does fewer rounds instead of failing.
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	auto work = [&](bool inEvenFirst) {
		VNamedSet* a = inEvenFirst ? even.Get() : odd.Get();
		VNamedSet* b = inEvenFirst ? odd.Get() : even.Get();
		for (int round = 0; round < 20000 && std::chrono::steady_clock::now() < deadline; ++round) {
			// In place: the sets are disjoint, so a difference leaves the receiver whole.
			VRefPtr<VNamedSet> receiver(a);
			// Operation 3 is the difference. The receiver is also the first operand, so it is
			// rewritten while other tasks use it as their second; its count must still be 2000.
			if (CombineSets(3, a, b, a->GetName(), receiver) != 0 || a->CountRecords() != 2000)
				++failures;
			VRefPtr<VNamedSet> result;
			// Operation 2 is the union, 2000 + 2000 = 4000 records, and operation 1 below is the
			// intersection, which must exist and be empty.
			if (CombineSets(2, a, b, VString("u"), result) != 0 || !result || result->CountRecords() != 4000)
				++failures;
			if (CombineSets(1, a, b, VString("i"), result) != 0 || result->CountRecords() != 0)
				++failures;
			++rounds;
			// Fibers are scheduled cooperatively, so yielding after each round lets the others mix
			// their rounds with this one's.
			if (VTask::GetCurrent()->IsFiber())
				VTask::YieldNow();
		}
		return 0;
	};
	std::vector<VRefPtr<VTask>> tasks;
	// Tasks 0 to 3 are preemptive and 4 to 7 are fibers. Parity picks the role, so each kind has
	// two tasks in each role.
	for (int i = 0; i < 8; ++i) {
		ETaskStyle style = i < 4 ? eTaskStylePreemptive : eTaskStyleFiber;
		bool evenFirst = i % 2 == 0;
		// The loop's evenFirst is captured by value because it ends with the iteration. The work
		// closure and the sets are captured by reference and must outlive the tasks, hence the
		// wait below.
		tasks.emplace_back(new VTask(0, style, [&work, evenFirst](VTask*) { return work(evenFirst); }), false);
		tasks.back()->Run();
	}
	for (auto& task : tasks)
		EXPECT_TRUE(task->WaitForDeath(120000));
	EXPECT_EQ(failures.load(), 0);
	// More than eight rounds among eight tasks means that at least one of them went round twice.
	EXPECT_GT(rounds.load(), 8);
	// After all the in-place differences both shared sets must still have their full counts.
	EXPECT_EQ(even->CountRecords(), 2000);
	EXPECT_EQ(odd->CountRecords(), 2000);
}

} // namespace
