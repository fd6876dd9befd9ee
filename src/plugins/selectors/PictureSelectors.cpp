// Pictures for plug-ins: made from encoded bytes, sized, drawn into the area being updated,
// kept as bytes and read back, copied, exported to files, deleted, given as Mac picture
// handles and made of them, and the extra data a plug-in keeps with them (647, 648). A picture a plug-in names must be one these selectors made and
// did not delete: any other address is refused, never followed. Windows' picture objects (GDI+, enhanced metafiles) have no counterpart here.

#include "plugins/entry/InlineString.h"
#include "plugins/host/VPluginAreas.h"
#include "plugins/selectors/PluginPictures.h"
#include "plugins/selectors/SelectorSupport.h"

#include "runtime/memory/MemHandles.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace ulmo;

namespace {

struct LivePictures {
	std::mutex fMutex;
	std::unordered_set<const VPicture*> fLive;
	// The extra data a plug-in keeps with its pictures (647), by picture.
	std::unordered_map<const VPicture*, std::vector<uBYTE>> fExtra;
};

LivePictures& Pictures()
{
	static LivePictures sPictures;
	return sPictures;
}

} // namespace

VPicture* AdoptPluginPicture(std::unique_ptr<VPicture> inPicture)
{
	std::lock_guard lock(Pictures().fMutex);
	Pictures().fLive.insert(inPicture.get());
	return inPicture.release();
}

VPicture* FindPluginPicture(const void* inAddress)
{
	auto* picture = static_cast<VPicture*>(const_cast<void*>(inAddress));
	std::lock_guard lock(Pictures().fMutex);
	return picture && Pictures().fLive.contains(picture) ? picture : nullptr;
}

void DeletePluginPicture(const void* inAddress)
{
	auto* picture = static_cast<VPicture*>(const_cast<void*>(inAddress));
	{
		std::lock_guard lock(Pictures().fMutex);
		if (!picture || Pictures().fLive.erase(picture) == 0)
			return;
		Pictures().fExtra.erase(picture);
	}
	delete picture;
}

namespace {

constexpr int32_t kNoPicture = -50;

VPicture* BlockPicture(const UnicodeParamBlock& inBlock) { return FindPluginPicture(inBlock.picture); }

VPicture* NewPictureFromBytes(const void* inBytes, int32_t inCount)
{
	auto picture = std::make_unique<VPicture>();
	if (inBytes && inCount > 0)
		picture->EncapsulateBlob(inBytes, VSize(inCount));
	return AdoptPluginPicture(std::move(picture));
}

void NewPictureFromData(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	block.picture = NewPictureFromBytes(block.pointer1, block.classic.long1);
}

void GetPictureSize(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const VPicture* picture = BlockPicture(block);
	double width = 0, height = 0;
	if (!picture || !picture->GetNaturalSize(width, height)) {
		block.classic.error = -1;
		return;
	}
	block.classic.long1 = int32_t(width);
	block.classic.long2 = int32_t(height);
}

void DrawPicture(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const VPicture* picture = BlockPicture(block);
	// Only the drawing context of the update in progress is drawn into.
	const StPluginAreaCall* call = StPluginAreaCall::GetCurrent();
	VGraphicContext* drawing = call ? call->GetDrawing() : nullptr;
	if (!picture || !drawing || block.pointer1 != drawing) {
		block.classic.error = -1;
		return;
	}
	const ClassicParamBlock& c = block.classic;
	const double x = c.long1, y = c.long2;
	(void)drawing->DrawPicture(*picture, { x, y, x + c.long3, y + c.long4 });
}

void PictureToBlobHandle(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const VPicture* picture = BlockPicture(block);
	block.classic.handle = picture ? picture->GetPicHandle(false) : nullptr;
}

void ReadPictureFromBlob(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	VPicture* picture = BlockPicture(block);
	if (!picture || !block.pointer1 || block.classic.long1 <= 0) {
		block.classic.error = -1;
		return;
	}
	picture->EncapsulateBlob(block.pointer1, VSize(block.classic.long1));
}

// The extra data kept with a live picture (none: empty).
std::vector<uBYTE> GetPictureExtra(const VPicture* inPicture)
{
	std::lock_guard lock(Pictures().fMutex);
	const auto found = Pictures().fExtra.find(inPicture);
	return found != Pictures().fExtra.end() ? found->second : std::vector<uBYTE>();
}

void SetPictureExtra(const VPicture* inPicture, std::vector<uBYTE> inBytes)
{
	std::lock_guard lock(Pictures().fMutex);
	if (!Pictures().fLive.contains(inPicture))
		return;
	if (inBytes.empty())
		Pictures().fExtra.erase(inPicture);
	else
		Pictures().fExtra[inPicture] = std::move(inBytes);
}

// 647: the plug-in's picture keeps the `long1` bytes at pointer1 as its extra data (none
// empties it); -50 without a picture, -1 for a negative count or bytes without an address.
void SetPictureExtraData(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const VPicture* picture = BlockPicture(block);
	if (!picture) {
		block.classic.error = kNoPicture;
		return;
	}
	const int32_t size = block.classic.long1;
	const auto* bytes = static_cast<const uBYTE*>(block.pointer1);
	if (size < 0 || (size > 0 && !bytes)) {
		block.classic.error = -1;
		return;
	}
	SetPictureExtra(picture, std::vector<uBYTE>(bytes, bytes + size));
}

// 648: a new handle of the picture's extra data into `handle` (empty for a picture without
// any, and without a picture); -108 when memory runs out.
void GetPictureExtraData(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const VPicture* picture = BlockPicture(block);
	const std::vector<uBYTE> extra = picture ? GetPictureExtra(picture) : std::vector<uBYTE>();
	MemHandle handle = NewMemHandle(sLONG(extra.size()));
	if (handle && !extra.empty())
		std::memcpy(*handle, extra.data(), extra.size());
	block.classic.handle = handle;
	block.classic.error = handle ? 0 : -108;
}

// 645 shares the data; 654 with long1 makes a copy of its own. The extra data goes with both.
void DuplicatePicture(PluginCall& ioCall, bool inFullCopy)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const VPicture* source = BlockPicture(block);
	auto copy = std::make_unique<VPicture>();
	if (source && inFullCopy && source->GetData()) {
		const std::vector<uBYTE>& bytes = source->GetData()->GetBytes();
		copy->EncapsulateBlob(bytes.data(), bytes.size());
		copy->SetSettings(source->GetSettings());
	} else if (source) {
		*copy = *source;
	}
	block.picture = AdoptPluginPicture(std::move(copy));
	if (source)
		SetPictureExtra(static_cast<const VPicture*>(block.picture), GetPictureExtra(source));
}

void ExportPictureToFile(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const VPicture* picture = BlockPicture(block);
	if (!picture) {
		block.classic.long1 = kNoPicture;
		return;
	}
	const std::string identifier = GetUniText(block.uniText2).ToUTF8();
	const std::string path = InlineStringToString(block.uniString).ToUTF8();
	const VPictureCodec* codec = identifier.empty() ? nullptr : VPictureCodecFactory::RetainEncoderByIdentifier(identifier);
	if (path.empty() || !codec) {
		block.classic.long1 = -1;
		return;
	}
	// The codec's file: a Mac picture's takes its header.
	StErrorContextInstaller errors(false);
	const VRefPtr<VFile> file(new VFile(VString(path.c_str()), FPS_POSIX), false);
	block.classic.long1 = codec->EncodeToFile(*picture, -1, *file) == VE_OK ? 0 : -1;
}

// Conversions to Windows' objects: nothing to convert to.
void NoWindowsPicture(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	block.classic.handle = nullptr;
	block.classic.error = -1;
}

void NewPictureFromMetafile(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	block.picture = nullptr;
	block.classic.error = -1;
}

// 643: a new handle of the picture's Mac picture data in `handle`; 0 for any other data.
void PictureToMacPicHandle(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const VPicture* picture = BlockPicture(block);
	const VPictureData* data = picture ? picture->GetData() : nullptr;
	block.classic.handle = data && data->IsMacPicture() ? picture->GetPicHandle(false) : nullptr;
}

// 644: a new picture of the Mac picture handle in `handle` (the handle stays the plug-in's);
// an empty one without a handle.
void NewPictureFromMacPicHandle(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	auto picture = std::make_unique<VPicture>();
	picture->FromMacPicHandle(static_cast<char**>(block.classic.handle));
	block.picture = AdoptPluginPicture(std::move(picture));
}

// 671: the format of the picture's data number `long1`: its codec's file extensions (each with
// its dot), then its MIME type, ";" between them, into `uniString` (its previous reference is
// the plug-in's to give back); with a memory handle in `handle`, the data's bytes into it —
// its stored bytes when the picture draws them as they are, else the picture encoded by that
// codec. `error` 0, -1 without a picture, such data or a codec, -108 when the handle cannot
// take the bytes.
void GetPictureDataFormat(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	block.classic.error = -1;
	const VPicture* picture = BlockPicture(block);
	const VPictureData* data = picture ? picture->GetPictureData(block.classic.long1) : nullptr;
	const VPictureCodec* codec = data ? data->GetCodec() : nullptr;
	VString description;
	if (codec) {
		block.classic.error = 0;
		for (const std::string& extension : VPictureCodecFactory::GetFileExtensions(*codec))
			description.AppendString(VString(("." + extension + ";").c_str()));
		description.AppendString(VString(std::string(codec->GetMIMEType()).c_str()));
	}
	if (auto handle = static_cast<MemHandle>(block.classic.handle); codec && handle) {
		// A picture of several data has no one encoding of its own: the data's bytes are given.
		std::vector<uBYTE> bytes;
		const bool stored = picture->CountPictureData() > 1;
		const int32_t before = GetMemHandleSize(handle);
		if (stored)
			bytes = data->GetBytes();
		else if (codec->EncodeToBlob(*picture, -1, bytes) != VE_OK || bytes.empty())
			block.classic.error = -1;
		if (block.classic.error == 0) {
			if (bytes.size() > size_t(INT32_MAX) || SetMemHandleSize(handle, int32_t(bytes.size())) != 0) {
				(void)SetMemHandleSize(handle, before);
				block.classic.error = -108;
			} else {
				std::memcpy(*handle, bytes.data(), bytes.size());
			}
		}
	}
	if (!FillInlineString(block.uniString, description))
		block.classic.error = -108;
	MakeInlineStringExclusive(block.uniString);
}

constexpr SelectorHandlerRow kPictureSelectors[] = {
	{ 617, &NewPictureFromData },
	{ 618, &NoWindowsPicture },
	{ 619, &NoWindowsPicture },
	{ 620, [](PluginCall& ioCall) { DeletePluginPicture(ioCall.Unicode().picture); } },
	{ 639, &PictureToBlobHandle },
	{ 640, &ReadPictureFromBlob },
	{ 641, &GetPictureSize },
	{ 642, &DrawPicture },
	{ 643, &PictureToMacPicHandle },
	{ 644, &NewPictureFromMacPicHandle },
	{ 645, [](PluginCall& ioCall) { DuplicatePicture(ioCall, false); } },
	{ 647, &SetPictureExtraData },
	{ 648, &GetPictureExtraData },
	{ 654, [](PluginCall& ioCall) { DuplicatePicture(ioCall, ioCall.Unicode().classic.long1 != 0); } },
	{ 668, &ExportPictureToFile },
	{ 671, &GetPictureDataFormat },
	{ 676, &NewPictureFromMetafile },
};

const StSelectorFamily sPictureFamily(kPictureSelectors);

} // namespace
