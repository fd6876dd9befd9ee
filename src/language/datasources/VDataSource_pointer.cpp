/*
 * Forwards reads, writes, kind, stamp and change notices to the source that the holder's pointer
 * designates. Target makes that source on the first access and keeps it, so later accesses do not
 * read the holder's pointer again until SetExecutionFrame drops the target. The formula, the
 * pointer and the parent source come from the holder instead and resolve nothing.
 */
#include "language/datasources/VDataSource_pointer.h"

#include "language/datasources/VDataSource_null.h"

#include "values/VQzPointer.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/ParameterGetters.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "values/LanguageConversions.h"

VDataSource_pointer::VDataSource_pointer(VDataSource* inHolder, calcblock* inFrame, uint32_t inFlags)
	: VDataSource(inFlags)
	, fHolder(inHolder)
	, fFrame(inFrame)
{
	fHolder->Retain();
}

// The copy shares the holder but not the target, which it resolves for itself on its first access.
VDataSource_pointer::VDataSource_pointer(const VDataSource_pointer& inSource)
	: VDataSource(inSource.GetOptionFlags())
	, fHolder(inSource.fHolder)
	, fFrame(inSource.fFrame)
{
	fHolder->Retain();
}

VDataSource_pointer::~VDataSource_pointer()
{
	if (fTarget)
		fTarget->Release();
	fHolder->Release();
}

VDataSource* VDataSource_pointer::Target()
{
	if (!fResolved) {
		// Set before the attempt, so a pointer that designates nothing is not looked up again at
		// each access.
		fResolved = true;
		VQzPointer* pointer = nullptr;
		// Without a frame no target is made, even from a valid pointer.
		if (fHolder->GetPointerValue(pointer) == kDsOK && pointer && fFrame) {
			CommandCallBlock block;
			block.frame = fFrame;
			fTarget = MakeDataSourceFromPointer(block, pointer);
		}
		// The reference is dropped whether or not a target was made from it.
		if (pointer)
			pointer->Release();
		// A pointer that designates nothing reads and writes as the null source.
		if (!fTarget)
			fTarget = new VDataSource_null(GetOptionFlags());
	}
	return fTarget;
}

int32_t VDataSource_pointer::GetValue(LanguageValue& outCell)
{
	outCell.fKind = lkUndefined;
	VDataSource* target = Target();
	return target ? target->GetValue(outCell) : kDsNoValue;
}

int32_t VDataSource_pointer::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	if (VDataSource* target = Target())
		return target->SetValue(ioCell, inMode);
	if (inMode & kHandOver) {
		ClearLanguageValue(ioCell);
		ioCell.fKind = lkUndefined;
	}
	return kDsNotWritable;
}

uBYTE VDataSource_pointer::GetKind(int16_t* outLength)
{
	if (VDataSource* target = Target())
		return target->GetKind(outLength);
	if (outLength)
		*outLength = 0;
	return lkUndefined;
}

bool VDataSource_pointer::CanChangeKind()
{
	VDataSource* target = Target();
	return target && target->CanChangeKind();
}

VDataSource* VDataSource_pointer::RetainParentSource() const
{
	// The caller gets a reference of its own and must release it.
	fHolder->Retain();
	return fHolder;
}

MemHandle VDataSource_pointer::MakeFormula()
{
	VQzFormulaBuilder builder;
	MemHandle holder = fHolder->MakeFormula();
	if (holder) {
		builder.AppendFormula(holder);
		// The holder's formula handle belongs to this method and is freed once it has been
		// appended.
		DisposeMemHandleAndClear(&holder);
	}
	if (!builder.AppendSimpleToken(TokenDereference))
		return nullptr;
	return builder.MakeFormulaHandle();
}

void VDataSource_pointer::NotifyChanged()
{
	if (VDataSource* target = Target())
		target->NotifyChanged();
}

uint32_t VDataSource_pointer::GetStamp()
{
	VDataSource* target = Target();
	return target ? target->GetStamp() : 0;
}

void VDataSource_pointer::SetExecutionFrame(calcblock* inFrame)
{
	fHolder->SetExecutionFrame(inFrame);
	// A null frame reaches the holder but leaves the current one here; the target is dropped in
	// both cases, because it may depend on the old frame.
	if (inFrame)
		fFrame = inFrame;
	ReleaseRefCountable(&fTarget);
	fResolved = false;
}

VQzPointer* VDataSource_pointer::MakePointer()
{
	VQzPointer* pointer = nullptr;
	// A reference obtained along with an error code is released, so the caller receives a pointer
	// only on success.
	if (fHolder->GetPointerValue(pointer) != kDsOK) {
		if (pointer)
			pointer->Release();
		return nullptr;
	}
	return pointer;
}
