#pragma once

// The older toolkit's picture data: one class per storage kind under VImageData, which fixes
// the image kind, the size, the handle and the streamed and hexadecimal forms. VPictData holds
// a Mac PICT in an emulation handle whose first five 16-bit words (size and frame) stand in the
// machine's byte order, the rest most significant byte first.

#include "oldtoolkit/base/VByteStream.h"

#include "platform/paint/VImage.h"
#include "platform/win/gdi/Metafile.h"

#include <cstdint>
#include <memory>

namespace oldulmo {

inline constexpr uint32_t kValueTag = 0x5656414C; // 'VVAL'
inline constexpr int32_t kPictureValueKind = 10;

class VImageData : public VObject {
public:
	~VImageData() override = default;

	// Without data, a size of 0; with the tag 'VVAL', the value kind and the image kind first.
	VError16 WriteToStream(VStream& ioStream, int32_t inTag = 0) const override;
	virtual std::unique_ptr<VImageData> Clone() const = 0;
	int32_t GetValueKind() const { return kPictureValueKind; }
	// Pictures are not ordered.
	int32_t CompareTo(const VImageData&) const { return -1000; }

	virtual int32_t GetImageKind() const = 0;
	virtual bool HasData() const = 0;
	virtual void GetSize(int32_t& outWidth, int32_t& outHeight) const = 0;
	int32_t GetWidth() const;
	int32_t GetHeight() const;
	virtual int32_t GetDataSize() const = 0;
	// Two upper-case hexadecimal digits a byte of the data (218 when the stream has no room).
	virtual VError16 WriteHex(VStream& ioStream) const = 0;
	void SetLoadError(int32_t inCode);
	int32_t GetFirstLoadError() const { return firstLoadError; }
	int32_t GetLastLoadError() const { return lastLoadError; }

protected:
	// The data bytes as streamed.
	virtual VError16 WriteData(VStream& ioStream) const = 0;

	int32_t firstLoadError = 0;
	int32_t lastLoadError = 0;
};

class VEmfData;

class VPictData : public VImageData {
public:
	VPictData() = default;
	VPictData(VHandle inHandle, bool inOwns)
		: pictHandle(inHandle)
		, ownsHandle(inOwns)
	{}
	~VPictData() override;
	VPictData(const VPictData&) = delete;
	VPictData& operator=(const VPictData&) = delete;

	// A size, then that many bytes (no more than the stream holds: 200 otherwise).
	VError16 ReadFromStream(VStream& ioStream, int32_t inParameter = 0) override;
	std::unique_ptr<VImageData> Clone() const override;
	int32_t GetImageKind() const override { return 1; }
	bool HasData() const override { return pictHandle != nullptr; }
	// From the frame of the header words.
	void GetSize(int32_t& outWidth, int32_t& outHeight) const override;
	int32_t GetDataSize() const override { return gMemoryMgr.GetHandleSize(pictHandle); }
	VError16 WriteHex(VStream& ioStream) const override;
	// Hexadecimal text up to the terminator, carriage returns and line feeds skipped; with the
	// swap flag the header words are put into the machine's order.
	VError16 ReadHex(VStream& ioStream, char inTerminator, bool inSwapHeader);

	VHandle GetDataHandle() const { return pictHandle; }
	// The caller takes the handle over.
	VHandle DetachDataHandle();
	void SetDataHandle(VHandle inHandle, bool inOwns);
	// A copy of the bytes, as they are.
	void SetDataBytes(const void* inBytes, int32_t inLength);
	// A long comment of kind 100 whose data begins 'Qz05'.
	bool HasQz05Comment() const;
	// QuickTime image opcodes (0x8200, 0x8201).
	bool HasQuickTimeImage() const;
	// The picture played into an enhanced metafile, made on the first call and kept with the
	// data (null when the picture cannot be played).
	VEmfData* GetConvertedEmf();

private:
	void Release();
	VError16 WriteData(VStream& ioStream) const override;

	VHandle pictHandle = nullptr;
	bool ownsHandle = false;
	std::unique_ptr<VEmfData> convertedEmf;
	bool converted = false;
};

// An enhanced metafile (kind 2), streamed as its bytes.
class VEmfData : public VImageData {
public:
	VEmfData() = default;
	VEmfData(HENHMETAFILE inMetafile, bool inOwns)
		: emfHandle(inMetafile)
		, ownsHandle(inOwns)
	{}
	~VEmfData() override;
	VEmfData(const VEmfData&) = delete;
	VEmfData& operator=(const VEmfData&) = delete;

	// A size, then that many bytes made into a metafile (none when they are no whole one); a
	// metafile held but not owned is left undeleted.
	VError16 ReadFromStream(VStream& ioStream, int32_t inParameter = 0) override;
	std::unique_ptr<VImageData> Clone() const override;
	int32_t GetImageKind() const override { return 2; }
	bool HasData() const override { return emfHandle != nullptr; }
	// From the frame (hundredths of millimetres) at the screen's resolution, rounded up.
	void GetSize(int32_t& outWidth, int32_t& outHeight) const override;
	int32_t GetDataSize() const override { return int32_t(GetEnhMetaFileBits(emfHandle, 0, nullptr)); }
	VError16 WriteHex(VStream& ioStream) const override;

	HENHMETAFILE GetDataHandle() const { return emfHandle; }
	// The caller takes the metafile over.
	HENHMETAFILE DetachDataHandle();
	void SetDataHandle(HENHMETAFILE inMetafile, bool inOwns);
	// A metafile of the bytes (owned; none when they are no whole metafile).
	void SetDataBytes(const void* inBytes, int32_t inLength);
	// A copy of the source's picture: a PICT played into a metafile, a metafile copied; other
	// kinds leave it empty.
	void CopyImageData(const VImageData& inSource);

private:
	void Release();
	VError16 WriteData(VStream& ioStream) const override;

	HENHMETAFILE emfHandle = nullptr;
	bool ownsHandle = false;
};

// The engine's picture conversion, here the picture bridge's: the PICT (header words in the
// machine's order) as a new metafile the caller owns; null when it does not play.
HENHMETAFILE ConvertPictToEmf(VHandle inPict);

// Swaps the five header words of a PICT between the machine's order and big-endian.
void SwapPictHeader(VHandle ioHandle);

// A component size above 8 of the first DirectBitsRect and DirectBitsRgn pixel maps set to 8;
// whether anything changed.
bool RepairDirectBitsComponentSize(VHandle ioPict);

// Empty data of a kind: PICT data for kind 1, metafile data for kind 2, null for the kinds
// not held here.
std::unique_ptr<VImageData> CreateImageData(int32_t inKind);

} // namespace oldulmo
