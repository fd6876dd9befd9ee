/*
 * Gives each preview a new file path in one of nine folders used in turn, keeps the page geometry
 * while it prints, then renames the file to PDF and hands it to the desktop's viewer.
 * InitPrintPreview sets the root, without which OpenPreviewDocument fails; ClosePreviewDocument
 * ends what a successful open began. The file path, rectangles and active flag describe a single
 * preview, so opening another drops the state of the one before.
 */
#include "printing/VPrintPreviewMgr.h"

#include "printing/PrintRecords.h"

#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VProcess.h"
#include "platform/base/VUUID.h"
#include "platform/link/VShellServices.h"
#include "platform/paint/print/VPrintSettings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

// Counted in UTF-8 bytes. With the 10 bytes of ".QzPreview" a file name reaches at most 210, below
// the 255 usual on Linux file systems.
constexpr size_t kMaxNameBytes = 200;
constexpr int kJobFolders = 9;

// Made with its parents; the root and what is made in it are the user's alone.
bool MakePrivateFolder(const fs::path& inPath)
{
	std::error_code ec;
	fs::create_directories(inPath, ec);
	if (ec || !fs::is_directory(inPath, ec))
		return false;
	// Replaced on an existing folder too, so wider rights on it are narrowed at each call.
	fs::permissions(inPath, fs::perms::owner_all, fs::perm_options::replace, ec);
	return !ec;
}

// The number after the one in the counter file (1 when it is missing or holds something
// outside 1 to 9), written back.
int NextCounter(const fs::path& inFile)
{
	int last = 0;
	{
		// The inner block closes the file before it is opened again for writing.
		std::ifstream in(inFile, std::ios::binary);
		char byte = 0;
		if (in.get(byte))
			last = static_cast<unsigned char>(byte);
	}
	// The byte is a raw number, not a digit: 4 gives 5 and 9 gives 1, while the character "4" is
	// 52 and gives 1. As folders start at 1, a result of 0 is free to mean failure.
	const int next = (last >= 1 && last < kJobFolders) ? last + 1 : 1;
	std::ofstream out(inFile, std::ios::binary | std::ios::trunc);
	out.put(char(next));
	return out ? next : 0;
}

MacRect ReadRecordRect(MemHandle inPrintRecord, size_t inOffset)
{
	// The size is checked first, since a shorter record would be read past its end.
	if (!inPrintRecord || GetMemHandleSize(inPrintRecord) < int32_t(kPrintRecordSize))
		return MacRect{};
	const uBYTE* bytes = reinterpret_cast<const uBYTE*>(*inPrintRecord);
	return MacRect{ ReadPrintRecordWord(bytes, inOffset), ReadPrintRecordWord(bytes, inOffset + 2), ReadPrintRecordWord(bytes, inOffset + 4),
		ReadPrintRecordWord(bytes, inOffset + 6) };
}

MacRect MoveRect(const MacRect& inRect, int32_t inDV, int32_t inDH)
{
	// The sums are made in 32 bits and then limited: 32000 moved by 1000 becomes 32767 instead of
	// wrapping to a negative word.
	const auto word = [](int32_t inValue) { return int16_t(std::clamp<int32_t>(inValue, -32768, 32767)); };
	return MacRect{ word(inRect.fTop + inDV), word(inRect.fLeft + inDH), word(inRect.fBottom + inDV), word(inRect.fRight + inDH) };
}

std::string DefaultRoot()
{
	VFilePath cache;
	// An empty result makes InitPrintPreview fail, which leaves previews off.
	if (!VFolder::GetSystemFolderPath(eFK_UserCache, cache))
		return {};
	VString product("Qz");
	if (VProcess* process = VProcess::Get())
		process->GetProductFolderName(product);
	return (fs::path(cache.GetPath().ToUTF8()) / "qz" / product.ToUTF8() / "PrintPreview").string();
}

} // namespace

VPrintPreviewMgr::VPrintPreviewMgr(std::string inRoot)
	: fRoot(std::move(inRoot))
{}

bool VPrintPreviewMgr::InitPrintPreview(const std::string& inRoot)
{
	fPreviewFile.Clear();
	fActive = false;
	fPageRect = fPaperRect = MacRect{};
	// Emptied before the checks, so that a failed second call does not leave the former root in
	// use.
	fRoot.clear();
	if (inRoot.empty() || !FindXPSPrinter() || !MakePrivateFolder(inRoot))
		return false;
	fRoot = inRoot;
	return true;
}

bool VPrintPreviewMgr::IsViewerInstalled()
{
	return !FindExecutableOnPath("xdg-open", std::getenv("PATH")).empty();
}

std::string VPrintPreviewMgr::CleanDocumentName(const VString& inName)
{
	std::string name;
	// Going byte by byte is sound in UTF-8: the bytes of a multibyte character are all 0x80 or
	// above and cannot equal an ASCII separator.
	for (char c : inName.ToUTF8()) {
		const unsigned char byte = static_cast<unsigned char>(c);
		if (byte < 0x20 || byte == 0x7F)
			continue;
		name += std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos ? ' ' : c;
	}
	if (name.size() > kMaxNameBytes) {
		size_t end = kMaxNameBytes;
		// Continuation bytes have the form 10xxxxxx. If a three-byte character fills bytes 199 to
		// 201, end steps from 200 to 199 and the whole character is cut.
		while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
			--end; // not inside a character
		name.resize(end);
	}
	if (name.find_first_not_of(" .") == std::string::npos)
		name = "Preview";
	return name;
}

std::string VPrintPreviewMgr::TakeNextJobFolder()
{
	// The root is made again for each job, as a cache folder may have been cleared since the
	// start.
	if (fRoot.empty() || !MakePrivateFolder(fRoot))
		return {};
	const int number = NextCounter(fs::path(fRoot) / "current.dat");
	if (number == 0)
		return {};
	const fs::path folder = fs::path(fRoot) / std::to_string(number);
	std::error_code ec;
	// Must come before the directory test: is_directory follows links, and the loop would then
	// empty the link's target.
	if (fs::is_symlink(folder, ec))
		fs::remove(folder, ec); // a link in its place is dropped, never followed
	if (fs::is_directory(folder, ec)) {
		for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
			fs::remove_all(entry.path(), ec); // removes links themselves, not their targets
	}
	return MakePrivateFolder(folder) ? folder.string() : std::string();
}

bool VPrintPreviewMgr::FindXPSPrinter(VString* outName)
{
	for (const VRefPtr<VPrinter>& printer : VPrinter::ListPrinters()) {
		if (printer->GetKind() != EPrinterKind::kDocumentWriter)
			continue;
		if (outName)
			*outName = printer->GetName();
		return true;
	}
	return false;
}

bool VPrintPreviewMgr::OpenPreviewDocument(const VString& inDocumentName, VString& outPath)
{
	// Reset before anything can fail, so each early return leaves no active preview and an empty
	// path.
	outPath.Clear();
	fPreviewFile.Clear();
	fActive = false;
	fPageRect = fPaperRect = MacRect{};
	if (!FindXPSPrinter() || !IsViewerInstalled())
		return false;
	const std::string folder = TakeNextJobFolder();
	if (folder.empty())
		return false;
	VString uuid;
	VUUID::Generate().GetString(uuid);
	const fs::path jobFolder = fs::path(folder) / uuid.ToUTF8();
	std::error_code ec;
	// False also when the folder already exists, so a preview never shares one.
	if (!fs::create_directory(jobFolder, ec))
		return false;
	MemHandle record = GetCurrentPrintRecord();
	if (!record)
		return false;
	// The rectangles stay those of the start, whatever the record becomes meanwhile.
	const MacRect paper = ReadRecordRect(record, kPrintRecordPaperRect);
	// Both rectangles move by the paper's origin, so the page keeps its place on the paper. With
	// paper (-18, -18, 774, 594) and page (0, 0, 756, 576), they become (0, 0, 792, 612) and (18,
	// 18, 774, 594).
	fPaperRect = MoveRect(paper, -paper.fTop, -paper.fLeft);
	fPageRect = MoveRect(ReadRecordRect(record, kPrintRecordPageRect), -paper.fTop, -paper.fLeft);
	fActive = true;
	const fs::path file = jobFolder / (CleanDocumentName(inDocumentName) + ".QzPreview");
	fPreviewFile = VString(std::string_view(file.string()));
	outPath = fPreviewFile;
	return true;
}

void VPrintPreviewMgr::ClosePreviewDocument(bool inShow)
{
	if (!fActive)
		return;
	// ShowPreview receives the field itself by reference, so the field may be cleared only
	// afterwards. Its result is ignored: the preview ends even if no viewer opens.
	if (inShow && !fPreviewFile.IsEmpty())
		(void)ShowPreview(fPreviewFile);
	fPreviewFile.Clear();
	fActive = false;
	fPageRect = fPaperRect = MacRect{};
}

// While a preview is active the record passed in is not looked at.
MacRect VPrintPreviewMgr::GetPageRect(MemHandle inPrintRecord) const
{
	return fActive ? fPageRect : ReadRecordRect(inPrintRecord, kPrintRecordPageRect);
}

MacRect VPrintPreviewMgr::GetPaperRect(MemHandle inPrintRecord) const
{
	return fActive ? fPaperRect : ReadRecordRect(inPrintRecord, kPrintRecordPaperRect);
}

int16_t VPrintPreviewMgr::ShowPreview(const VString& inPath)
{
	const fs::path written(inPath.ToUTF8());
	fs::path shown = written;
	// Only the last extension is replaced: "a.b.QzPreview" becomes "a.b.pdf".
	shown.replace_extension(".pdf");
	std::error_code ec;
	fs::rename(written, shown, ec);
	// Whatever stopped the rename, the caller gets the code for a missing file.
	if (ec)
		return ShellResultToError(ENOENT);
	VRefPtr<VFile> file(new VFile(VString(std::string_view(shown.string())), FPS_POSIX), false);
	return GetShellServices().OpenDocument(*file);
}

VPrintPreviewMgr& GetPrintPreviewMgr()
{
	// Made and prepared once, on first use, and never deleted, so it can still be used while other
	// static objects are destroyed at exit. If the preparation fails the manager exists all the
	// same, with an empty root.
	static VPrintPreviewMgr* sManager = [] {
		VPrintPreviewMgr* manager = new VPrintPreviewMgr(std::string());
		(void)manager->InitPrintPreview(DefaultRoot());
		return manager;
	}();
	return *sManager;
}
