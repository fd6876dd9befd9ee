#pragma once

// Static pictures. An image object holds its picture in its "PICT" chunk; a library image
// object ("SPIC") names a picture of the picture library by number and name (or a picture
// reference text) and stores no picture. Both keep a transparent byte (the fill pattern is
// its negation), a display byte (property 350, the choice minus 1) and an option byte (527).

#include "forms/layout/LayoutObject.h"
#include "platform/paint/VPicture.h"
#include "resources/VQzPictureProxy.h"

#include <memory>

class ImageObject : public LayoutObject {
public:
	using LayoutObject::LayoutObject;

	const ulmo::VPicture& GetPicture() const { return fPicture; }
	void SetPicture(const ulmo::VPicture& inPicture) { fPicture = inPicture; }
	bool IsTransparent() const { return fTransparent != 0; }
	void SetTransparent(bool inTransparent) { fTransparent = inTransparent ? 1 : 0; }
	uint8_t GetDisplayByte() const { return fDisplay; }
	// Without the whole flag only the top-left corner moves; the size stays.
	void ScaleBy(int16_t inPercent, bool inWhole);

	// The rectangle, the picture's byte count and bytes, then, while the chunk has data left,
	// the name, the transparent byte, the layout flags, the display byte, the painter code
	// with the border style, the level byte, the three layout bytes and the option byte.
	[[nodiscard]] int32_t ReadIFF(IFFContext& ioContext) override;
	// The record of a whole "PICT" or "SPIC" chunk (ReadIFF with every member present), made
	// from its bytes; kCompileThroughObject for any other.
	[[nodiscard]] static int32_t CompileChunk(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord);
	void ResetForChunk() override;
	[[nodiscard]] int32_t WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const override;
	// The rectangle, a picture length L (rounded up to even) and L bytes of picture: 12 + L;
	// 12 for a record shorter than 12, -1 for one shorter than 12 + L.
	int32_t ReadBinary(const uint8_t* inData, int32_t inRemaining) override;
	void Draw(ulmo::VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const override;
	MemHandle BuildRuntimeObject() const override;

	int32_t HasProperty(int32_t inNumber) const override;
	void GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const override;
	bool SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh) override;

protected:
	// The picture fitted into the rectangle (offset by the view's origin), clipped to it.
	void DrawPictureInRect(ulmo::VGraphicContext& ioContext, const ulmo::VPicture& inPicture, int16_t inOffsetH, int16_t inOffsetV) const;
	// The members after the name, shared by both chunks.
	[[nodiscard]] int32_t ReadPictureTail(IFFContext& ioContext, bool inOptionalFromFlags);
	void AppendPictureTail(std::vector<uint8_t>& ioData) const;

private:
	ulmo::VPicture fPicture;
	uint8_t fTransparent = 0;
	uint8_t fDisplay = 0;
	uint8_t fOption = 0;
};

class LibraryImageObject : public ImageObject {
public:
	using ImageObject::ImageObject;

	// The number and the name; -1 for a picture reference text.
	bool GetLibraryReference(int16_t& outNumber, ulmo::VString& outName) const
	{
		outNumber = fNumber;
		outName = fLibraryName;
		return true;
	}
	void SetLibraryReference(int16_t inNumber, const ulmo::VString& inName)
	{
		fNumber = inNumber;
		fLibraryName = inName;
		fProxy.reset();
	}
	// When no picture is loaded yet and the object belongs to a document: the picture the
	// reference text (number -1) names, the picture resource of a negative number, else the
	// library picture of the number, over the host database; none when it has none.
	void LoadLibraryPicture(bool inSynchronize) const;

	// The rectangle, the library number, the library name (Mac character set), the object's
	// name, then the members an image object has after its name.
	[[nodiscard]] int32_t ReadIFF(IFFContext& ioContext) override;
	void ResetForChunk() override;
	[[nodiscard]] int32_t WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const override;
	int32_t ReadBinary(const uint8_t*, int32_t) override { return -1; }
	// The loaded picture, or a placeholder when the designated picture does not exist.
	void Draw(ulmo::VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const override;
	// A picture record of kind 21 carrying the designated picture (none when missing).
	MemHandle BuildRuntimeObject() const override;

	void GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const override;

private:
	int16_t fNumber = 0;
	ulmo::VString fLibraryName;
	// Loaded on demand, never stored.
	mutable std::unique_ptr<VQzPictureProxy> fProxy;
};

// A new proxy on the picture a library picture designates (number and name as LibraryImageObject
// keeps them) in the host database; null without host database or picture.
std::unique_ptr<VQzPictureProxy> NewLibraryPictureProxy(int16_t inNumber, const ulmo::VString& inName);
