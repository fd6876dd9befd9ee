#pragma once

// A picture: shared, immutable picture data plus the drawing settings of this holder.
// Interim form with what value cells need (copy, share, compare, size, wrap bytes); the
// graphics library replaces it with decoding and drawing.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <vector>

namespace ulmo {

class VPictureData : public IRefCountable {
public:
	explicit VPictureData(std::vector<uBYTE> inBytes)
		: fBytes(std::move(inBytes))
	{}
	const std::vector<uBYTE>& GetBytes() const { return fBytes; }

private:
	std::vector<uBYTE> fBytes;
};

// The drawing matrix is a scale then a translation: (x, y) -> (x * fScaleX + fTranslateX,
// y * fScaleY + fTranslateY).
struct VPictureDrawingSettings {
	sLONG fMode = 0;
	Real fScaleX = 1.0;
	Real fScaleY = 1.0;
	Real fTranslateX = 0.0;
	Real fTranslateY = 0.0;
	bool operator==(const VPictureDrawingSettings&) const = default;
};

// How a composed picture places its second part against its first.
enum PictureComposition : sLONG {
	PC_NONE = -1,
	PC_HORIZONTAL = 0, // beside, to the right
	PC_VERTICAL = 1, // below
	PC_SUPERIMPOSED = 2 // over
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

	bool IsEmpty() const { return (!fData || fData->GetBytes().empty()) && fParts.empty(); }
	VSize GetDataSize() const { return fData ? fData->GetBytes().size() : 0; }
	const VPictureData* GetData() const { return fData.Get(); }
	bool HasSameData(const VPicture& inOther) const;
	const VPictureDrawingSettings& GetSettings() const { return fSettings; }
	void SetSettings(const VPictureDrawingSettings& inSettings) { fSettings = inSettings; }

	// Becomes a picture made of two others (each keeping its own data and settings), with
	// no data of its own and the identity matrix.
	void BuildComposed(PictureComposition inKind, const VPicture& inFirst, const VPicture& inSecond);
	PictureComposition GetComposition() const { return fComposition; }
	const std::vector<VPicture>& GetParts() const { return fParts; }

	const VString& GetKeywords() const { return fKeywords; }
	void SetKeywords(const VString& inKeywords) { fKeywords = inKeywords; }

private:
	VRefPtr<VPictureData> fData;
	VPictureDrawingSettings fSettings;
	PictureComposition fComposition = PC_NONE;
	std::vector<VPicture> fParts;
	VString fKeywords;
};

} // namespace ulmo
