// JPEG through libjpeg-turbo, opened at the first use. libjpeg's own error exit ends the
// program, so the codec installs one that jumps back here; every libjpeg call of a decode or an
// encode runs inside one function whose frame holds the jump buffer and only plain data.

#include "platform/base/RuntimeModules.h"
#include "platform/base/VErrorContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

namespace ulmo {

namespace {

// libjpeg, opened at the first JPEG read or written rather than by every program at its start.
struct JPEGFunctions {
	// The types are taken from jpeglib.h through decltype, which evaluates nothing, so naming the
	// functions here adds no link dependency on libjpeg.
	decltype(&::jpeg_std_error) fStdError = nullptr;
	decltype(&::jpeg_CreateDecompress) fCreateDecompress = nullptr;
	decltype(&::jpeg_destroy_decompress) fDestroyDecompress = nullptr;
	decltype(&::jpeg_mem_src) fMemSource = nullptr;
	decltype(&::jpeg_read_header) fReadHeader = nullptr;
	decltype(&::jpeg_start_decompress) fStartDecompress = nullptr;
	decltype(&::jpeg_read_scanlines) fReadScanlines = nullptr;
	decltype(&::jpeg_finish_decompress) fFinishDecompress = nullptr;
	decltype(&::jpeg_CreateCompress) fCreateCompress = nullptr;
	decltype(&::jpeg_destroy_compress) fDestroyCompress = nullptr;
	decltype(&::jpeg_mem_dest) fMemDestination = nullptr;
	decltype(&::jpeg_set_defaults) fSetDefaults = nullptr;
	decltype(&::jpeg_set_quality) fSetQuality = nullptr;
	decltype(&::jpeg_start_compress) fStartCompress = nullptr;
	decltype(&::jpeg_write_scanlines) fWriteScanlines = nullptr;
	decltype(&::jpeg_finish_compress) fFinishCompress = nullptr;
};

const JPEGFunctions* OpenJPEGFunctions()
{
	// Static because the returned pointer outlives the call. The handle stays open for the same
	// reason: the function pointers lead into the loaded library.
	static JPEGFunctions library;
	void* handle = ::dlopen("libjpeg.so.62", RTLD_NOW | RTLD_LOCAL);
	if (!handle)
		return nullptr;
	// The chain stops at the first missing name and leaves the later pointers null, so a partly
	// bound table is not handed out.
	const bool bound = ResolveLibraryFunction(handle, "jpeg_std_error", library.fStdError)
		&& ResolveLibraryFunction(handle, "jpeg_CreateDecompress", library.fCreateDecompress)
		&& ResolveLibraryFunction(handle, "jpeg_destroy_decompress", library.fDestroyDecompress)
		&& ResolveLibraryFunction(handle, "jpeg_mem_src", library.fMemSource)
		&& ResolveLibraryFunction(handle, "jpeg_read_header", library.fReadHeader)
		&& ResolveLibraryFunction(handle, "jpeg_start_decompress", library.fStartDecompress)
		&& ResolveLibraryFunction(handle, "jpeg_read_scanlines", library.fReadScanlines)
		&& ResolveLibraryFunction(handle, "jpeg_finish_decompress", library.fFinishDecompress)
		&& ResolveLibraryFunction(handle, "jpeg_CreateCompress", library.fCreateCompress)
		&& ResolveLibraryFunction(handle, "jpeg_destroy_compress", library.fDestroyCompress)
		&& ResolveLibraryFunction(handle, "jpeg_mem_dest", library.fMemDestination)
		&& ResolveLibraryFunction(handle, "jpeg_set_defaults", library.fSetDefaults)
		&& ResolveLibraryFunction(handle, "jpeg_set_quality", library.fSetQuality)
		&& ResolveLibraryFunction(handle, "jpeg_start_compress", library.fStartCompress)
		&& ResolveLibraryFunction(handle, "jpeg_write_scanlines", library.fWriteScanlines)
		&& ResolveLibraryFunction(handle, "jpeg_finish_compress", library.fFinishCompress);
	return bound ? &library : nullptr;
}

// Null when the library or one of its functions is missing.
const JPEGFunctions* GetJPEGFunctions()
{
	// Opened once, even when several threads arrive together. A failure is kept too, so a later
	// call does not try again.
	static const JPEGFunctions* sLibrary = OpenJPEGFunctions();
	return sLibrary;
}

// Its functions, once GetJPEGFunctions() has answered.
const JPEGFunctions& Jpeg()
{
	// No null check here: the codec's methods test GetJPEGFunctions() before they call RunDecode
	// or RunEncode, and a new caller must do the same.
	return *GetJPEGFunctions();
}

constexpr const char* kNoLibrary = "libjpeg.so.62 cannot be loaded";

// libjpeg's err points at fPublic, and both handlers cast that pointer back to the whole struct,
// which works only while fPublic stays at offset zero.
struct JPEGErrorManager {
	jpeg_error_mgr fPublic; // first: libjpeg sees only this
	// Valid only while the RunDecode or RunEncode call that filled it has not returned.
	std::jmp_buf fJump;
	bool fTruncated;
	char fMessage[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return. The text is formatted first because the code
// jumped to destroys inInfo; the value 1 makes setjmp return a second time, now nonzero.
[[noreturn]] void ExitWithJump(j_common_ptr inInfo)
{
	auto* manager = reinterpret_cast<JPEGErrorManager*>(inInfo->err);
	(*inInfo->err->format_message)(inInfo, manager->fMessage);
	std::longjmp(manager->fJump, 1);
}

// Warnings go nowhere, except that data ending early is an error: libjpeg would fill the rest
// of the picture with grey and call it done.
void OnJPEGMessage(j_common_ptr inInfo, int inLevel)
{
	auto* manager = reinterpret_cast<JPEGErrorManager*>(inInfo->err);
	// Negative levels are warnings, the others trace messages. The flag is only noted here;
	// RunDecode tests it between rows.
	if (inLevel < 0 && inInfo->err->msg_code == JWRN_JPEG_EOF)
		manager->fTruncated = true;
}

// jpeg_std_error fills in the whole public part, so the two handlers must be set after it. The
// message starts empty for failures that libjpeg does not raise itself, such as an unexpected
// output size.
void InstallErrorManager(JPEGErrorManager& outManager)
{
	Jpeg().fStdError(&outManager.fPublic);
	outManager.fPublic.error_exit = ExitWithJump;
	outManager.fPublic.emit_message = OnJPEGMessage;
	outManager.fTruncated = false;
	outManager.fMessage[0] = 0;
}

// kFailed and kTruncated can come with a partly filled image in the job, which the caller must
// still release.
enum class DecodeOutcome { kDone, kFailed, kTruncated, kTooLarge, kNoMemory };

// Plain data only from here: a jump skips no destructor.
struct DecodeJob {
	const unsigned char* fBytes;
	unsigned long fCount;
	bool fHeaderOnly;
	JDIMENSION fWidth;
	JDIMENSION fHeight;
	// Holds one reference that the caller takes over. It sits in the job, not in RunDecode's
	// frame, so it can still be reached after a jump.
	VImage* fImage; // made once the header is checked
	JPEGErrorManager fErrors;
};

// The VRefPtr gives up its own reference on return, so the extra Retain leaves one for the job. A
// separate function keeps that destructor out of the frame that longjmp returns to.
VImage* NewImageRetained(sLONG inWidth, sLONG inHeight)
{
	VRefPtr<VImage> image = VImage::Create(inWidth, inHeight);
	VImage* raw = image.Get();
	if (raw)
		raw->Retain();
	return raw;
}

DecodeOutcome RunDecode(DecodeJob& ioJob)
{
	jpeg_decompress_struct info;
	// Zeroed so that, if creation fails, the destroy call below finds a null memory manager and
	// has nothing to free.
	std::memset(&info, 0, sizeof(info));
	InstallErrorManager(ioJob.fErrors);
	info.err = &ioJob.fErrors.fPublic;
	// Must come before the first call that can raise an error. Creation itself does so when the
	// header's version or struct size does not match the loaded library.
	if (setjmp(ioJob.fErrors.fJump)) {
		Jpeg().fDestroyDecompress(&info);
		return DecodeOutcome::kFailed;
	}
	Jpeg().fCreateDecompress(&info, JPEG_LIB_VERSION, sizeof(info));
	// The decoder's own working memory is bounded too (progressive data keeps coefficients).
	info.mem->max_memory_to_use = 512L << 20;
	Jpeg().fMemSource(&info, ioJob.fBytes, ioJob.fCount);
	Jpeg().fReadHeader(&info, TRUE);
	ioJob.fWidth = info.image_width;
	ioJob.fHeight = info.image_height;
	// The declared size is checked before fStartDecompress sets up its buffers and before the
	// image is allocated, so an oversized picture costs little more than its header.
	if (ioJob.fHeaderOnly || !VImage::FitsLimits(info.image_width, info.image_height)) {
		Jpeg().fDestroyDecompress(&info);
		return ioJob.fHeaderOnly ? DecodeOutcome::kDone : DecodeOutcome::kTooLarge;
	}
	info.out_color_space = JCS_EXT_BGRA; // cairo's ARGB32 in memory on little-endian; opaque
	Jpeg().fStartDecompress(&info);
	// The loop below writes 4 bytes per pixel into an image of exactly this size, so any other
	// output shape would not fit its rows.
	if (info.output_width != info.image_width || info.output_height != info.image_height || info.output_components != 4) {
		Jpeg().fDestroyDecompress(&info);
		return DecodeOutcome::kFailed;
	}
	ioJob.fImage = NewImageRetained(sLONG(info.output_width), sLONG(info.output_height));
	if (!ioJob.fImage) {
		Jpeg().fDestroyDecompress(&info);
		return DecodeOutcome::kNoMemory;
	}
	uBYTE* rows = ioJob.fImage->GetData();
	const size_t stride = size_t(ioJob.fImage->GetStride());
	// fReadScanlines advances output_scanline, which selects the row: with a stride of 400,
	// scanline 3 starts at byte 1200. A progressive file is read through in fStartDecompress, so
	// the flag may already be set and no row is read.
	while (info.output_scanline < info.output_height && !ioJob.fErrors.fTruncated) {
		JSAMPROW row = rows + size_t(info.output_scanline) * stride;
		Jpeg().fReadScanlines(&info, &row, 1);
	}
	// libjpeg treats finishing with rows still unread as an error; for an abandoned decode,
	// destroying is enough.
	if (!ioJob.fErrors.fTruncated)
		Jpeg().fFinishDecompress(&info);
	Jpeg().fDestroyDecompress(&info);
	// Tested again because finishing reads on to the end marker and can itself run out of data.
	return ioJob.fErrors.fTruncated ? DecodeOutcome::kTruncated : DecodeOutcome::kDone;
}

struct EncodeJob {
	const uBYTE* fRows;
	size_t fStride;
	JDIMENSION fWidth;
	JDIMENSION fHeight;
	int fQuality;
	unsigned char* fOutput; // malloc'ed by libjpeg
	unsigned long fOutputSize;
	JPEGErrorManager fErrors;
};

bool RunEncode(EncodeJob& ioJob)
{
	jpeg_compress_struct info;
	std::memset(&info, 0, sizeof(info));
	InstallErrorManager(ioJob.fErrors);
	info.err = &ioJob.fErrors.fPublic;
	if (setjmp(ioJob.fErrors.fJump)) {
		Jpeg().fDestroyCompress(&info);
		return false;
	}
	Jpeg().fCreateCompress(&info, JPEG_LIB_VERSION, sizeof(info));
	// Given the null buffer and zero size of a fresh job, libjpeg allocates the output itself and
	// enlarges it as needed.
	Jpeg().fMemDestination(&info, &ioJob.fOutput, &ioJob.fOutputSize);
	// Size, component count and colour space must be set before fSetDefaults, which derives the
	// file's colour space from the input's. Quality comes after it, because the defaults would
	// reset it.
	info.image_width = ioJob.fWidth;
	info.image_height = ioJob.fHeight;
	info.input_components = 4;
	info.in_color_space = JCS_EXT_BGRX;
	Jpeg().fSetDefaults(&info);
	Jpeg().fSetQuality(&info, ioJob.fQuality, TRUE);
	Jpeg().fStartCompress(&info, TRUE);
	while (info.next_scanline < info.image_height) {
		JSAMPROW row = const_cast<uBYTE*>(ioJob.fRows) + size_t(info.next_scanline) * ioJob.fStride;
		Jpeg().fWriteScanlines(&info, &row, 1);
	}
	Jpeg().fFinishCompress(&info);
	Jpeg().fDestroyCompress(&info);
	return true;
}

class VJPEGCodec final : public VPictureCodec {
public:
	std::string_view GetName() const override { return "jpeg"; }
	std::string_view GetMIMEType() const override { return "image/jpeg"; }
	bool ValidateData(const void* inBytes, VSize inCount) const override
	{
		const auto* bytes = static_cast<const uBYTE*>(inBytes);
		return bytes && inCount >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
	}

	VError ReadDimensions(const void* inBytes, VSize inCount, sLONG& outWidth, sLONG& outHeight) const override
	{
		DecodeJob job{};
		if (!inBytes || inCount == 0)
			return vThrowError(VE_PICTURE_TRUNCATED);
		if (!GetJPEGFunctions())
			return vThrowError(VE_PICTURE_BAD_DATA, VString(kNoLibrary));
		job.fBytes = static_cast<const unsigned char*>(inBytes);
		job.fCount = (unsigned long)inCount;
		job.fHeaderOnly = true;
		// A header-only run ends in kDone or kFailed, and the two outputs are written only on
		// success.
		if (RunDecode(job) != DecodeOutcome::kDone)
			return vThrowError(VE_PICTURE_BAD_DATA, VString(job.fErrors.fMessage));
		outWidth = sLONG(job.fWidth);
		outHeight = sLONG(job.fHeight);
		return VE_OK;
	}

	VError Decode(const void* inBytes, VSize inCount, VRefPtr<VImage>& outImage) const override
	{
		outImage = nullptr;
		DecodeJob job{};
		if (!inBytes || inCount == 0)
			return vThrowError(VE_PICTURE_TRUNCATED);
		if (!GetJPEGFunctions())
			return vThrowError(VE_PICTURE_BAD_DATA, VString(kNoLibrary));
		job.fBytes = static_cast<const unsigned char*>(inBytes);
		job.fCount = (unsigned long)inCount;
		DecodeOutcome outcome = RunDecode(job);
		VRefPtr<VImage> image(job.fImage, false); // adopts the decoder's reference
		switch (outcome) {
			case DecodeOutcome::kDone:
				image->MarkDirty();
				outImage = image;
				return VE_OK;
			case DecodeOutcome::kTruncated:
				return vThrowError(VE_PICTURE_TRUNCATED);
			case DecodeOutcome::kTooLarge:
				return vThrowError(VE_PICTURE_TOO_LARGE, VString(std::to_string(job.fWidth) + "x" + std::to_string(job.fHeight)));
			case DecodeOutcome::kNoMemory:
				return vGetLastError();
			case DecodeOutcome::kFailed:
				break;
		}
		// Data that stops inside the headers fails on what libjpeg put in place of the rest.
		if (job.fErrors.fTruncated || job.fErrors.fPublic.msg_code == JERR_INPUT_EOF || job.fErrors.fPublic.msg_code == JERR_INPUT_EMPTY)
			return vThrowError(VE_PICTURE_TRUNCATED, VString(job.fErrors.fMessage));
		return vThrowError(VE_PICTURE_BAD_DATA, VString(job.fErrors.fMessage));
	}

	VError Encode(const VImage& inImage, std::vector<uBYTE>& outBytes) const override { return EncodeWithQuality(inImage, 0.9, outBytes); }

	VError EncodeWithQuality(const VImage& inImage, double inQuality, std::vector<uBYTE>& outBytes) const override
	{
		if (!GetJPEGFunctions())
			return vThrowError(VE_PICTURE_CANNOT_ENCODE, VString(kNoLibrary));
		// JPEG has no alpha: the premultiplied pixels are the picture over black.
		EncodeJob job{};
		job.fRows = inImage.GetData();
		job.fStride = size_t(inImage.GetStride());
		job.fWidth = JDIMENSION(inImage.GetWidth());
		job.fHeight = JDIMENSION(inImage.GetHeight());
		// Rounds, then clamps to libjpeg's scale: 0.9 gives 90, 0 is raised to 1, and 1.5 gives
		// 150, which is cut to 100.
		job.fQuality = std::clamp(int(inQuality * 100 + 0.5), 1, 100);
		bool done = RunEncode(job);
		if (done)
			outBytes.assign(job.fOutput, job.fOutput + job.fOutputSize);
		std::free(job.fOutput);
		if (!done)
			return vThrowError(VE_PICTURE_CANNOT_ENCODE, VString(job.fErrors.fMessage));
		return VE_OK;
	}
};

} // namespace

const VPictureCodec& VPictureCodec::GetJPEGCodec()
{
	// Built at the first call and shared from then on; building it does not open libjpeg.
	static const VJPEGCodec sCodec;
	return sCodec;
}

} // namespace ulmo
