#pragma once

// A picture: shared, immutable picture data plus the drawing settings of this holder.
// Interim form with what value cells need (copy, share, compare, size, wrap bytes); the
// graphics library replaces it with decoding and drawing.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

#include <vector>

namespace ulmo {

class VPictureData : public IRefCountable {
public:
	explicit VPictureData(std::vector<uBYTE> inBytes) : fBytes(std::move(inBytes)) {}
	const std::vector<uBYTE>& GetBytes() const { return fBytes; }

private:
	std::vector<uBYTE> fBytes;
};

struct VPictureDrawingSettings {
	sLONG fMode = 0;
	Real fScaleX = 1.0;
	Real fScaleY = 1.0;
	bool operator==(const VPictureDrawingSettings&) const = default;
};

class VPicture {
public:
	VPicture() = default;
	VPicture(const VPicture& inSource) = default;
	VPicture& operator=(const VPicture& inSource) = default;

	// Shares the source's data and takes its settings.
	void FromVPicture_Retain(const VPicture& inSource) { *this = inSource; }
	// Wraps bytes as picture data; no bytes give an empty picture.
	void EncapsulateBlob(const void* inBytes, VSize inCount);

	bool IsEmpty() const { return !fData || fData->GetBytes().empty(); }
	VSize GetDataSize() const { return fData ? fData->GetBytes().size() : 0; }
	const VPictureData* GetData() const { return fData.Get(); }
	bool HasSameData(const VPicture& inOther) const;
	const VPictureDrawingSettings& GetSettings() const { return fSettings; }
	void SetSettings(const VPictureDrawingSettings& inSettings) { fSettings = inSettings; }

private:
	VRefPtr<VPictureData> fData;
	VPictureDrawingSettings fSettings;
};

}	// namespace ulmo
