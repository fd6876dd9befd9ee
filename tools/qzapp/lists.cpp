// The choice lists of a source folder: structure.xml's "choice_list" elements (name, id) with
// the list in lists/NAME.json (a list's JSON description), stored as 'List' ID in the list BLOB
// form and indexed by 'LEQz' 0; and back again for qzapp extract.

#include "QzAppBuild.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VJSONWriter.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "resources/CPseudoResContainer.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeDescriptions.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

constexpr ResType kIndexType = MakeOsType("LEQz");
constexpr ResType kListType = MakeOsType("List");

using qzapp::Refusal;
using qzapp::Text;

// The name becomes one path component of lists/, both when reading and when extracting. Separators
// and a leading dot would lead elsewhere or hide the file, so "../x" and ".x" fail while "a.b"
// passes; an empty name and an embedded NUL fail too.
bool IsFileName(const std::string& inName)
{
	return !inName.empty() && inName[0] != '.' && inName.find('/') == std::string::npos && inName.find('\\') == std::string::npos && inName.find('\0') == std::string::npos;
}

// Stores one block under a type and ID with a null resource name and the current time. Any result
// other than kPseudoResOK counts as failure.
bool WriteBytes(CPseudoResContainer* inStore, ResType inType, sLONG inID, const void* inBytes, size_t inSize)
{
	VString name;
	name.SetNull(true);
	VResourceInfo info(name, VTime::Now());
	sLONG stamp = 0;
	return inStore->AddResourceData(inBytes, sLONG(inSize), inType, inID, &info, &stamp, true) == kPseudoResOK;
}

} // namespace

// Works in two passes: the first checks and loads every list while collecting the explicit ids,
// the second numbers the rest. The first bad list throws a Refusal, so a caller gets either the
// complete set, with unique names and ids, or nothing.
std::vector<qzapp::ChoiceListSource> qzapp::ReadChoiceLists(const VValueBag& inDefinition, const fs::path& inSource)
{
	std::vector<ChoiceListSource> lists;
	std::set<sLONG> ids;
	std::set<std::string> names;
	VIndex count = inDefinition.GetElementsCount("choice_list");
	for (VIndex i = 1; i <= count; ++i) {
		const VValueBag* element = inDefinition.GetNthElement("choice_list", i);
		ChoiceListSource list;
		// A missing name attribute reads as an empty string, which IsFileName refuses.
		list.fName = element->GetStringOrDefault("name", VString()).ToUTF8();
		if (!IsFileName(list.fName))
			throw Refusal{ "structure.xml: choice list \"" + list.fName + "\" cannot name a file of lists/" };
		if (!names.insert(list.fName).second)
			throw Refusal{ "structure.xml: two choice lists are named " + list.fName };
		// Zero means "no id given", so a missing id and id="0" are the same and several lists may
		// have it. Only nonzero ids are entered in the set and checked for repeats.
		list.fID = element->GetLongOrDefault("id", 0);
		if (list.fID < 0 || (list.fID != 0 && !ids.insert(list.fID).second))
			throw Refusal{ "structure.xml: choice list " + list.fName + " has a bad or repeated id" };
		fs::path path = inSource / "lists" / (list.fName + ".json");
		std::ifstream file(path, std::ios::binary);
		if (!file)
			throw Refusal{ "lists/" + list.fName + ".json is missing" };
		std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		VJSONValue value;
		if (VJSONImporter::ParseUTF8(text, value) != VE_OK)
			throw Refusal{ "lists/" + list.fName + ".json is not JSON" };
		VRefPtr<VTree> tree(new VTree, false);
		if (!tree->ReadFromJSON(value))
			throw Refusal{ "lists/" + list.fName + ".json nests too deep" };
		// The image is built while reading, so a list that cannot be encoded is refused before
		// StoreChoiceLists writes anything.
		if (MakeListImage(*tree, list.fImage) != VE_OK)
			throw Refusal{ "lists/" + list.fName + ".json cannot be stored" };
		lists.push_back(std::move(list));
	}
	// Lists without an id take the free numbers from 1 up.
	sLONG next = 1;
	// This has to wait until every explicit id is known, or a list could take a number that a
	// later one claims. Ids 0, 1, 3, 0 become 2, 1, 3, 4.
	for (ChoiceListSource& list : lists) {
		if (list.fID != 0)
			continue;
		while (ids.count(next))
			++next;
		list.fID = next;
		ids.insert(next);
	}
	return lists;
}

// Expects the ids ReadChoiceLists has assigned. With no lists it writes no index either, which
// ExtractChoiceLists takes as "no choice lists". On false outMessage says what failed, and lists
// already written are not removed here.
bool qzapp::StoreChoiceLists(CPseudoResContainer* inStore, const std::vector<ChoiceListSource>& inLists, std::string& outMessage)
{
	if (inLists.empty())
		return true;
	VValueBag index;
	// Pointers are sorted instead of the lists, which spares copying the images; they stay valid
	// because inLists does not change during the call.
	std::vector<const ChoiceListSource*> ordered;
	for (const ChoiceListSource& list : inLists)
		ordered.push_back(&list);
	std::sort(ordered.begin(), ordered.end(), [](const ChoiceListSource* a, const ChoiceListSource* b) { return a->fID < b->fID; });
	for (const ChoiceListSource* list : ordered) {
		if (!WriteBytes(inStore, kListType, list->fID, list->fImage.data(), list->fImage.size())) {
			outMessage = "cannot write choice list " + list->fName;
			return false;
		}
		VValueBag* entry = index.AddNewElement("Enum");
		entry->SetLong("ID", list->fID);
		entry->SetString("Name", Text(list->fName));
	}
	// The index goes in last, after every list it names has been stored.
	VPtrStream stream;
	VError err = stream.OpenWriting();
	if (err == VE_OK)
		err = index.WriteToStream(&stream);
	// CloseWriting stands first in the condition so that it runs even after a failed open or
	// write, and so that the stream is closed before its data pointer and size are used.
	if (stream.CloseWriting() != VE_OK || err != VE_OK || !WriteBytes(inStore, kIndexType, 0, stream.GetDataPtr(), stream.GetDataSize())) {
		outMessage = "cannot write the index of the choice lists";
		return false;
	}
	return true;
}

// Appends to ioDefinition the "choice_list" elements that ReadChoiceLists reads. A missing or
// empty index returns before lists/ is created.
void qzapp::ExtractChoiceLists(CPseudoResContainer* inStore, VValueBag& ioDefinition, const fs::path& inFolder)
{
	int16_t err = 0;
	MemHandle handle = inStore->GetResource(kIndexType, 0, &err);
	if (!handle || GetMemHandleSize(handle) == 0)
		return;
	VConstPtrStream stream(*handle, VSize(GetMemHandleSize(handle)));
	VRefPtr<VValueBag> index(new VValueBag, false);
	if (stream.OpenReading() != VE_OK || index->ReadFromStream(&stream) != VE_OK)
		throw Refusal{ "the index of the choice lists cannot be read" };
	(void)stream.CloseReading();
	for (VIndex i = 1; i <= index->GetElementsCount("Enum"); ++i) {
		const VValueBag* entry = index->GetNthElement("Enum", i);
		sLONG id = 0;
		VString name;
		// An index entry without an ID or a Name is passed over, and the remaining entries are
		// still extracted.
		if (!entry->GetLong("ID", id) || !entry->GetString("Name", name))
			continue;
		std::string fileName = name.ToUTF8();
		// This name comes from the stored index, not from a source folder, so it is checked again
		// before it becomes part of a path.
		if (!IsFileName(fileName))
			throw Refusal{ "choice list \"" + fileName + "\" cannot name a file of lists/" };
		MemHandle content = inStore->GetResource(kListType, id, &err);
		// An indexed list whose resource is missing is written as an empty list; only a resource
		// that is there but does not decode is refused.
		VRefPtr<VTree> tree(content ? ReadListImage(*content, size_t(GetMemHandleSize(content)), 0, nullptr, nullptr) : new VTree, false);
		if (!tree)
			throw Refusal{ "choice list " + fileName + " cannot be read" };
		VJSONValue value;
		tree->WriteToJSON(value);
		VString text;
		if (VJSONWriter(JSON_WRITER_INDENT).StringifyValue(value, text) != VE_OK)
			throw Refusal{ "choice list " + fileName + " cannot be written" };
		// The error code is not looked at: if the folder cannot be made, the write below fails and
		// is reported there.
		std::error_code ec;
		fs::create_directories(inFolder / "lists", ec);
		std::ofstream out(inFolder / "lists" / (fileName + ".json"), std::ios::binary);
		// The flush pushes buffered bytes out now, so a full disk shows up here and not unnoticed
		// in the stream's destructor.
		if (!(out << text.ToUTF8() << "\n") || !out.flush())
			throw Refusal{ "cannot write lists/" + fileName + ".json" };
		VValueBag* element = ioDefinition.AddNewElement("choice_list");
		element->SetString("name", name);
		// The id is written out, so a later build keeps a positive number instead of assigning a
		// new one.
		element->SetLong("id", id);
	}
}
