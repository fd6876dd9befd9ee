// Comments of methods and forms from the language: read (1189) and stored (1193).
// A comment is kept as UTF-8 text in the structure's resources: "CCHE" under the code id of a
// method (a trigger's is its trigger method's), "FOHE" under the id of a form. The text is
// stored as given; no styled-text conversion is made.

#include "database/application/FormServices.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/MethodCommandsInternal.h"
#include "language/commands/TextCommandBodies.h"
#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/registry/VMethodPath.h"
#include "values/LanguageValue.h"
#include "language/values/VDataSource_array_link.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "runtime/memory/MemHandles.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

constexpr ResType kFormHelpResType = MakeOsType("FOHE");

// Where the comment of the descriptor is kept; false when it has none.
bool GetCommentPlace(VCodeDescriptor* inDescriptor, ResType& outType, sLONG& outID)
{
	if (auto* form = dynamic_cast<VFormMethodDesc*>(inDescriptor)) {
		outType = kFormHelpResType;
		outID = form->GetFormID();
	} else {
		outType = kMethodHelpResType;
		outID = inDescriptor ? inDescriptor->GetCodeResourceID() : 0;
	}
	return outID != 0 && inDescriptor->GetDatabase() && inDescriptor->GetDatabase()->GetResourceContainer();
}

bool IsObjectPath(const VMethodPath& inPath)
{
	return (inPath.GetKind() == VMethodPath::kProjectForm || inPath.GetKind() == VMethodPath::kTableForm) && !inPath.GetObjectName().IsEmpty();
}

// The comment of the path (empty for an object path or a comment never stored); false, with
// -9772 raised, when the path's code has no place for one.
bool ReadComment(CommandCallBlock& ioBlock, const VString& inPathText, VCodeDescriptorSearchContext& inSearch, VString& outText)
{
	outText.Clear();
	VMethodPath path(inPathText);
	if (IsObjectPath(path))
		return true;
	VRefPtr<VCodeDescriptor> descriptor(ResolveMethodPath(&ioBlock, path, inSearch), false);
	if (!descriptor)
		return false;
	ResType type = 0;
	sLONG id = 0;
	if (!GetCommentPlace(descriptor.Get(), type, id)) {
		ThrowGenericErrorWithPath(GetCommandContext(ioBlock), kErrorNoMethodComment, inPathText);
		return false;
	}
	CPseudoResContainer* resources = descriptor->GetDatabase()->GetResourceContainer();
	int16_t err = 0;
	// The container keeps the handle.
	if (MemHandle bytes = resources->HasResource(type, id) ? resources->GetResource(type, id, &err) : nullptr)
		outText.FromUTF8(std::string_view(*bytes, size_t(GetMemHandleSize(bytes))));
	return true;
}

// Path, text variable; or text arrays of paths and comments (out); optional star.
void MethodCommentGet(CommandCallBlock& ioBlock)
{
	VCodeDescriptorSearchContext search(SelectCommandDatabase(ioBlock, IsStarParam(ioBlock, ioBlock.count)), 31, false, true);
	if (IsTextKind(GetParamKind(ioBlock, 1))) {
		VString pathText, text;
		GetParamString(ioBlock, 1, pathText);
		if (HasPendingLanguageError(ioBlock))
			return;
		(void)ReadComment(ioBlock, pathText, search, text);
		SetParamString(ioBlock, 2, text);
		return;
	}
	std::unique_ptr<VDataSource_array_link> paths(OpenMethodTextArray(ioBlock, 1, true));
	std::unique_ptr<VDataSource_array_link> texts(paths ? OpenMethodTextArray(ioBlock, 2, false) : nullptr);
	if (!texts)
		return;
	const int32_t count = paths->GetArraySize();
	if (!texts->ResizeChecked(count, lkUnicodeText))
		return;
	for (int32_t n = 1; n <= count; ++n) {
		VString pathText, text;
		if (int32_t code = paths->GetElementString(n, pathText); code != 0) {
			ReportDataSourceError(ioBlock.frame, code, lkUndefined);
			return;
		}
		(void)ReadComment(ioBlock, pathText, search, text);
		if (int32_t code = texts->SetElementString(n, text); code != 0) {
			ReportDataSourceError(ioBlock.frame, code, lkUndefined);
			return;
		}
	}
}

// A comment opened for a change: where it is kept and the edit lock held on it.
struct OpenedComment {
	CPseudoResContainer* fResources = nullptr;
	ResType fType = 0;
	sLONG fID = 0;
	VRefPtr<VQzUserLock> fLock;
};

// 0 opened; 1 not editable (its lock refused); 2 can't be opened.
int OpenCommentForEdit(CommandCallBlock& ioBlock, VCodeDescriptor* inDescriptor, OpenedComment& outComment)
{
	if (!GetCommentPlace(inDescriptor, outComment.fType, outComment.fID))
		return 2;
	VQzDatabase* database = inDescriptor->GetDatabase();
	outComment.fResources = database->GetResourceContainer();
	VQzUserLockManager* manager = database->GetUserLockManager();
	const char* kind = outComment.fType == kMethodHelpResType ? "method_comment" : "form_comment";
	outComment.fLock = VRefPtr<VQzUserLock>(manager ? manager->LockObject(kind, outComment.fID, nullptr, "LOCKED_CS_Method", "LOCKED_CS_ExplainCantEdit", nullptr, GetMethodLockFlags(ioBlock)) : nullptr, false);
	return outComment.fLock ? 0 : 1;
}

bool SaveComment(const OpenedComment& inComment, const VString& inText)
{
	const std::string bytes = inText.ToUTF8();
	const int16_t err = inComment.fResources->HasResource(inComment.fType, inComment.fID)
		? inComment.fResources->SetResourceData(inComment.fType, inComment.fID, bytes.data(), sLONG(bytes.size()), nullptr)
		: inComment.fResources->AddResourceData(bytes.data(), sLONG(bytes.size()), inComment.fType, inComment.fID, nullptr, nullptr, false);
	return err == 0;
}

// Path, comment; or text arrays of paths and comments; optional star.
void MethodCommentSet(CommandCallBlock& ioBlock)
{
	const bool single = IsTextKind(GetParamKind(ioBlock, 1));
	VString pathText, text;
	std::unique_ptr<VDataSource_array_link> paths, texts;
	if (single) {
		GetParamString(ioBlock, 1, pathText);
		GetParamString(ioBlock, 2, text);
		if (HasPendingLanguageError(ioBlock))
			return;
	} else {
		paths = OpenMethodTextArray(ioBlock, 1, true);
		texts = paths ? OpenMethodTextArray(ioBlock, 2, true) : nullptr;
		if (!texts)
			return;
		if (texts->GetArraySize() != paths->GetArraySize()) {
			RaiseCommandError(74, ioBlock);
			return;
		}
	}
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	const bool star = IsStarParam(ioBlock, ioBlock.count);
	VQzDatabase* database = SelectCommandDatabase(ioBlock, star);
	if (!database)
		return;
	if (database->IsComponent() && !star) {
		ThrowGenericError(context, kErrorComponentDesign);
		return;
	}
	if (database->IsCompiled()) {
		ThrowGenericError(context, kErrorStructureLocked);
		return;
	}
	VCodeDescriptorSearchContext search(database, 31, false, true);
	if (single) {
		VMethodPath path(pathText);
		if (IsObjectPath(path))
			return;
		VRefPtr<VCodeDescriptor> descriptor(ResolveMethodPath(&ioBlock, path, search), false);
		if (!descriptor)
			return;
		OpenedComment comment;
		switch (OpenCommentForEdit(ioBlock, descriptor.Get(), comment)) {
		case 1:
			ThrowGenericError(context, kErrorCommentNotEditable);
			ThrowGenericErrorWithPath(context, kErrorMethodListRefused, pathText);
			return;
		case 2:
			ThrowGenericErrorWithPath(context, kErrorMethodListRefused, pathText);
			return;
		default:
			if (!SaveComment(comment, text))
				ThrowGenericErrorWithPath(context, kErrorMethodListRefused, pathText);
			return;
		}
	}
	// Every comment is opened before any is stored: one that isn't editable stores none.
	const int32_t count = paths->GetArraySize();
	std::vector<std::pair<VString, OpenedComment>> entries;
	for (int32_t n = 1; n <= count; ++n) {
		if (int32_t code = paths->GetElementString(n, pathText); code != 0) {
			ReportDataSourceError(ioBlock.frame, code, lkUndefined);
			return;
		}
		OpenedComment comment;
		VMethodPath path(pathText);
		if (!IsObjectPath(path)) {
			VRefPtr<VCodeDescriptor> descriptor(ResolveMethodPath(&ioBlock, path, search), false);
			if (descriptor && OpenCommentForEdit(ioBlock, descriptor.Get(), comment) == 1) {
				ThrowGenericError(context, kErrorCommentsNotEditable);
				return;
			}
		}
		entries.emplace_back(pathText, std::move(comment));
	}
	for (size_t i = 0; i < entries.size(); ++i) {
		if (!entries[i].second.fLock)
			continue;
		if (int32_t code = texts->GetElementString(int32_t(i + 1), text); code != 0) {
			ReportDataSourceError(ioBlock.frame, code, lkUndefined);
			ThrowGenericErrorWithPath(context, kErrorMethodListRefused, entries[i].first);
			return;
		}
		if (!SaveComment(entries[i].second, text))
			ThrowGenericErrorWithPath(context, kErrorMethodListRefused, entries[i].first);
	}
}

} // namespace

const CommandRow kMethodCommentRows[] = {
	{ 1189, &MethodCommentGet, 0 },
	{ 1193, &MethodCommentSet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(MethodCommentCommands, kMethodCommentRows);
