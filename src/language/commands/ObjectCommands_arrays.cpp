// Between collections and arrays (collection_copy_to_arrays, collection_fill_from_arrays),
// and the flattening of a tree of objects into rows (object_tree_flatten).

#include "language/commands/ObjectCommands.h"

#include "language/datasources/VDataSource.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueJSON.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStorageLocker.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace ulmo;

namespace {

struct ArrayTarget {
	VDataSource* fSource = nullptr; // retained
	std::unique_ptr<VDataSource_array_link> fArray;
	VString fPath;
};

// The (array; path) pairs after the collection: arrays 2, 4, 6 ... while below the count;
// with exactly two parameters, parameter 2 with an empty path.
class ArrayTargets {
public:
	explicit ArrayTargets(CommandCallBlock& ioBlock)
	{
		for (int32_t n = 2; n < ioBlock.count || (n == 2 && ioBlock.count == 2); n += 2) {
			VDataSource* source = GetParamDataSource(ioBlock, n, false);
			if (!source)
				continue;
			ArrayTarget target;
			target.fSource = source;
			target.fArray = std::make_unique<VDataSource_array_link>(source);
			GetParamStringIfText(ioBlock, n + 1, target.fPath);
			fTargets.push_back(std::move(target));
		}
	}
	~ArrayTargets()
	{
		for (ArrayTarget& target : fTargets) {
			target.fArray.reset(); // writes the array back first
			target.fSource->Release();
		}
	}
	ArrayTargets(const ArrayTargets&) = delete;
	ArrayTargets& operator=(const ArrayTargets&) = delete;

	std::vector<ArrayTarget>& Get() { return fTargets; }

private:
	std::vector<ArrayTarget> fTargets;
};

// The element as the target array's kind wants it: numbers cut toward zero for integer
// arrays, milliseconds made seconds for time arrays; anything the kind can't hold is null.
VJSONValue ElementForKind(const VJSONValue& inValue, uBYTE inKind)
{
	switch (inKind) {
		case lkRealArray:
			return inValue.IsNumber() ? inValue : VJSONValue(JSON_null);
		case lkIntegerArray:
		case lkLongArray:
			return inValue.IsNumber() ? VJSONValue(std::trunc(inValue.GetNumber())) : VJSONValue(JSON_null);
		case lkTimeArray:
			return inValue.IsNumber() ? VJSONValue(std::trunc(inValue.GetNumber() / 1000)) : VJSONValue(JSON_null);
		case lkBooleanArray:
			return inValue.IsBool() ? inValue : VJSONValue(JSON_null);
		case lkObjectArray:
			return inValue.IsObject() ? inValue : VJSONValue(JSON_null);
		case lkTextArray:
		case lkFixedTextArray:
		case lkUnicodeTextArray:
			return inValue.IsNull() || inValue.IsUndefined() ? VJSONValue(JSON_null) : VJSONValue(inValue.GetString());
		default:
			return inValue.IsUndefined() ? VJSONValue(JSON_null) : inValue;
	}
}

void CollectionCopyToArrays(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONArray> collection(GetParamCollection(ioBlock, 1, false), false);
	if (!collection)
		return;
	StJSONUse use(collection->GetStorage());
	ArrayTargets targets(ioBlock);
	for (ArrayTarget& target : targets.Get()) {
		uBYTE kind = target.fSource->GetKind(nullptr);
		VRefPtr<VJSONArray> values(new VJSONArray, false);
		for (const VJSONValue& element : *collection) {
			VJSONValue value = target.fPath.IsEmpty() ? element : (element.IsObject() ? element.GetObject()->GetPropertyWithPath(target.fPath) : VJSONValue());
			values->Push(ElementForKind(value, kind));
		}
		target.fArray->Resize(0);
		target.fArray->Flush();
		ReportDataSourceError(ioBlock.frame, target.fSource->SetJSONValue(VJSONValue(values.Get()), 12), lkTwoDimArray);
	}
}

void CollectionFillFromArrays(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONArray> collection(GetParamCollection(ioBlock, 1, false), false);
	if (!collection)
		return;
	if (!collection->IsWritable()) {
		RaiseCommandError(kErrorSharedNotInUse, ioBlock);
		return;
	}
	StJSONUse use(collection->GetStorage());
	ArrayTargets targets(ioBlock);
	if (targets.Get().empty())
		return; // no array gives a size: the collection is left as it is
	int32_t size = 0;
	for (ArrayTarget& target : targets.Get())
		size = std::max(size, target.fArray->GetArraySize());
	collection->Resize(VSize(size));
	const VString& firstPath = targets.Get().front().fPath;
	if (!(firstPath.IsEmpty() || firstPath == VString("*"))) {
		for (VSize i = 0; i < collection->GetCount(); ++i) {
			if (collection->GetNth(i).IsObject())
				continue;
			VRefPtr<VJSONObject> object(new VJSONObject, false);
			object->SetStorage(collection->GetStorage());
			collection->SetNth(i, VJSONValue(object.Get()));
		}
	}
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	uint32_t flags = context ? context->GetCodeModeFlags() : 0;
	for (int32_t p = 1; p <= size; ++p) {
		for (ArrayTarget& target : targets.Get()) {
			// An array shorter than the others gives the empty value of its elements.
			StLanguageValue cell;
			VJSONValue value;
			int32_t read = p <= target.fArray->GetArraySize() ? target.fArray->GetElementValue(p, cell.Get()) : InitLanguageValue(GetElementKindForArrayKind(target.fSource->GetKind(nullptr)), 0, cell.Get());
			if (read == 0)
				LanguageValueToJSON(cell.Get(), value, flags);
			if (target.fPath.IsEmpty())
				collection->SetNth(VSize(p - 1), value);
			else if (VJSONObject* object = collection->GetNth(VSize(p - 1)).GetObject())
				object->SetPropertyWithPath(target.fPath, value);
		}
	}
}

// --- object_tree_flatten

struct FlattenOptions {
	bool fDuplicateGroupValues = false;
	bool fSkipLevel = false;
	bool fReverseOrder = false;
};

// The name of the node's first property that holds a collection; empty when none does.
VString ChildrenName(const VJSONObject& inNode)
{
	for (VJSONPropertyConstIterator it(&inNode); it.IsValid(); it.Next())
		if (it.GetValue().IsArray())
			return it.GetName();
	return VString();
}

class TreeFlattener {
public:
	TreeFlattener(const FlattenOptions& inOptions, VJSONArray& ioRows)
		: fOptions(inOptions)
		, fRows(ioRows)
	{}

	// Walks the children of the root, then (or first, in reverse order) the root's row. The
	// walk keeps its own stack: a deep tree never deepens the machine's, and a tree deeper
	// than JSON allows (a cycle, for one) is cut there.
	void Run(const VJSONObject& inRoot)
	{
		VString children = ChildrenName(inRoot);
		if (fOptions.fReverseOrder)
			AddRow(inRoot, VString(), VJSONValue(), 0, {}, 0);
		if (!children.IsEmpty())
			WalkChildren(inRoot, children);
		if (!fOptions.fReverseOrder)
			AddRow(inRoot, VString(), VJSONValue(), 0, {}, 0);
	}

private:
	struct Frame {
		VRefPtr<VJSONObject> fNode;
		VString fGroup; // the name under which the node's row carries its value
		VJSONValue fValue;
		VRefPtr<VJSONArray> fChildren; // the elements of its first collection property
		VString fChildrenName;
		VSize fNext = 0;
		int32_t fDepth = 0;
	};

	Frame MakeFrame(const VJSONObject& inNode, const VString& inGroup, int32_t inDepth)
	{
		Frame frame;
		frame.fNode = VRefPtr<VJSONObject>(const_cast<VJSONObject*>(&inNode));
		frame.fGroup = inGroup;
		frame.fValue = inNode.GetProperty(VString("value"));
		frame.fDepth = inDepth;
		frame.fChildrenName = ChildrenName(inNode);
		if (!frame.fChildrenName.IsEmpty())
			frame.fChildren = VRefPtr<VJSONArray>(inNode.GetProperty(frame.fChildrenName).GetArray());
		return frame;
	}

	void WalkChildren(const VJSONObject& inRoot, const VString& inChildrenName)
	{
		std::vector<Frame> stack;
		Frame root = MakeFrame(inRoot, VString(), 0);
		root.fChildrenName = inChildrenName;
		root.fChildren = VRefPtr<VJSONArray>(inRoot.GetProperty(inChildrenName).GetArray());
		stack.push_back(std::move(root));
		while (!stack.empty()) {
			Frame& top = stack.back();
			if (top.fChildren && top.fNext < top.fChildren->GetCount() && top.fDepth < kJSONMaxDepth) {
				VJSONValue child = top.fChildren->GetNth(top.fNext++);
				if (const VJSONObject* node = child.GetObject()) {
					Frame frame = MakeFrame(*node, top.fChildrenName, top.fDepth + 1);
					if (fOptions.fReverseOrder)
						AddRow(*node, frame.fGroup, frame.fValue, frame.fDepth, stack, stack.size());
					stack.push_back(std::move(frame));
				}
				continue;
			}
			if (stack.size() > 1 && !fOptions.fReverseOrder)
				AddRow(*top.fNode, top.fGroup, top.fValue, top.fDepth, stack, stack.size() - 1);
			stack.pop_back();
		}
	}

	// inStack[1 .. inAncestors - 1] are the nodes above this one (the root has no group).
	void AddRow(const VJSONObject& inNode, const VString& inGroup, const VJSONValue& inValue, int32_t inDepth, const std::vector<Frame>& inStack, size_t inAncestors)
	{
		VRefPtr<VJSONObject> row(new VJSONObject, false);
		if (!inGroup.IsEmpty()) {
			if (fOptions.fDuplicateGroupValues)
				for (size_t i = 1; i < inAncestors; ++i)
					row->SetProperty(inStack[i].fGroup, inStack[i].fValue);
			row->SetProperty(inGroup, inValue);
		}
		for (VJSONPropertyConstIterator it(&inNode); it.IsValid(); it.Next()) {
			VJSONValue value = it.GetValue();
			if (value.IsObject())
				row->SetProperty(it.GetName(), value);
		}
		if (!fOptions.fSkipLevel)
			row->SetProperty(VString("level"), VJSONValue(Real(inDepth)));
		fRows.Push(VJSONValue(row.Get()));
	}

	FlattenOptions fOptions;
	VJSONArray& fRows;
};

void ObjectTreeFlatten(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> root(GetParamObject(ioBlock, 1, false), false);
	if (!root)
		return;
	FlattenOptions options;
	if (ioBlock.count >= 2) {
		VRefPtr<VJSONObject> given(GetParamObject(ioBlock, 2, false), false);
		if (given) {
			given->GetPropertyAsBool(VString("duplicateGroupValues"), options.fDuplicateGroupValues);
			given->GetPropertyAsBool(VString("skipLevel"), options.fSkipLevel);
			given->GetPropertyAsBool(VString("reverseOrder"), options.fReverseOrder);
		}
	}
	VRefPtr<VJSONArray> rows(new VJSONArray, false);
	StJSONUse use(root->GetStorage());
	TreeFlattener(options, *rows).Run(*root);
	SetResultCollection(ioBlock, rows.Get());
}

} // namespace

const CommandRow kCollectionArrayRows[] = {
	{ 1562, &CollectionCopyToArrays, kCommandPreemptive },
	{ 1563, &CollectionFillFromArrays, kCommandPreemptive },
	{ 1543, &ObjectTreeFlatten, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(CollectionArrayCommands, kCollectionArrayRows);
