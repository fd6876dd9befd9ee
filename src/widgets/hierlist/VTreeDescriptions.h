#pragma once

// The forms in which a hierarchical list travels outside memory: the value-bag descriptions
// (lower-case keys, and the older one with capitalised keys that list BLOBs and stored choice
// lists hold), the JSON description of form descriptions, the list BLOB and the oldest binary
// list format (read only). Every reader takes its input as untrusted: counts and sizes are
// checked against the bytes left, and lists nested deeper than kMaxTreeNesting give no list.

#include "platform/base/VTypes.h"
#include "runtime/memory/MemHandles.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VServiceSlot.h"
#include "platform/base/VString.h"

#include <cstdint>
#include <vector>

class VDBLanguageContext;
class VQzDatabase;
class VTree;
class VTreeItem;

namespace ulmo {
class VStream;
class VValueBag;
}

constexpr int32_t kMaxTreeNesting = 1000;
constexpr uint32_t kListBlobTag = 0x54524545; // 'TREE'
constexpr int32_t kListBlobVersion = 1;

// What a view tells the older bag writer: whether it shows an item collapsed.
class ITreeCollapseState {
public:
	virtual ~ITreeCollapseState() = default;
	virtual bool IsItemShownCollapsed(const VTreeItem* inItem) const = 0;
};

// --- List BLOB
// n and the n bytes of the older bag description (the tag and version are the caller's).
ulmo::VError WriteListBlob(ulmo::VStream& ioStream, const VTree& inTree, const ITreeCollapseState* inView = nullptr);
// The version after a 'TREE' tag; 0 otherwise.
int32_t ReadListBlobVersion(ulmo::VStream& ioStream);
// A new list (one reference) or null: n must be positive and fit the bytes left.
VTree* ReadListBlobBag(ulmo::VStream& ioStream, VQzDatabase* inDatabase);
// The oldest format after its 4-byte tag; null on a short header or too deep nesting.
VTree* ReadLegacyListBlob(ulmo::VStream& ioStream, VQzDatabase* inDatabase);
// 'TREE', 1 and WriteListBlob, as bytes / in a new memory handle (what the choice-list store
// saves; null on failure, with the error).
[[nodiscard]] ulmo::VError MakeListImage(const VTree& inTree, std::vector<uint8_t>& outImage);
MemHandle MakeListHandle(const VTree& inTree, ulmo::VError& outError);
// A list from an image at an offset: 'TREE' version 1, or the oldest format. Null for
// anything else; outEnd gets the offset after the list.
VTree* ReadListImage(const void* inData, size_t inSize, size_t inOffset, VQzDatabase* inDatabase, size_t* outEnd);
// A handle holding the oldest format rewritten in place as 'TREE' version 1; false when it
// holds no such list or its size cannot be set.
bool ConvertLegacyListHandle(MemHandle ioHandle);

// An "icon_url" from stored data names a picture inside the database's folders: relative, no
// "..", no absolute path.
bool IsSafeIconReference(const ulmo::VString& inReference);

// --- Parameters of a list's or an item's bag
// The display text of a bag value that is no text, as the language shows its values: the
// language area serves it; without it the value's own text.
class IBagValueFormatter {
public:
	virtual ~IBagValueFormatter() = default;
	// False when the value has no language form.
	virtual bool FormatBagValue(const ulmo::VValueSingle& inValue, ulmo::VString& outText, VDBLanguageContext* inContext) = 0;
};
ulmo::VServiceSlot<IBagValueFormatter>& BagValueFormatterSlot();
// The attribute as text: a text as it is, another value as the language displays it. False
// (the text unchanged) for no bag, no such attribute or a value without a language form.
bool GetBagParameterAsText(const ulmo::VValueBag* inBag, const ulmo::VString& inName, ulmo::VString& outText, VDBLanguageContext* inContext);
// Appends the names of the attributes in order, "DistantChildrenID" left out, and their texts
// (empty without a language form). Always false.
bool ListBagParameters(const ulmo::VValueBag* inBag, std::vector<ulmo::VString>& outNames, std::vector<ulmo::VString>* outValues, VDBLanguageContext* inContext);
// The real attribute of the name; 0 and false when the bag or the attribute is missing.
bool GetBagParameterReal(const ulmo::VValueBag* inBag, const ulmo::VString& inName, double& outValue);
// The holder's bag (VTree, VTreeItem), made when missing, keeps the real under the name.
template <class BagHolder>
void SetBagParameterReal(BagHolder& ioHolder, const ulmo::VString& inName, double inValue)
{
	ioHolder.RetainedBag().SetReal(inName, inValue);
}
