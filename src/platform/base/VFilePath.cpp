/*
 * Turns path texts into one normal form and edits paths in that form. A text is cut into steps,
 * "." and ".." are applied to the list as it is read, and the list is joined into an absolute text
 * whose closing '/' alone tells a folder from a file. Queries and edits then work on that text
 * with plain searches, so an edit has to leave it in the same form or empty it. An empty text
 * marks a path that could not be made, and further edits leave it empty.
 */
#include "platform/base/VFilePath.h"

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace ulmo {

namespace {

using Steps = std::vector<std::u16string_view>;

bool IsSeparator(char16_t c, FilePathStyle inStyle)
{
	return c == u'/' || (inStyle == FPS_SYSTEM && c == u'\\');
}

// Adds the steps of a text to a list, applying "." and ".."; false when ".." climbs above
// the root or a step holds a character no name may hold.
bool AppendSteps(Steps& ioSteps, std::u16string_view inText, FilePathStyle inStyle)
{
	size_t start = 0;
	// The end of the text counts as a start too, so the step after a closing separator is read; it
	// is empty and dropped, as is the one in the middle of "a//b".
	while (start <= inText.size()) {
		size_t end = start;
		while (end < inText.size() && !IsSeparator(inText[end], inStyle))
			++end;
		std::u16string_view step = inText.substr(start, end - start);
		if (step.find(u'\0') != std::u16string_view::npos)
			return false;
		// The list may already hold the steps of a base, so ".." can climb out of a relative text:
		// base "/a/b/" with "../c" gives "/a/c", while "../../../c" finds the list empty and
		// fails.
		if (step == u"..") {
			if (ioSteps.empty())
				return false;
			ioSteps.pop_back();
		} else if (!step.empty() && step != u".") {
			ioSteps.push_back(step);
		}
		start = end + 1;
	}
	return true;
}

VString JoinSteps(const Steps& inSteps, bool inFolder)
{
	std::u16string path;
	for (std::u16string_view step : inSteps) {
		path += u'/';
		path += step;
	}
	// Without steps the path is the root, which is "/" even when a file was asked for.
	if (inFolder || path.empty())
		path += u'/';
	return VString(std::u16string_view(path));
}

bool EndsWithSeparator(std::u16string_view inText, FilePathStyle inStyle)
{
	return !inText.empty() && IsSeparator(inText.back(), inStyle);
}

// A text ending with "." or ".." steps names a folder.
bool NamesFolder(std::u16string_view inText, FilePathStyle inStyle)
{
	if (inText.empty() || EndsWithSeparator(inText, inStyle))
		return true;
	size_t i = inText.size();
	while (i > 0 && !IsSeparator(inText[i - 1], inStyle))
		--i;
	std::u16string_view last = inText.substr(i);
	return last == u"." || last == u"..";
}

bool IsValidName(const VString& inName)
{
	std::u16string_view name = inName.View();
	return !name.empty() && name != u"." && name != u".." && name.find(u'/') == std::u16string_view::npos && name.find(u'\0') == std::u16string_view::npos;
}

} // namespace

bool VFilePath::FromFullPath(const VString& inFullPath, FilePathStyle inStyle)
{
	fPath.Clear();
	std::u16string_view text = inFullPath.View();
	if (text.empty())
		return false;
	if (!IsSeparator(text.front(), inStyle)) {
		char cwd[PATH_MAX];
		if (!::getcwd(cwd, sizeof(cwd)))
			return false;
		VFilePath base;
		VString folder(cwd);
		// Without this '/' the working folder would count as a file, and the text would be
		// resolved against its parent.
		folder.AppendUniChar('/');
		base.FromFullPath(folder, FPS_POSIX);
		return FromRelativePath(base, inFullPath, inStyle);
	}
	Steps steps;
	if (!AppendSteps(steps, text, inStyle))
		return false;
	fPath = JoinSteps(steps, NamesFolder(text, inStyle));
	return true;
}

bool VFilePath::FromRelativePath(const VFilePath& inBase, const VString& inRelativePath, FilePathStyle inStyle)
{
	if (!inBase.IsValid()) {
		fPath.Clear();
		return false;
	}
	// A base file stands for its folder: in "/a/b.txt" the last '/' is at 2, so the first 3
	// characters, "/a/", remain.
	std::u16string_view base = inBase.fPath.View();
	if (!inBase.IsFolder())
		base = base.substr(0, base.rfind(u'/') + 1);
	Steps steps;
	std::u16string_view relative = inRelativePath.View();
	VString result;
	bool ok = AppendSteps(steps, base, FPS_POSIX) && AppendSteps(steps, relative, inStyle);
	if (ok)
		result = JoinSteps(steps, NamesFolder(relative, inStyle) || (steps.empty()));
	// Assigned last because the steps are views into the base's text, and the base may be this
	// very path. After a failure the result is still empty.
	fPath = result;
	return ok;
}

bool VFilePath::GetName(VString& outName) const
{
	outName.Clear();
	if (!IsValid())
		return false;
	std::u16string_view path = fPath.View();
	if (path.back() == u'/')
		path.remove_suffix(1);
	// For the root nothing is left to search: rfind answers npos, adding 1 wraps to 0, and the
	// name comes out empty.
	size_t slash = path.rfind(u'/');
	outName = VString(path.substr(slash + 1));
	return true;
}

bool VFilePath::GetFileName(VString& outName, bool inWithExtension) const
{
	outName.Clear();
	if (!IsFile())
		return false;
	GetName(outName);
	if (!inWithExtension) {
		VString extension;
		// "notes.txt" has 9 characters; less 3 for the extension and 1 for the dot leaves 5,
		// "notes".
		if (GetExtension(extension))
			outName.Truncate(outName.GetLength() - extension.GetLength() - 1);
	}
	return true;
}

bool VFilePath::GetFolderName(VString& outName) const
{
	outName.Clear();
	return IsFolder() && GetName(outName);
}

bool VFilePath::GetExtension(VString& outExtension) const
{
	outExtension.Clear();
	VString name;
	if (!GetName(name))
		return false;
	std::u16string_view view = name.View();
	size_t dot = view.rfind(u'.');
	// ".profile" and "name." have no extension; "a.tar.gz" has "gz".
	if (dot == std::u16string_view::npos || dot == 0 || dot + 1 == view.size())
		return false;
	outExtension = VString(view.substr(dot + 1));
	return true;
}

VFilePath& VFilePath::SetFileExtension(const VString& inExtension)
{
	if (!IsFile())
		return *this;
	VString name;
	GetFileName(name, false);
	std::u16string_view extension = inExtension.View();
	if (!extension.empty() && extension.front() == u'.')
		extension.remove_prefix(1);
	if (!extension.empty()) {
		name.AppendUniChar('.');
		name.AppendString(VString(extension));
	}
	return SetFileName(name, true);
}

VFilePath& VFilePath::SetFileName(const VString& inName, bool inWithExtension)
{
	if (!IsFile())
		return *this;
	VString name(inName);
	if (!inWithExtension) {
		VString extension;
		if (GetExtension(extension)) {
			name.AppendUniChar('.');
			name.AppendString(extension);
		}
	}
	// A bad name empties the path instead of keeping the old one, so that callers cannot go on
	// with the wrong file.
	if (!IsValidName(name)) {
		fPath.Clear();
		return *this;
	}
	std::u16string_view path = fPath.View();
	VString result(path.substr(0, path.rfind(u'/') + 1));
	result.AppendString(name);
	fPath = result;
	return *this;
}

bool VFilePath::GetParent(VFilePath& outParent) const
{
	if (!IsValid() || fPath.GetLength() == 1)
		return false;
	std::u16string_view path = fPath.View();
	if (path.back() == u'/')
		path.remove_suffix(1);
	// The new text is complete before it is assigned, which lets ToParent pass this same path as
	// the result.
	outParent.fPath = VString(path.substr(0, path.rfind(u'/') + 1));
	return true;
}

bool VFilePath::ToParent()
{
	return GetParent(*this);
}

VFilePath& VFilePath::ToFolder()
{
	if (IsFile())
		fPath.Truncate(VIndex(fPath.View().rfind(u'/') + 1));
	return *this;
}

VFilePath& VFilePath::FileToFolderOfSameName()
{
	if (IsFile())
		fPath.AppendUniChar('/');
	return *this;
}

VFilePath& VFilePath::ToSubFile(const VString& inName)
{
	if (!IsValid())
		return *this;
	if (!IsValidName(inName)) {
		fPath.Clear();
		return *this;
	}
	if (IsFile())
		fPath.Truncate(VIndex(fPath.View().rfind(u'/') + 1));
	fPath.AppendString(inName);
	return *this;
}

VFilePath& VFilePath::ToSubFolder(const VString& inName)
{
	ToSubFile(inName);
	if (IsValid())
		fPath.AppendUniChar('/');
	return *this;
}

bool VFilePath::IsChildOf(const VFilePath& inFolder) const
{
	if (!IsValid() || !inFolder.IsFolder())
		return false;
	// The folder's closing '/' takes part in the comparison, so "/a/bc/" is not taken for a child
	// of "/a/b/".
	return fPath.GetLength() > inFolder.fPath.GetLength() && fPath.View().substr(0, size_t(inFolder.fPath.GetLength())) == inFolder.fPath.View();
}

bool VFilePath::GetRelativePath(const VFilePath& inBaseFolder, VString& outRelativePath, FilePathStyle inStyle) const
{
	outRelativePath.Clear();
	if (*this == inBaseFolder && IsFolder())
		return true;
	if (!IsChildOf(inBaseFolder))
		return false;
	outRelativePath = VString(fPath.View().substr(size_t(inBaseFolder.fPath.GetLength())));
	return true;
}

} // namespace ulmo
