/*
 * Turns colour icon data held in a memory handle into three GDI bitmaps. VIconLayout::Of first
 * works out where the mask, icon bits, colour table and pixels start, and BuildBitmaps passes
 * those places to VPainter. The icon owns both its handle and its bitmaps; the bitmaps are a cache
 * that can be freed and built again from the handle. LoadLookIcon fills such a handle from a file.
 */
#include "oldtoolkit/graphics/VIcon.h"

#include "oldtoolkit/graphics/VPainter.h"

#include "platform/base/VProcess.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace oldulmo {

namespace {

// The fixed part of the data: the pixel map takes bytes 0 to 49, the mask's record starts at 50,
// the icon's at 64, and the mask's bits follow at 82.
constexpr int32_t kPixMapRecord = 50;
constexpr int32_t kMaskRecord = 50;
constexpr int32_t kIconRecord = 64;
constexpr int32_t kMaskBits = 82;

// Copies the two bytes because the offset may not be aligned for an int16_t. It checks no bounds:
// callers compare the data's size with the offset first.
int16_t Field(const uint8_t* inData, int32_t inOffset)
{
	int16_t value;
	std::memcpy(&value, inData + inOffset, 2);
	return value;
}

} // namespace

std::optional<VIconLayout> VIconLayout::Of(const uint8_t* inData, int32_t inSize)
{
	if (!inData || inSize < kMaskBits)
		return std::nullopt;
	VIconLayout layout;
	// Masking off the top bit keeps the row bytes from 0 to 32767, so the products below cannot be
	// negative once the heights are checked.
	layout.maskRowBytes = Field(inData, kMaskRecord + 4) & 0x7FFF;
	layout.maskHeight = Field(inData, kMaskRecord + 10) - Field(inData, kMaskRecord + 6);
	layout.iconRowBytes = Field(inData, kIconRecord + 4) & 0x7FFF;
	layout.iconHeight = Field(inData, kIconRecord + 10) - Field(inData, kIconRecord + 6);
	if (layout.maskHeight < 0 || layout.iconHeight < 0)
		return std::nullopt;
	// 64-bit sums: no row bytes or heights of 16 bits can overflow them.
	const int64_t mask = kMaskBits;
	// With 4 row bytes and a height of 32 for both bit maps, each takes 128 bytes: the icon bits
	// start at 82 + 128 = 210 and the table at 338.
	const int64_t icon = mask + int64_t(layout.maskRowBytes) * layout.maskHeight;
	const int64_t table = icon + int64_t(layout.iconRowBytes) * layout.iconHeight;
	if (table + 8 > inSize)
		return std::nullopt;
	// The table stores its last index, not its count: 15 means 16 entries, so a table at 338 puts
	// the pixels at 338 + 8 + 128 = 474. A stored -1 gives an empty table; anything lower is
	// refused.
	const int32_t entries = Field(inData, int32_t(table) + 6) + 1;
	const int64_t pixels = table + 8 + 8 * int64_t(entries);
	if (entries < 0 || pixels > inSize)
		return std::nullopt;
	layout.maskOffset = int32_t(mask);
	layout.iconOffset = int32_t(icon);
	layout.tableOffset = int32_t(table);
	layout.tableEntries = entries;
	layout.pixelsOffset = int32_t(pixels);
	return layout;
}

VIcon::VIcon(VHandle inData, int16_t inResourceID)
	: iconData(inData)
	, resourceID(inResourceID)
{
	SetSizeFromData();
}

// The data is duplicated because each icon disposes of its own handle. The bitmaps are not shared;
// the copy starts without them and builds its own.
VIcon::VIcon(const VIcon& inOther)
	: VShape()
	, iconData(gMemoryMgr.DuplicateHandle(inOther.iconData))
	, resourceID(inOther.resourceID)
{
	SetSize(inOther.width, inOther.height);
}

VIcon::~VIcon()
{
	FreeBitmaps();
	gMemoryMgr.DisposeHandle(iconData);
}

void VIcon::SetSizeFromData()
{
	// Data too short for a pixel map leaves the size as it was.
	if (gMemoryMgr.GetHandleSize(iconData) < kPixMapRecord)
		return;
	StHandleLocker locker(iconData);
	const auto* data = reinterpret_cast<const uint8_t*>(locker.GetData());
	SetPosition(0, 0);
	SetSize(Field(data, 12) - Field(data, 8), Field(data, 10) - Field(data, 6));
}

void VIcon::FreeBitmaps()
{
	for (HBITMAP* bitmap : { &iconBitmap, &maskBitmap, &colorBitmap }) {
		if (*bitmap)
			DeleteObject(*bitmap);
		*bitmap = nullptr;
	}
}

// Bitmaps that already exist are kept, so a call after a partial failure tries only the missing
// ones. The locker must outlive the bitmap calls, since they are given pointers into the handle.
bool VIcon::BuildBitmaps(const VPainter& inPainter)
{
	const int32_t size = gMemoryMgr.GetHandleSize(iconData);
	StHandleLocker locker(iconData);
	const auto* data = reinterpret_cast<const uint8_t*>(locker.GetData());
	const std::optional<VIconLayout> layout = VIconLayout::Of(data, size);
	if (!layout)
		return false;
	const auto bitMap = [&](int32_t inRecord, int32_t inBits) {
		return VPainter::MakeBitMapBitmap({ data + inBits, size - inBits, Field(data, inRecord + 4), Field(data, inRecord + 6), Field(data, inRecord + 8), Field(data, inRecord + 10), Field(data, inRecord + 12) });
	};
	if (!maskBitmap)
		maskBitmap = bitMap(kMaskRecord, layout->maskOffset);
	if (!iconBitmap)
		iconBitmap = bitMap(kIconRecord, layout->iconOffset);
	if (!colorBitmap) {
		VPainter::PixMap pixMap;
		pixMap.bits = data + layout->pixelsOffset;
		pixMap.available = size - layout->pixelsOffset;
		pixMap.rowBytes = Field(data, 4);
		pixMap.top = Field(data, 6);
		pixMap.left = Field(data, 8);
		pixMap.bottom = Field(data, 10);
		pixMap.right = Field(data, 12);
		pixMap.packType = Field(data, 16);
		pixMap.pixelType = Field(data, 30);
		pixMap.pixelSize = Field(data, 32);
		pixMap.componentCount = Field(data, 34);
		pixMap.componentSize = Field(data, 36);
		// The entries begin after the table's 8-byte header.
		pixMap.table = data + layout->tableOffset + 8;
		pixMap.tableEntries = layout->tableEntries;
		colorBitmap = inPainter.MakePixMapBitmap(pixMap);
	}
	return HasBitmaps();
}

std::unique_ptr<VIcon> LoadLookIcon(const std::string& inName)
{
	const char* share = std::getenv("QZ_SHARE_DIR");
	const std::filesystem::path path = std::filesystem::path(share && *share ? share : ulmo::GetSourceShareFolder()) / "Images" / "Looks" / (inName + ".cicn");
	std::ifstream file(path, std::ios::binary);
	const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	// The data's own checks decide what draws: an icon is at most a few kilobytes.
	if (bytes.empty() || bytes.size() > (1 << 16))
		return std::make_unique<VIcon>();
	return std::make_unique<VIcon>(gMemoryMgr.NewHandleFromBytes(bytes.data(), int32_t(bytes.size())));
}

} // namespace oldulmo
