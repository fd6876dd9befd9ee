// qzapp archive create OUT.QZBK --base DIR [--compression 0|1|2] [--redundancy N]
//   [--interlacing R] [--segment-bytes S] PATH...: a backup archive of files and folders.
// qzapp archive list ARCHIVE: each entry's name, attribute text and data size, then the
//   header's settings.
// qzapp archive extract ARCHIVE DEST [--skip NAME ...]: the entries written below DEST.

#include "QzAppBuild.h"

#include "backup/archive/VArchiveStreamWrapper.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <set>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

// The native code comes first, then the whole VError in parentheses as an unsigned 64-bit number,
// so a failure can be traced by either form.
std::string ErrorText(VError inError)
{
	return "error " + std::to_string(NATIVE_ERRCODE_FROM_VERROR(inError)) + " (" + std::to_string(uLONG8(inError)) + ")";
}

// Takes a whole decimal number of zero or more. On refusal outValue keeps its earlier value, so
// "12x" or "-1" changes nothing.
bool ParseNumber(const std::string& inText, sLONG8& outValue)
{
	char* end = nullptr;
	// strtoll sets errno on overflow but does not clear it on success, so a value left by an
	// earlier call would make a good number look out of range.
	errno = 0;
	const long long value = std::strtoll(inText.c_str(), &end, 10);
	// Empty text needs its own test: strtoll stops at once on the terminator, which would
	// otherwise read as a complete 0.
	if (inText.empty() || *end != '\0' || errno != 0 || value < 0)
		return false;
	outValue = value;
	return true;
}

// Makes the path absolute, resolves "." and ".." by text alone, and ends it with a slash: from
// /tmp, "a/../b" gives "/tmp/b/".
VFilePath FolderPath(const std::string& inPath)
{
	std::error_code ec;
	std::string absolute = fs::absolute(inPath, ec).lexically_normal().string();
	if (absolute.empty() || absolute.back() != '/')
		absolute += '/';
	return VFilePath(VString(absolute.c_str()));
}

// As FolderPath, but no slash is added, since the path names a file.
VFilePath FilePath(const std::string& inPath)
{
	std::error_code ec;
	return VFilePath(VString(fs::absolute(inPath, ec).lexically_normal().string().c_str()));
}

int Create(const std::vector<std::string>& inArgs)
{
	std::string base;
	// Same order as kOptions, so the index of an option is also that of its value. An option not
	// given leaves 0.
	sLONG8 settings[4] = { 0, 0, 0, 0 };
	const char* const kOptions[4] = { "--compression", "--redundancy", "--interlacing", "--segment-bytes" };
	std::vector<std::string> paths;
	// Starts at 1 because the first argument is the archive to write. What is neither a numeric
	// option nor a "--base" with a value is kept as a path to add.
	for (size_t i = 1; i < inArgs.size(); ++i) {
		const std::string& arg = inArgs[i];
		bool known = false;
		for (int o = 0; o < 4 && !known; ++o) {
			if (arg != kOptions[o])
				continue;
			if (i + 1 >= inArgs.size() || !ParseNumber(inArgs[++i], settings[o]))
				return qzapp::Fail(std::string("a number must follow ") + kOptions[o]);
			known = true;
		}
		if (known)
			continue;
		if (arg == "--base" && i + 1 < inArgs.size())
			base = inArgs[++i];
		else
			paths.push_back(arg);
	}
	if (inArgs.empty() || base.empty() || paths.empty()) {
		std::fputs("usage: qzapp archive create OUT.QZBK --base DIR [--compression 0|1|2] [--redundancy N] [--interlacing R] [--segment-bytes S] PATH...\n", stderr);
		return 2;
	}
	// The two layer values are clamped to one past their maximum before they are narrowed to
	// sLONG. Without this, where sLONG has 32 bits, 4294967297 would wrap to 1 and pass as a valid
	// count.
	if (settings[0] > 2 || !VArchiveStack::AreLayersValid(sLONG(std::min<sLONG8>(settings[1], VArchiveStack::kMaxRedundancy + 1)), sLONG(std::min<sLONG8>(settings[2], VArchiveStack::kMaxInterlacing + 1))))
		return qzapp::Fail("compression is 0, 1 or 2; redundancy and interlacing at most 1024");
	VArchiveStreamWrapper writer;
	VRefPtr<VFile> archive(new VFile(FilePath(inArgs[0])), false);
	writer.SetArchiveFile(archive.Get());
	writer.SetBasePath(FolderPath(base));
	writer.SetCompression(sLONG(settings[0]));
	writer.SetRedundancy(sLONG(settings[1]));
	writer.SetInterlacing(sLONG(settings[2]));
	writer.SetSegmentSize(settings[3]);
	for (const std::string& path : paths) {
		std::error_code ec;
		VError err;
		// With the error code overload a missing or unreadable path does not throw. It counts as
		// no directory and goes to AddFile.
		if (fs::is_directory(path, ec)) {
			VRefPtr<VFolder> folder(new VFolder(FolderPath(path)), false);
			err = writer.AddFolder(*folder, VString());
		} else {
			VRefPtr<VFile> file(new VFile(FilePath(path)), false);
			err = writer.AddFile(file.Get(), VString());
		}
		// The first path that cannot be added ends the command before Proceed is called.
		if (err != VE_OK)
			return qzapp::Fail("cannot add " + path + ": " + ErrorText(err));
	}
	VError err = writer.Proceed();
	if (err != VE_OK)
		return qzapp::Fail("cannot write " + inArgs[0] + ": " + ErrorText(err));
	return 0;
}

int List(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 1) {
		std::fputs("usage: qzapp archive list ARCHIVE\n", stderr);
		return 2;
	}
	VArchiveUnStreamWrapper reader;
	VRefPtr<VFile> archive(new VFile(FilePath(inArgs[0])), false);
	reader.SetArchiveFile(archive.Get());
	VError err = reader.ReadCatalog();
	// Printed before the error is tested, so entries the reader holds after a failed read are
	// still shown. The settings follow only when the read succeeded.
	for (const VRefPtr<VArchiveCatalog>& entry : reader.GetCatalogEntries())
		std::printf("%s\t%s\t%lld\n", entry->GetName().ToUTF8().c_str(), entry->GetAttributes().ToUTF8().c_str(), (long long)entry->GetDataSize());
	if (err != VE_OK)
		return qzapp::Fail("cannot read " + inArgs[0] + ": " + ErrorText(err));
	std::printf("compression\t%d\nredundancy\t%d\ninterlacing\t%d\n", int(reader.GetCompression()), int(reader.GetRedundancy()), int(reader.GetInterlacing()));
	return 0;
}

int Extract(const std::vector<std::string>& inArgs)
{
	std::set<std::string> skipped;
	std::vector<std::string> places;
	for (size_t i = 0; i < inArgs.size(); ++i) {
		// A "--skip" pair may stand anywhere and be repeated. The remaining arguments must be
		// exactly the archive, then the destination.
		if (inArgs[i] == "--skip" && i + 1 < inArgs.size())
			skipped.insert(inArgs[++i]);
		else
			places.push_back(inArgs[i]);
	}
	if (places.size() != 2) {
		std::fputs("usage: qzapp archive extract ARCHIVE DEST [--skip NAME ...]\n", stderr);
		return 2;
	}
	VArchiveUnStreamWrapper reader;
	VRefPtr<VFile> archive(new VFile(FilePath(places[0])), false);
	reader.SetArchiveFile(archive.Get());
	reader.SetDestinationPath(FolderPath(places[1]));
	VError err = reader.ReadCatalog();
	// Entries are marked between reading the catalog, which supplies them, and extracting. A name
	// must equal the entry's full name as the list command prints it; one that matches no entry is
	// ignored.
	if (err == VE_OK) {
		for (const VRefPtr<VArchiveCatalog>& entry : reader.GetCatalogEntries())
			if (skipped.count(entry->GetName().ToUTF8()))
				entry->SetExtract(false);
		err = reader.ExtractFiles();
	}
	if (err != VE_OK)
		return qzapp::Fail("cannot extract " + places[0] + ": " + ErrorText(err));
	return 0;
}

} // namespace

// Removes the verb before handing over, so each subcommand finds its own first argument at index
// 0. A missing or unknown verb answers 2.
int CommandArchive(const std::vector<std::string>& inArgs)
{
	// Stays installed until the command returns, so it spans the whole subcommand.
	StErrorContextInstaller errors(false);
	const std::string verb = inArgs.empty() ? std::string() : inArgs[0];
	// With no arguments the offset is 0, since begin() + 1 would lie past the end of an empty
	// vector.
	const std::vector<std::string> rest(inArgs.begin() + (inArgs.empty() ? 0 : 1), inArgs.end());
	if (verb == "create")
		return Create(rest);
	if (verb == "list")
		return List(rest);
	if (verb == "extract")
		return Extract(rest);
	std::fputs("usage: qzapp archive create|list|extract ...\n", stderr);
	return 2;
}
