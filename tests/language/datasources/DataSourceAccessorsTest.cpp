// The array and BLOB accessors over a data source: loaded once, written back whole when
// flushed or ended, and the BLOB operations' edges.

#include "language/datasources/VDataSource_array.h"
#include "language/datasources/VDataSource_blob.h"
#include "language/datasources/VDataSource_value.h"

#include "values/LanguageArray.h"

#include "platform/base/VErrorContext.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

// A source over a cell that counts writes, and can refuse them.
class CountingSource : public VDataSource {
public:
	explicit CountingSource(LanguageValue& ioCell)
		: fCell(ioCell)
	{}
	int32_t GetValue(LanguageValue& outCell) override
	{
		outCell.fKind = lkUndefined;
		if (fMissing)
			return kDsNoValue;
		return AssignLanguageValue(fCell, outCell) ? kDsOK : kDsNoMemory;
	}
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode) override
	{
		++fWrites;
		if (fRefuse) {
			if (inMode & kHandOver)
				ClearLanguageValue(ioCell);
			return kDsNotWritable;
		}
		ClearLanguageValue(fCell);
		CopyLanguageValue(ioCell, fCell);
		ioCell.fKind = lkUndefined;
		fMissing = false;
		return kDsOK;
	}
	void NotifyChanged() override { ++fNotifications; }
	bool CanChangeKind() override { return true; }

	LanguageValue& fCell;
	int fWrites = 0;
	int fNotifications = 0;
	bool fRefuse = false;
	bool fMissing = false; // reads answer -1 until a write makes the value
};

std::vector<uBYTE> BlobBytes(const LanguageValue& inCell)
{
	MemHandle handle = GetCellHandle(inCell, kBlobHandleOffset);
	int32_t size = GetMemHandleSize(handle);
	return size ? std::vector<uBYTE>(reinterpret_cast<uBYTE*>(*handle), reinterpret_cast<uBYTE*>(*handle) + size) : std::vector<uBYTE>();
}

} // namespace

TEST(ArrayAccessor, WritesBackOnlyWhatChanged)
{
	StLanguageValue stored;
	ASSERT_EQ(MakeLanguageArrayValue(*stored, lkLongArray, 0, 3), kLvOK);
	VRefPtr<CountingSource> source(new CountingSource(*stored), false);
	{
		VDataSource_array reader(source.Get());
		EXPECT_TRUE(reader.IsArray());
		EXPECT_EQ(reader.GetArraySize(), 3);
		EXPECT_TRUE(reader.IsValidIndex(0));
		EXPECT_FALSE(reader.IsValidIndex(4));
	}
	EXPECT_EQ(source->fWrites, 0);
	{
		VDataSource_array writer(source.Get());
		EXPECT_EQ(writer.SetElementLong(2, 42), kDsOK);
		EXPECT_EQ(writer.Flush(), kDsOK);
		EXPECT_EQ(source->fWrites, 1);
		// After a flush the accessor reads the source again.
		int32_t value = 0;
		EXPECT_EQ(writer.GetElementLong(2, &value), kDsOK);
		EXPECT_EQ(value, 42);
	}
	EXPECT_EQ(source->fWrites, 1);
	EXPECT_EQ(GetNumericArrayElementAsLong(*stored, 2), 42);
	// An accessor of its own value is never written anywhere and hands its value over.
	VDataSource_array own(lkLongArray, 0);
	EXPECT_TRUE(own.OwnsValue());
	EXPECT_EQ(own.AppendNumber(7), kDsOK);
	StLanguageValue taken;
	EXPECT_EQ(own.TakeValue(*taken), kDsOK);
	EXPECT_EQ(taken->fKind, lkLongArray);
	VDataSource_array over(source.Get());
	StLanguageValue none;
	EXPECT_EQ(over.TakeValue(*none), kDsBadArgument);
}

TEST(ArrayAccessor, AValueThatCannotBeReadIsMadeByTheFirstChange)
{
	// A variable that does not exist yet: the array the accessor makes stays across the
	// operations that follow and is written back whole.
	StLanguageValue stored;
	VRefPtr<CountingSource> source(new CountingSource(*stored), false);
	source->fMissing = true;
	{
		VDataSource_array array(source.Get());
		EXPECT_EQ(array.GetArraySize(), 0);
		EXPECT_EQ(array.EnsureArrayKind(lkLongArray), kDsOK);
		EXPECT_EQ(array.AppendNumber(4), kDsOK);
		EXPECT_EQ(array.AppendNumber(5), kDsOK);
		EXPECT_EQ(array.GetArraySize(), 2);
	}
	EXPECT_EQ(stored->fKind, lkLongArray);
	EXPECT_EQ(GetArrayCount(*stored), 2);
}

TEST(ArrayAccessor, FailedWriteBackEmptiesTheCacheAndIsReported)
{
	StLanguageValue stored;
	ASSERT_EQ(MakeLanguageArrayValue(*stored, lkLongArray, 0, 2), kLvOK);
	VRefPtr<CountingSource> source(new CountingSource(*stored), false);
	source->fRefuse = true;
	StErrorContextInstaller errors(false);
	{
		VDataSource_array writer(source.Get());
		EXPECT_EQ(writer.AppendNumber(3), kDsOK);
		EXPECT_EQ(writer.Flush(), kDsNotWritable);
		EXPECT_FALSE(writer.IsLoaded());
		EXPECT_EQ(writer.AppendNumber(4), kDsOK);
	} // the destructor's failed write goes to the error context
	EXPECT_EQ(source->fWrites, 2);
	EXPECT_EQ(GetArrayCount(*stored), 2);
	EXPECT_NE(errors.GetLastError(), VE_OK);
}

TEST(BlobAccessor, ByteOperations)
{
	StLanguageValue stored;
	ASSERT_EQ(InitLanguageValue(lkBlob, 0, *stored), kLvOK);
	VRefPtr<CountingSource> source(new CountingSource(*stored), false);
	{
		VDataSource_blob blob(source.Get());
		const uBYTE ten[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
		EXPECT_EQ(blob.SetBytes(ten, 10), kDsOK);
		uBYTE out[4];
		EXPECT_EQ(blob.Read(8, out, 4), kDsBadArgument);
		EXPECT_EQ(blob.Read(8, out, 0), kDsOK);
		const uBYTE two[2] = { 0xAA, 0xBB };
		EXPECT_EQ(blob.Write(12, two, 2), kDsOK);
		EXPECT_EQ(blob.GetSize(), 14);
		EXPECT_EQ(blob.Read(10, out, 4), kDsOK);
		EXPECT_EQ(std::vector<uBYTE>(out, out + 4), (std::vector<uBYTE>{ 0, 0, 0xAA, 0xBB }));
	}
	EXPECT_EQ(BlobBytes(*stored).size(), 14u);
	{
		VDataSource_blob blob(source.Get());
		// The opened range is zeros, inside and past the end.
		EXPECT_EQ(blob.Insert(2, 3), kDsOK);
		EXPECT_EQ(blob.Insert(20, 2), kDsOK);
	}
	std::vector<uBYTE> bytes = BlobBytes(*stored);
	ASSERT_EQ(bytes.size(), 22u);
	EXPECT_EQ(std::vector<uBYTE>(bytes.begin(), bytes.begin() + 6), (std::vector<uBYTE>{ 1, 2, 0, 0, 0, 3 }));
	EXPECT_EQ(std::vector<uBYTE>(bytes.begin() + 17, bytes.end()), (std::vector<uBYTE>{ 0, 0, 0, 0, 0 }));
	{
		VDataSource_blob blob(source.Get());
		EXPECT_EQ(blob.Delete(3, 100), kDsOK);
		EXPECT_EQ(blob.GetSize(), 3);
		EXPECT_EQ(blob.Delete(3, 1), kDsOK);
		EXPECT_EQ(blob.GetSize(), 3);
	}
	EXPECT_EQ(BlobBytes(*stored).size(), 3u);
	StLanguageValue text;
	InitLanguageValue(lkUnicodeText, 0, *text);
	VRefPtr<CountingSource> textSource(new CountingSource(*text), false);
	VDataSource_blob notBlob(textSource.Get());
	EXPECT_EQ(notBlob.Fill(0, 1, 1), kDsWrongKind);
	EXPECT_EQ(notBlob.GetSize(), 0);
}
