/*
 * Puts the archive writer and reader on top of a stack of streams that ends in segment files.
 * Writing builds the stack from the caller's settings and hands them to the cutter; reading gets
 * them back from the first segment's header, so both sides build the same layers. The base classes
 * work on the top stream alone, which must exist before they use it.
 */
#include "backup/archive/VArchiveStreamWrapper.h"

#include "backup/archive/VArchiveCutter.h"
#include "backup/archive/VCompressStream.h"
#include "backup/archive/VInterlacingStream.h"
#include "backup/archive/VRedundancyStream.h"
#include "platform/base/VErrorContext.h"

namespace ulmo {

VArchiveStack::~VArchiveStack()
{
	// The top is closed while the layers below it still exist, since closing may need them.
	if (VStream* top = GetTop()) {
		if (top->IsReading())
			(void)top->CloseReading();
		else if (top->IsWriting())
			(void)top->CloseWriting(true);
	}
	// The layers go from the top down: each refers to the one below it.
	while (!fLayers.empty())
		fLayers.pop_back();
}

// Each new layer takes the current top as its inner stream, so the order of these steps is part of
// the format. With compression 1, redundancy 0 and interlacing 2 the list is cutter, interlacing,
// compression, and written bytes are compressed first.
void VArchiveStack::Build(std::unique_ptr<VArchiveCutter> inCutter, sLONG inCompression, sLONG inRedundancy, sLONG inInterlacing)
{
	fCutter = inCutter.get();
	fLayers.push_back(std::move(inCutter));
	if (inInterlacing > 0)
		fLayers.push_back(std::make_unique<VInterlacingStream>(GetTop(), inInterlacing));
	if (inRedundancy > 0)
		fLayers.push_back(std::make_unique<VRedundancyStream>(GetTop(), inRedundancy));
	if (inCompression == 1 || inCompression == 2)
		fLayers.push_back(std::make_unique<VCompressStream>(GetTop(), inCompression, true));
}

VStream* VArchiveStack::GetTop() const
{
	return fLayers.empty() ? nullptr : fLayers.back().get();
}

VError VArchiveStreamWrapper::Proceed()
{
	VFile* archive = GetArchiveFile();
	if (!archive)
		return VE_STREAM_NO_SOURCE;
	// Size 0 passes, 1 to 20 are refused, and 21 is the smallest limit that leaves room for a byte
	// after the header.
	if (fSegmentSize < 0 || (fSegmentSize > 0 && fSegmentSize <= VArchiveCutter::kHeaderSize) || !VArchiveStack::AreLayersValid(fRedundancy, fInterlacing))
		return VE_INVALID_PARAMETER;
	VFilePath folder;
	VString name;
	if (!archive->GetPath().GetParent(folder))
		return VE_FILE_BAD_NAME;
	archive->GetName(name);
	auto cutter = std::make_unique<VArchiveCutter>(folder, name);
	cutter->SetCompression(fCompression);
	cutter->SetRedundancy(fRedundancy);
	cutter->SetInterlacing(fInterlacing);
	cutter->SetSegmentSize(fSegmentSize);
	fStack.Build(std::move(cutter), fCompression, fRedundancy, fInterlacing);
	StErrorContextInstaller errors;
	SetOutputStream(fStack.GetTop());
	VError err = VArchiveStream::Proceed();
	if (err == VE_OK)
		err = errors.GetLastError();
	return err;
}

VArchiveUnStreamWrapper::~VArchiveUnStreamWrapper()
{
	// fStack is destroyed before the base class, which would otherwise be left holding a pointer
	// to a deleted stream.
	SetSourceStream(nullptr);
}

VError VArchiveUnStreamWrapper::BuildStack()
{
	// Build appends to the stack, so a second call must not reach it.
	if (!fStack.IsEmpty())
		return VE_OK;
	VFile* archive = GetArchiveFile();
	VFilePath folder;
	if (!archive || !archive->GetPath().GetParent(folder))
		return VE_STREAM_NO_SOURCE;
	if (!archive->Exists())
		return VE_FILE_NOT_FOUND;
	VString name;
	archive->GetName(name);
	auto cutter = std::make_unique<VArchiveCutter>(folder, name);
	// Without its header an archive tells neither its layers nor its segments: refused.
	if (!cutter->ReadHeader() || !VArchiveStack::AreLayersValid(cutter->GetRedundancy(), cutter->GetInterlacing()))
		return VE_UNEXPECTED_ARCHIVE_DATA;
	fCompression = cutter->GetCompression();
	fRedundancy = cutter->GetRedundancy();
	fInterlacing = cutter->GetInterlacing();
	fStack.Build(std::move(cutter), fCompression, fRedundancy, fInterlacing);
	SetSourceStream(fStack.GetTop());
	return VE_OK;
}

VError VArchiveUnStreamWrapper::ReadCatalog()
{
	VError err = BuildStack();
	if (err != VE_OK)
		return err;
	VStream* source = GetSourceStream();
	if (!source)
		return VE_STREAM_NO_SOURCE;
	if (!source->IsReading() && (err = source->OpenReading()) != VE_OK)
		return err;
	return VArchiveUnStream::ReadCatalog();
}

VError VArchiveUnStreamWrapper::ExtractFiles()
{
	if (GetCatalogEntries().empty()) {
		VError err = ReadCatalog();
		if (err != VE_OK)
			return err;
	}
	VError err = VArchiveUnStream::ExtractFiles();
	// After a failure the source stays open until the stack's destructor closes it.
	if (err == VE_OK && GetSourceStream())
		err = GetSourceStream()->CloseReading();
	return err;
}

VError VArchiveUnStreamWrapper::Proceed()
{
	// The inherited version needs a source at once, but here it exists only after ReadCatalog has
	// built the stack.
	return ExtractFiles();
}

} // namespace ulmo
