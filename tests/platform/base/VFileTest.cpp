/*
 * Exercises files on a real disk, inside the temporary folder the fixture makes: creation, copies,
 * moves, text conversion, attributes, dates and buffered streams. Many checks act through VFile on
 * one side and through the fixture's Write and Read on the other. Those two use the standard
 * library, so a mistake made alike in VFile's reading and writing would still show. Failing calls
 * are checked for their error code and often for what they leave in their output arguments and on
 * disk.
 */
#include "VFileTestSupport.h"

#include "platform/base/VFileDesc.h"
#include "platform/base/VFileStream.h"
#include "platform/base/VTime.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

using namespace ulmo;

using VFileTest = TempFolderTest;

TEST_F(VFileTest, CreateWriteReadRenameDelete)
{
	auto file = File("notes.txt");
	EXPECT_FALSE(file->Exists());
	ASSERT_EQ(file->Create(), VE_OK);
	EXPECT_TRUE(file->Exists());
	// Creating again without replacing is refused; replacing empties it.
	Write("notes.txt", "old");
	EXPECT_EQ(file->Create(), VE_FILE_ALREADY_EXISTS);
	ASSERT_EQ(file->Create(FCR_Overwrite), VE_OK);
	EXPECT_EQ(Read("notes.txt"), "");

	VFileDesc* desc = nullptr;
	ASSERT_EQ(file->Open(FA_READ_WRITE, &desc), VE_OK);
	ASSERT_EQ(desc->PutData("hello world", 11), VE_OK);
	EXPECT_EQ(desc->GetPos(), 11);
	// Overwrites one byte at offset 6, the w of "world". The write falls inside the file, so the
	// size stays 11.
	ASSERT_EQ(desc->PutDataAtPos("W", 1, 6), VE_OK);
	EXPECT_EQ(desc->GetSize(), 11);
	char buffer[16] = {};
	VSize got = 0;
	// Asking for 16 bytes of an 11-byte file reports the end of the file and still delivers the 11
	// bytes there are. The count in got is therefore meaningful even though the result is an
	// error.
	EXPECT_EQ(desc->GetDataAtPos(buffer, 16, 0, &got), VE_STREAM_EOF);
	EXPECT_EQ(got, 11u);
	EXPECT_EQ(std::string(buffer, got), "hello World");
	ASSERT_EQ(desc->SetSize(5), VE_OK);
	EXPECT_EQ(desc->GetParentVFile(), file.Get());
	// The test deletes the descriptor Open gave it before it reads the file by other means.
	delete desc;
	EXPECT_EQ(Read("notes.txt"), "hello");

	sLONG8 size = 0;
	ASSERT_EQ(file->GetSize(&size), VE_OK);
	EXPECT_EQ(size, 5);

	VFile* renamed = nullptr;
	// The old object keeps its old path after a rename. The file under its new name comes back as
	// a separate object, which is why one stops existing while the other exists.
	ASSERT_EQ(file->Rename("renamed.txt", &renamed), VE_OK);
	VRefPtr<VFile> holder(renamed, false);
	EXPECT_FALSE(file->Exists());
	EXPECT_TRUE(renamed->Exists());
	// A rename never replaces another file.
	Write("other.txt", "x");
	EXPECT_EQ(renamed->Rename("other.txt"), VE_FILE_ALREADY_EXISTS);
	EXPECT_EQ(Read("other.txt"), "x");

	ASSERT_EQ(renamed->Delete(), VE_OK);
	EXPECT_FALSE(renamed->Exists());
	// Deleting what is already gone is an error, not a silent success.
	EXPECT_EQ(renamed->Delete(), VE_FILE_NOT_FOUND);
}

TEST_F(VFileTest, FailuresArePushedWithTheSystemErrorUnderneath)
{
	auto missing = File("nowhere/missing.txt");
	VFileDesc* desc = nullptr;
	EXPECT_EQ(missing->Open(FA_READ, &desc), VE_FILE_NOT_FOUND);
	EXPECT_EQ(desc, nullptr);
	VErrorContext* errors = fErrors.GetContext();
	// One failure pushes two errors: the system's ENOENT at index 0 and the file error above it.
	// GetLastError gives the upper one, which also carries the path and name as parameters.
	ASSERT_EQ(errors->GetErrorCount(), 2u);
	EXPECT_EQ(errors->GetErrorStack()[0]->GetError(), MakePosixError(ENOENT));
	EXPECT_EQ(errors->GetLastError(), VE_FILE_NOT_FOUND);
	VString parameter;
	EXPECT_TRUE(errors->GetLast()->GetBag()->GetString("path", parameter));
	EXPECT_EQ(parameter, missing->GetPath().GetPath());
	EXPECT_TRUE(errors->GetLast()->GetBag()->GetString("name", parameter));
	EXPECT_EQ(parameter, VString("missing.txt"));

	// A missing parent folder makes the creation fail, not the file's absence.
	errors->Flush();
	EXPECT_EQ(missing->Create(), VE_FILE_CANNOT_CREATE);
	// A folder is not a file.
	ASSERT_EQ(Folder("sub")->CreateRecursive(), VE_OK);
	auto folderAsFile = File("sub");
	EXPECT_FALSE(folderAsFile->Exists());
	EXPECT_NE(folderAsFile->Open(FA_READ, &desc), VE_OK);
	EXPECT_EQ(desc, nullptr);
	// Starts at 1 so that the zero checked below must have been written by the failing call.
	sLONG8 size = 1;
	EXPECT_NE(folderAsFile->GetSize(&size), VE_OK);
	EXPECT_EQ(size, 0);
}

TEST_F(VFileTest, CopyAndMoveRespectTheOverwriteOption)
{
	Write("a.txt", "AAA");
	Write("b.txt", "BBB");
	auto a = File("a.txt");
	auto b = File("b.txt");
	ASSERT_EQ(Folder("dest")->CreateRecursive(), VE_OK);

	EXPECT_EQ(a->CopyTo(*b), VE_FILE_ALREADY_EXISTS);
	EXPECT_EQ(Read("b.txt"), "BBB");
	ASSERT_EQ(a->CopyTo(*b, FCP_Overwrite), VE_OK);
	EXPECT_EQ(Read("b.txt"), "AAA");

	VFile* copy = nullptr;
	// Copying into a folder keeps the source's name, and the new file is handed back as an object
	// of its own.
	ASSERT_EQ(a->CopyTo(*Folder("dest"), &copy), VE_OK);
	VRefPtr<VFile> copyHolder(copy, false);
	EXPECT_EQ(Read("dest/a.txt"), "AAA");
	VString name;
	copy->GetName(name);
	EXPECT_EQ(name, VString("a.txt"));
	// Copying a file onto itself is refused even with FCP_Overwrite. Emptying the destination
	// first would destroy the source.
	EXPECT_EQ(a->CopyTo(*a, FCP_Overwrite), VE_FILE_ALREADY_EXISTS);
	EXPECT_EQ(Read("a.txt"), "AAA");

	Write("c.txt", "CCC");
	EXPECT_EQ(File("c.txt")->Move(*Folder("dest"), nullptr, FCP_Default), VE_OK);
	EXPECT_EQ(Read("dest/c.txt"), "CCC");
	Write("a2.txt", "new");
	// Moving follows the same rule as copying: an existing destination stays untouched unless
	// FCP_Overwrite is given.
	EXPECT_EQ(File("a2.txt")->Move(File("dest/a.txt")->GetPath()), VE_FILE_ALREADY_EXISTS);
	EXPECT_EQ(Read("dest/a.txt"), "AAA");
	EXPECT_EQ(File("a2.txt")->Move(File("dest/a.txt")->GetPath(), nullptr, FCP_Overwrite), VE_OK);
	EXPECT_EQ(Read("dest/a.txt"), "new");
	EXPECT_FALSE(File("a2.txt")->Exists());
}

TEST_F(VFileTest, AFailedCopyLeavesNoPartOfItUnderAnyName)
{
	// The file size limit makes the copy fail after its first block: a copy into a new name and
	// one over an existing document, each failing half-way.
	Write("big.bin", std::string(64 * 1024, 'x'));
	Write("old.bin", "old");
	struct rlimit saved;
	ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
	// Writing past the size limit raises SIGXFSZ, whose default action ends the process. With the
	// signal ignored the write fails with an error instead, which is what the copy has to handle.
	void (*savedHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
	struct rlimit limited = saved;
	// Only the soft limit is lowered, since an unprivileged process could not raise a lowered hard
	// limit again. At 4096 bytes, the 64 KiB source cannot be copied whole.
	limited.rlim_cur = 4096;
	ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
	// The results are kept and checked only after the limit and the signal handler are restored,
	// so no failed check can leave the test while they are still changed.
	VError toNew, overOld;
	{
		StErrorContextInstaller quiet(false);
		toNew = File("big.bin")->CopyTo(*File("new.bin"));
		overOld = File("big.bin")->CopyTo(*File("old.bin"), FCP_Overwrite);
	}
	::setrlimit(RLIMIT_FSIZE, &saved);
	::signal(SIGXFSZ, savedHandler);
	EXPECT_NE(toNew, VE_OK);
	EXPECT_NE(overOld, VE_OK);
	EXPECT_FALSE(std::filesystem::exists(Native("new.bin"))) << "a new destination is removed again";
	EXPECT_EQ(Read("old.bin"), "old") << "a replaced one stays whole";
	// Listing the whole folder finds a leftover whatever its name. The names are sorted because
	// directory_iterator gives no fixed order.
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(Native("")))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{ "big.bin", "old.bin" })) << "no temporary file is left";

	// And whole copies, new or replacing, keep the source's permissions.
	std::filesystem::permissions(Native("big.bin"), std::filesystem::perms(0640));
	ASSERT_EQ(File("big.bin")->CopyTo(*File("new.bin")), VE_OK);
	ASSERT_EQ(File("big.bin")->CopyTo(*File("old.bin"), FCP_Overwrite), VE_OK);
	for (const char* name : { "new.bin", "old.bin" }) {
		EXPECT_EQ(Read(name), std::string(64 * 1024, 'x')) << name;
		EXPECT_EQ(std::filesystem::status(Native(name)).permissions(), std::filesystem::perms(0640)) << name;
	}
}

TEST_F(VFileTest, ContentAsTextHonoursCharSetsMarksAndLineEndings)
{
	auto file = File("text.txt");
	const VString text("caf\u00e9\rline two\r");
	// eCRM_NATIVE means LF in the file but CR in the text in memory, so the same mode changes line
	// ends in opposite directions when writing and reading.
	const struct {
		CharSet fCharSet;
		bool fBOM;
		ECarriageReturnMode fMode;
		// The UTF-16 row gives its length, 30 bytes (a 2-byte mark and 14 units of 2), because its
		// zero bytes would otherwise end the string early. The UTF-8 mark stands in a literal of
		// its own because a hex escape swallows the hex digits after it, and c, a and f are such
		// digits.
		std::string fBytes;
	} kCases[] = {
		{ VTC_UTF_8, false, eCRM_NATIVE, "caf\xC3\xA9\nline two\n" },
		{ VTC_UTF_8, true, eCRM_CRLF, "\xEF\xBB\xBF"
									  "caf\xC3\xA9\r\nline two\r\n" },
		{ VTC_UTF_8, false, eCRM_NONE, "caf\xC3\xA9\rline two\r" },
		{ VTC_UTF_16_BIGENDIAN, true, eCRM_CR, std::string("\xFE\xFF\0c\0a\0f\0\xE9\0\r\0l\0i\0n\0e\0 \0t\0w\0o\0\r", 30) },
	};
	for (const auto& c : kCases) {
		ASSERT_EQ(file->SetContentAsString(text, c.fCharSet, c.fMode, c.fBOM), VE_OK);
		EXPECT_EQ(Read("text.txt"), c.fBytes) << c.fCharSet << " " << c.fMode;
		// Reading finds the mark, or takes the set given, and gives CR line endings.
		VString back;
		ASSERT_EQ(file->GetContentAsString(back, c.fCharSet, eCRM_NATIVE), VE_OK);
		EXPECT_EQ(back, text) << c.fCharSet << " " << c.fMode;
	}
	// A mark overrides the set the caller guessed.
	ASSERT_EQ(file->SetContentAsString(text, VTC_UTF_16_SMALLENDIAN, eCRM_CR, true), VE_OK);
	VString back;
	// The file holds little-endian UTF-16 with its mark while the caller asks for UTF-8. The text
	// comes back right only if the mark wins.
	ASSERT_EQ(file->GetContentAsString(back, VTC_UTF_8), VE_OK);
	EXPECT_EQ(back, text);
	// A broken unit becomes the replacement character, never garbage.
	Write("odd.txt", std::string("\xFF\xFE"
								 "a\0b",
						 5));
	ASSERT_EQ(File("odd.txt")->GetContentAsString(back), VE_OK);
	// Positions count from 1, so GetLength is the last character's. The five bytes are the mark, a
	// whole unit for a, and a lone byte for b, which is half a unit and becomes U+FFFD.
	EXPECT_EQ(back.GetUniChar(1), u'a');
	EXPECT_EQ(back.GetUniChar(back.GetLength()), 0xFFFD);
	// The Mac character set, for one.
	ASSERT_EQ(file->SetContentAsString(VString("caf\u00e9"), VTC_MacOSAnsi, eCRM_NONE), VE_OK);
	EXPECT_EQ(Read("text.txt"), "caf\x8E");

	VMemoryBuffer<> content;
	Write("bytes.bin", std::string("\0\1\2", 3));
	ASSERT_EQ(File("bytes.bin")->GetContent(content), VE_OK);
	EXPECT_EQ(content.GetDataSize(), 3u);
	// A failed read empties the buffer, which still held three bytes from the call before.
	EXPECT_NE(File("none.bin")->GetContent(content), VE_OK);
	EXPECT_EQ(content.GetDataSize(), 0u);
}

// UTF-8 documents are decoded into the text's own buffer and their line ends rewritten in
// place; texts are encoded in one pass. Edge cases of each step, and the caller's text kept.
TEST_F(VFileTest, UTF8TextsReadAndWrittenWhole)
{
	// In the first row CR LF shrinks to one CR, so 8 units become 7. Only CR followed by LF counts
	// as a pair, hence two ends for LF CR. In the broken row \xC3 lacks its continuation byte and
	// becomes one U+FFFD while the "(" after it is kept. The cut-off \xF0\x9F at the end gives one
	// U+FFFD, not two.
	const struct {
		const char* fName;
		std::string fBytes;
		ECarriageReturnMode fMode;
		std::u16string fText;
	} kReads[] = {
		{ "every kind of line end", "a\r\nb\nc\rd", eCRM_NATIVE, u"a\rb\rc\rd" },
		{ "LF CR is two ends", "\n\r", eCRM_NATIVE, u"\r\r" },
		{ "CR LF at the very end", "x\r\n", eCRM_NATIVE, u"x\r" },
		{ "line ends kept", "a\r\nb\n", eCRM_NONE, u"a\r\nb\n" },
		{ "nothing to change", "a\rb", eCRM_NATIVE, u"a\rb" },
		{ "empty", "", eCRM_NATIVE, u"" },
		{ "mostly multi-byte", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n", eCRM_NATIVE, u"\u65E5\u672C\u8A9E\r" },
		{ "beyond 16 bits", "\xF0\x9F\x98\x80!", eCRM_NATIVE, u"\U0001F600!" },
		{ "broken sequences", "a\xC3(b\xF0\x9F", eCRM_NATIVE, u"a\uFFFD(b\uFFFD" },
		{ "a mark", "\xEF\xBB\xBFz\n", eCRM_NATIVE, u"z\r" },
	};
	for (const auto& c : kReads) {
		SCOPED_TRACE(c.fName);
		Write("in.txt", c.fBytes);
		VString text;
		ASSERT_EQ(File("in.txt")->GetContentAsString(text, VTC_UTF_8, c.fMode), VE_OK);
		EXPECT_EQ(std::u16string(text.View()), c.fText);
		// Joining CR LF pairs shortens the text in place, so the terminating zero has to stand at
		// the new length, not where it was after decoding.
		EXPECT_EQ(text.GetCPointer()[text.GetLength()], 0) << "the text stays terminated";
	}

	// U+07FF is the last character to take two bytes, U+0800 the first to take three and U+FFFF
	// the last. In the surrogate row DC00 comes before D83D, the wrong order for a pair, so each
	// becomes its own U+FFFD, written EF BF BD. A CR LF pair in the text is one line end and must
	// not be written as two.
	const struct {
		const char* fName;
		std::u16string fText;
		ECarriageReturnMode fMode;
		std::string fBytes;
	} kWrites[] = {
		{ "native ends", u"a\rb\r\nc\nd", eCRM_NATIVE, "a\nb\nc\nd" },
		{ "CR ends", u"a\nb\r\n", eCRM_CR, "a\rb\r" },
		{ "CR LF ends", u"a\rb\n", eCRM_CRLF, "a\r\nb\r\n" },
		{ "two and three bytes", u"\u07FF\u0800\uFFFF", eCRM_NATIVE, "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF" },
		{ "a pair", u"\U0001F600", eCRM_NATIVE, "\xF0\x9F\x98\x80" },
		{ "unpaired surrogates", std::u16string(u"x") + char16_t(0xD800) + u"y" + char16_t(0xDC00) + char16_t(0xD83D), eCRM_NATIVE, "x\xEF\xBF\xBDy\xEF\xBF\xBD\xEF\xBF\xBD" },
	};
	for (const auto& c : kWrites) {
		SCOPED_TRACE(c.fName);
		const VString text{ std::u16string_view(c.fText) };
		const VString shared(text);
		ASSERT_EQ(File("out.txt")->SetContentAsString(shared, VTC_UTF_8, c.fMode, false), VE_OK);
		EXPECT_EQ(Read("out.txt"), c.fBytes);
		EXPECT_EQ(std::u16string(shared.View()), c.fText) << "the caller's text is left as it was";
	}
	ASSERT_EQ(File("out.txt")->SetContentAsString(VString("a\rb"), VTC_UTF_8, eCRM_NATIVE, true), VE_OK);
	EXPECT_EQ(Read("out.txt"), "\xEF\xBB\xBF"
							   "a\nb");
}

TEST_F(VFileTest, AttributesAndAliases)
{
	Write("doc.txt", "x");
	auto doc = File("doc.txt");
	// Starts at a value no check expects, so that the zero below must come from the call.
	EFileAttributes attributes = 99;
	ASSERT_EQ(doc->GetFileAttributes(attributes), VE_OK);
	EXPECT_EQ(attributes, 0u);
	ASSERT_EQ(doc->SetFileAttributes(FATT_LockedFile), VE_OK);
	ASSERT_EQ(doc->GetFileAttributes(attributes), VE_OK);
	EXPECT_EQ(attributes, FATT_LockedFile);
	// Permission bits do not hold back the superuser, so the refusal is expected of other users
	// only.
	if (::geteuid() != 0) {
		VFileDesc* desc = nullptr;
		EXPECT_EQ(doc->Open(FA_READ_WRITE, &desc), VE_FILE_ACCESS_DENIED);
		delete desc;
	}
	// Locked: neither deleted nor replaced.
	Write("other.txt", "o");
	// A read-only mode alone would not give these refusals: on POSIX systems, removing a file or
	// renaming another over it depends on the folder's permissions, not the file's. They are
	// expected for the superuser too.
	EXPECT_EQ(doc->Delete(), VE_FILE_ACCESS_DENIED);
	EXPECT_EQ(File("other.txt")->CopyTo(*doc, FCP_Overwrite), VE_FILE_ACCESS_DENIED);
	EXPECT_EQ(File("other.txt")->Move(doc->GetPath(), nullptr, FCP_Overwrite), VE_FILE_ACCESS_DENIED);
	EXPECT_EQ(Read("doc.txt"), "x");
	ASSERT_EQ(doc->SetFileAttributes(0), VE_OK);
	ASSERT_EQ(doc->GetFileAttributes(attributes), VE_OK);
	EXPECT_EQ(attributes, 0u);
	// Invisibility is the name's: it cannot be given to a visible name.
	EXPECT_EQ(doc->SetFileAttributes(FATT_HiddenFile), VE_FILE_CANNOT_SET_ATTRIBUTES);
	// The leading dot alone sets the attribute; nothing calls SetFileAttributes on this file.
	Write(".hidden", "x");
	ASSERT_EQ(File(".hidden")->GetFileAttributes(attributes), VE_OK);
	EXPECT_EQ(attributes, FATT_HiddenFile);

	auto link = File("link.txt");
	ASSERT_EQ(link->CreateAlias(doc->GetPath()), VE_OK);
	EXPECT_TRUE(link->IsAliasFile());
	EXPECT_FALSE(doc->IsAliasFile());
	VFilePath target;
	ASSERT_EQ(link->ResolveAlias(target), VE_OK);
	// The resolved path has no links left in it. The temporary folder may itself be reached
	// through one, so the expected path is made canonical too.
	EXPECT_EQ(target.GetNativePath(), std::filesystem::canonical(Native("doc.txt")).string());
	auto broken = File("broken.txt");
	// An alias to a file that does not exist can be made. Resolving it fails and invalidates
	// target, which still held the path resolved before.
	ASSERT_EQ(broken->CreateAlias(File("gone.txt")->GetPath()), VE_OK);
	EXPECT_NE(broken->ResolveAlias(target), VE_OK);
	EXPECT_FALSE(target.IsValid());
}

TEST_F(VFileTest, TimeAttributes)
{
	Write("dated.txt", "x");
	auto file = File("dated.txt");
	VTime modified, created, accessed;
	modified.FromUTCTime(2001, 2, 3, 4, 5, 6);
	accessed.FromUTCTime(1960, 12, 31, 23, 59, 58); // before 1970 too
	ASSERT_EQ(file->SetTimeAttributes(&modified, nullptr, &accessed), VE_OK);
	VTime readModified, readCreated, readAccessed;
	ASSERT_EQ(file->GetTimeAttributes(&readModified, &readCreated, &readAccessed), VE_OK);
	EXPECT_EQ(readModified.GetStamp(), modified.GetStamp());
	EXPECT_EQ(readAccessed.GetStamp(), accessed.GetStamp());
	// Made just now, whatever the file system keeps as its creation.
	VTime now = VTime::Now();
	EXPECT_FALSE(readCreated.IsNull());
	// The creation time was not set, so it can only be checked to lie near the present, on either
	// side. The other two dates are decades old, so a value taken from either would fail here.
	EXPECT_LT(std::abs(now.GetStamp() - readCreated.GetStamp()), 60000);
	// A null date leaves that time alone.
	VTime null;
	ASSERT_EQ(file->SetTimeAttributes(&null, nullptr, nullptr), VE_OK);
	ASSERT_EQ(file->GetTimeAttributes(&readModified), VE_OK);
	EXPECT_EQ(readModified.GetStamp(), modified.GetStamp());

	EXPECT_EQ(File("missing")->GetTimeAttributes(&readModified), VE_FILE_NOT_FOUND);
	// The variable held the 2001 date, so a failed call is seen to reset it to null.
	EXPECT_TRUE(readModified.IsNull());
}

TEST_F(VFileTest, VolumeSpaceIsKnownEvenForAFileNotYetMade)
{
	sLONG8 freeBytes = -1, total = -1;
	// Neither the file nor its folder "later" exists, so the volume has to be found without them.
	// The starting values of -1 would fail the checks below if the call left them unset.
	ASSERT_EQ(File("later/file.txt")->GetVolumeFreeSpace(&freeBytes, &total), VE_OK);
	EXPECT_GT(total, 0);
	EXPECT_GE(freeBytes, 0);
	EXPECT_LE(freeBytes, total);
}

TEST_F(VFileTest, FileStreamRoundTripThroughItsBuffer)
{
	auto file = File("stream.bin");
	{
		VFileStream stream(file.Get(), FO_CreateIfNotFound | FO_Overwrite);
		stream.SetBufferSize(7); // small, so that values straddle the buffer
		stream.SetNeedSwap(true);
		ASSERT_EQ(stream.OpenWriting(), VE_OK);
		// Each round writes 6 bytes, a long of 4 and a word of 2. The second long takes bytes 6 to
		// 9 and so crosses offset 7, where a first full buffer ends.
		for (sLONG i = 0; i < 1000; ++i) {
			stream.PutLong(i * 7919);
			stream.PutWord(sWORD(i));
		}
		std::vector<char> big(100, 'b');
		// These 100 bytes are many times the buffer's size, so a single call must cope with more
		// than the buffer holds.
		stream.PutData(big.data(), big.size());
		// Going back to rewrite the first long goes through the buffer too.
		EXPECT_EQ(stream.SetPos(0), VE_OK);
		stream.PutLong(-1);
		ASSERT_EQ(stream.CloseWriting(), VE_OK);
	}
	sLONG8 size = 0;
	EXPECT_EQ(file->GetSize(&size), VE_OK);
	// 1000 rounds of 6 bytes plus the block of 100. Rewriting the first long replaces bytes and
	// adds none.
	EXPECT_EQ(size, 6000 + 100);

	VFileStream stream(file.Get());
	stream.SetBufferSize(5);
	// Must match the writer's setting, or the numbers come back with their bytes reversed. The
	// buffer size need not match: 5 here against 7 when writing.
	stream.SetNeedSwap(true);
	ASSERT_EQ(stream.OpenReading(), VE_OK);
	EXPECT_EQ(stream.GetSize(), 6100);
	// The first long was overwritten with -1, so it is read apart and the loop below starts at 1.
	EXPECT_EQ(stream.GetLong(), -1);
	EXPECT_EQ(stream.GetWord(), 0);
	bool allEqual = true;
	for (sLONG i = 1; i < 1000; ++i)
		allEqual = allEqual && stream.GetLong() == i * 7919 && stream.GetWord() == sWORD(i);
	EXPECT_TRUE(allEqual);
	char tail[100];
	EXPECT_EQ(stream.GetData(tail, 100), VE_OK);
	EXPECT_EQ(tail[99], 'b');
	// The end of the file is a sticky error.
	EXPECT_EQ(stream.GetByte(), 0);
	// The zero GetByte gave could also be a real byte; only the stream's error tells the end of
	// the file. CloseReading reports it again, so a caller may read many values and check once.
	EXPECT_EQ(stream.GetLastError(), VE_STREAM_EOF);
	EXPECT_EQ(stream.CloseReading(), VE_STREAM_EOF);
}

TEST_F(VFileTest, TruncatedFileInputGivesAnError)
{
	auto file = File("values.bin");
	{
		VFileStream stream(file.Get(), FO_CreateIfNotFound);
		ASSERT_EQ(stream.OpenWriting(), VE_OK);
		EXPECT_EQ(VString("a text that will be cut").WriteToStream(&stream), VE_OK);
		stream.PutLong8(42);
		ASSERT_EQ(stream.CloseWriting(), VE_OK);
	}
	// The bytes are kept before the loop because each round overwrites the file with a shorter
	// part of them.
	const std::string whole = Read("values.bin");
	// The cuts run from an empty file to one that lacks a single byte. In that last case the text
	// is whole and only the 8-byte number after it comes up short.
	for (size_t cut : { size_t(0), size_t(3), size_t(20), whole.size() - 1 }) {
		Write("values.bin", whole.substr(0, cut));
		VFileStream stream(file.Get());
		ASSERT_EQ(stream.OpenReading(), VE_OK);
		VString text;
		(void)text.ReadFromStream(&stream); // fails on the cut stream: its error is checked below
		// The value is ignored on purpose: after a cut, what counts is that the stream remembers
		// an error.
		stream.GetLong8();
		EXPECT_NE(stream.GetLastError(), VE_OK) << cut;
	}
	// Opening a stream on a missing file fails and says so.
	VFileStream missing(File("missing.bin").Get());
	EXPECT_EQ(missing.OpenReading(), VE_FILE_NOT_FOUND);
	// After a failed opening the stream is not reading, yet GetByte may still be called: it
	// returns 0 and the stream still has an error.
	EXPECT_FALSE(missing.IsReading());
	EXPECT_EQ(missing.GetByte(), 0);
	EXPECT_NE(missing.GetLastError(), VE_OK);
}
