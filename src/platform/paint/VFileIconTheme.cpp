/*
 * Finds the icon picture for a file name in the shared MIME and icon folders on disk. The
 * constructor reads the glob rules of the data folders once. GetIconPicture then maps a name to a
 * MIME type, the type to icon names and the names to the PNG file nearest the wanted size, and
 * scales the picture if its real dimensions differ. Generic icon names and icon folders are read
 * from disk whenever they are needed, so only the glob rules stay as first loaded.
 */
#include "platform/paint/VFileIconTheme.h"

#include "platform/base/VErrorContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <cairo.h>
#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace ulmo {

namespace {

namespace fs = std::filesystem;

std::string LowerAscii(std::string_view inText)
{
	std::string lower(inText);
	std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
	return lower;
}

// getline reports no field after a final separator, so a:b: gives two fields, while an empty one
// in the middle is kept.
std::vector<std::string> SplitFields(const std::string& inLine, char inSeparator)
{
	std::vector<std::string> fields;
	std::stringstream stream(inLine);
	std::string field;
	while (std::getline(stream, field, inSeparator))
		fields.push_back(field);
	return fields;
}

// The "N" of a theme's "NxN" folder; 0 for any other folder.
sLONG SquareFolderSize(const std::string& inName)
{
	// 48x48 passes because both halves are equal; 48x32, scalable and 48x48@2 give 0.
	const size_t cross = inName.find('x');
	if (cross == std::string::npos || cross == 0 || inName.substr(cross + 1) != inName.substr(0, cross))
		return 0;
	const std::string digits = inName.substr(0, cross);
	// Five digits at most keep the number well within sLONG.
	if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
		return 0;
	return sLONG(std::atol(digits.c_str()));
}

// The theme's PNGs of one name, by size.
std::vector<std::pair<sLONG, std::string>> IconFilesOfName(const fs::path& inTheme, const std::string& inName)
{
	std::vector<std::pair<sLONG, std::string>> found;
	std::error_code error;
	// With the error code, a theme folder that doesn't exist gives an empty loop instead of an
	// exception.
	for (const fs::directory_entry& sizeFolder : fs::directory_iterator(inTheme, error)) {
		const sLONG size = SquareFolderSize(sizeFolder.path().filename().string());
		if (size <= 0)
			continue;
		std::error_code inner;
		for (const fs::directory_entry& context : fs::directory_iterator(sizeFolder.path(), inner)) {
			const fs::path file = context.path() / (inName + ".png");
			if (fs::is_regular_file(file, inner)) {
				found.emplace_back(size, file.string());
				break;
			}
		}
	}
	return found;
}

bool ReadFileBytes(const std::string& inPath, std::vector<uBYTE>& outBytes)
{
	std::ifstream stream(inPath, std::ios::binary);
	if (!stream)
		return false;
	outBytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
	return !outBytes.empty();
}

// The PNG drawn into a square of the size.
bool ScalePNG(const std::vector<uBYTE>& inBytes, sLONG inSize, std::vector<uBYTE>& outBytes)
{
	const VPictureCodec& png = VPictureCodec::GetPNGCodec();
	VRefPtr<VImage> source;
	if (png.Decode(inBytes.data(), VSize(inBytes.size()), source) != VE_OK || !source)
		return false;
	VRefPtr<VImage> target = VImage::Create(inSize, inSize);
	if (!target)
		return false;
	cairo_t* cairo = cairo_create(target->GetCairoSurface());
	// Each axis has its own factor: a 64 x 32 picture asked for at 32 is scaled by 0.5 and 1, and
	// fills the square without keeping its proportions.
	cairo_scale(cairo, double(inSize) / source->GetWidth(), double(inSize) / source->GetHeight());
	cairo_set_source_surface(cairo, source->GetCairoSurface(), 0, 0);
	// The filter belongs to the pattern made by the call above, so it has to be set after it.
	cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_GOOD);
	cairo_paint(cairo);
	cairo_destroy(cairo);
	target->MarkDirty();
	return png.Encode(*target, outBytes) == VE_OK;
}

} // namespace

std::vector<std::string> VFileIconTheme::SystemDataFolders()
{
	const char* listed = std::getenv("XDG_DATA_DIRS");
	std::vector<std::string> folders;
	if (listed && *listed)
		for (const std::string& folder : SplitFields(listed, ':'))
			if (!folder.empty())
				folders.push_back(folder);
	if (folders.empty())
		folders = { "/usr/local/share", "/usr/share" };
	return folders;
}

VFileIconTheme::VFileIconTheme(std::vector<std::string> inDataFolders, std::vector<std::string> inThemes)
	: fDataFolders(std::move(inDataFolders))
	, fThemes(std::move(inThemes))
{
	for (const std::string& folder : fDataFolders) {
		std::ifstream globs(fs::path(folder) / "mime" / "globs2");
		std::string line;
		while (std::getline(globs, line)) {
			if (line.empty() || line[0] == '#')
				continue;
			// A line such as 50:image/png:*.png holds weight, type and pattern, with optional
			// flags in a fourth field.
			const std::vector<std::string> fields = SplitFields(line, ':');
			if (fields.size() < 3 || fields[1].empty() || fields[2].empty())
				continue;
			const bool caseSensitive = fields.size() > 3 && fields[3].find("cs") != std::string::npos;
			fGlobs.push_back({ std::atoi(fields[0].c_str()), fields[1], caseSensitive ? fields[2] : LowerAscii(fields[2]), caseSensitive });
		}
	}
}

std::string VFileIconTheme::GetMimeType(std::string_view inFileName) const
{
	const std::string name(inFileName);
	const std::string lower = LowerAscii(inFileName);
	const Glob* best = nullptr;
	for (const Glob& glob : fGlobs) {
		if (fnmatch(glob.fPattern.c_str(), (glob.fCaseSensitive ? name : lower).c_str(), 0) != 0)
			continue;
		// The higher weight wins, then the longer pattern, so *.tar.gz beats *.gz at equal weight.
		// On a full tie the rule read first stays, which favours earlier data folders.
		if (!best || glob.fWeight > best->fWeight || (glob.fWeight == best->fWeight && glob.fPattern.size() > best->fPattern.size()))
			best = &glob;
	}
	return best ? best->fType : std::string();
}

std::vector<std::string> VFileIconTheme::GetIconNames(std::string_view inMimeType) const
{
	const std::string type(inMimeType);
	const size_t slash = type.find('/');
	if (slash == std::string::npos || slash == 0)
		return {};
	std::string own = type;
	own[slash] = '-';
	std::vector<std::string> names = { own };
	std::string generic;
	for (const std::string& folder : fDataFolders) {
		std::ifstream icons(fs::path(folder) / "mime" / "generic-icons");
		std::string line;
		// The type must be followed by the colon, or a longer type with the same beginning would
		// match; the length test skips lines with no icon name after it.
		while (generic.empty() && std::getline(icons, line))
			if (line.size() > type.size() + 1 && line.compare(0, type.size(), type) == 0 && line[type.size()] == ':')
				generic = line.substr(type.size() + 1);
		if (!generic.empty())
			break;
	}
	// Without an entry, image/png gives image-png and then image-x-generic; the specific name
	// comes first because FindIconFile tries names in order.
	names.push_back(generic.empty() ? type.substr(0, slash) + "-x-generic" : generic);
	return names;
}

std::string VFileIconTheme::FindIconFile(const std::vector<std::string>& inNames, sLONG inSize, sLONG* outFileSize) const
{
	// Themes come before names: a generic icon in the first theme wins over the type's own icon in
	// the second.
	for (const std::string& theme : fThemes) {
		for (const std::string& name : inNames) {
			std::vector<std::pair<sLONG, std::string>> files;
			for (const std::string& folder : fDataFolders) {
				std::vector<std::pair<sLONG, std::string>> more = IconFilesOfName(fs::path(folder) / "icons" / theme, name);
				files.insert(files.end(), more.begin(), more.end());
			}
			if (files.empty())
				continue;
			// Exact first, then the smallest larger one, then the largest smaller one.
			auto rank = [inSize](const std::pair<sLONG, std::string>& inFile) {
				// For 48, sizes 64, 128 and 32 rank 16, 80 and 2^40 + 16, so 64 is chosen; the
				// high bit puts smaller sizes behind larger ones.
				return inFile.first >= inSize ? sLONG8(inFile.first - inSize) : ((sLONG8(1) << 40) | sLONG8(inSize - inFile.first));
			};
			const auto chosen = std::min_element(files.begin(), files.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
			if (outFileSize)
				*outFileSize = chosen->first;
			return chosen->second;
		}
	}
	return std::string();
}

bool VFileIconTheme::GetIconPicture(std::string_view inFileName, bool inFolder, sLONG inSize, VPicture& outPicture) const
{
	// Cleared first, so a failed call doesn't leave the caller's earlier picture in place.
	outPicture = VPicture();
	if (inSize <= 0 || inSize > VImage::kMaxDimension)
		return false;
	std::vector<std::string> names;
	if (inFolder) {
		names = { "folder", "inode-directory" };
	} else {
		const std::string type = GetMimeType(inFileName);
		names = GetIconNames(type.empty() ? std::string_view("application/octet-stream") : std::string_view(type));
		// The last resort for a type whose own names are in no theme; the check avoids searching
		// the same name twice.
		if (std::find(names.begin(), names.end(), "application-x-generic") == names.end())
			names.push_back("application-x-generic");
	}
	const std::string file = FindIconFile(names, inSize, nullptr);
	std::vector<uBYTE> bytes;
	if (file.empty() || !ReadFileBytes(file, bytes))
		return false;
	StErrorContextInstaller errors(false);
	sLONG width = 0, height = 0;
	const VPictureCodec& png = VPictureCodec::GetPNGCodec();
	// The folder's name only claims a size; the PNG's own dimensions decide whether scaling is
	// needed.
	if (png.ReadDimensions(bytes.data(), VSize(bytes.size()), width, height) != VE_OK)
		return false;
	if (width != inSize || height != inSize) {
		std::vector<uBYTE> scaled;
		if (!ScalePNG(bytes, inSize, scaled))
			return false;
		bytes.swap(scaled);
	}
	outPicture.EncapsulateBlob(bytes.data(), VSize(bytes.size()));
	return !outPicture.IsEmpty();
}

} // namespace ulmo
