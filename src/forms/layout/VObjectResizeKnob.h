#pragma once

// The knobs of a selected layout object: eight small pictures on the corners and edge middles
// of its rectangle, drawn, and hit by a point, by position code (1 top-left, 2 top-right,
// 4 bottom-left, 8 bottom-right, 16 top middle, 32 bottom middle, 64 left middle, 128 right
// middle). The resize set shows one picture everywhere; an object being built shows the
// building set, a picture per position. Pictures come from the program's resources, tinted
// with the look's colour 55. Coordinates are the layout's 16-bit ones, points (h, v).

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "resources/MacGeometry.h"

#include <array>
#include <cstdint>

namespace ulmo {
class VGraphicContext;
class VImage;
}

class VObjectResizeKnob_Base {
public:
	virtual ~VObjectResizeKnob_Base() = default;

	virtual ulmo::VImage* GetKnobPicture(uint32_t inCode) const = 0;
	virtual int16_t GetKnobWidth(uint32_t inCode) const = 0;
	virtual int16_t GetKnobHeight(uint32_t inCode) const = 0;
	virtual int16_t GetMaxKnobWidth() const = 0;
	virtual int16_t GetMaxKnobHeight() const = 0;
	virtual bool LoadPictures() = 0;

	bool IsLoaded() const { return fLoaded; }
	void ReloadPictures() { fLoaded = LoadPictures(); }

	// The knobs of the rectangle; mask 0 draws every knob, else those whose code is in it.
	void DrawKnobs(ulmo::VGraphicContext& inContext, const MacRect& inRect, uint32_t inMask) const;
	// Nothing unless loaded: the knob's picture in the square of its width around the point.
	void DrawKnob(ulmo::VGraphicContext& inContext, int16_t inH, int16_t inV, uint32_t inCode) const;
	// 1 to 8 for the knob the point is in (1, 2, 3, 4 the corners top-left, top-right,
	// bottom-left, bottom-right; 5, 6 left and right middles; 7, 8 top and bottom middles);
	// 0 for none.
	int32_t HitTestKnobs(const MacRect& inRect, int16_t inH, int16_t inV) const;
	// The knob of the code around the handle point holds the tested point (its bottom and
	// right edges excluded).
	bool IsPointInKnob(int16_t inKnobH, int16_t inKnobV, int16_t inH, int16_t inV, uint32_t inCode) const;
	// The picture at the resources' relative path, tinted; false (and none) when it is empty.
	static bool LoadKnobPicture(const ulmo::VString& inPath, ulmo::VRefPtr<ulmo::VImage>& outPicture);

protected:
	bool fLoaded = false;
};

// One picture for every position.
class VObjectResizeKnob : public VObjectResizeKnob_Base {
public:
	explicit VObjectResizeKnob(const ulmo::VString& inPicturePath);
	~VObjectResizeKnob() override;

	ulmo::VImage* GetKnobPicture(uint32_t inCode) const override;
	int16_t GetKnobWidth(uint32_t) const override { return fWidth; }
	int16_t GetKnobHeight(uint32_t) const override { return fHeight; }
	int16_t GetMaxKnobWidth() const override { return fWidth; }
	int16_t GetMaxKnobHeight() const override { return fHeight; }
	bool LoadPictures() override;

private:
	ulmo::VString fPath;
	ulmo::VRefPtr<ulmo::VImage> fPicture;
	int16_t fWidth = 0;
	int16_t fHeight = 0;
};

// A picture per position, from a folder: "TopLeft.png", "TopRight.png", "BtmLeft.png",
// "BtmRight.png", "Top.png", "Btm.png", "Left.png", "Right.png".
class VObjectBuildingKnob : public VObjectResizeKnob_Base {
public:
	explicit VObjectBuildingKnob(const ulmo::VString& inFolderPath);
	~VObjectBuildingKnob() override;

	// 0 to 7 for the position codes 1 to 128; -1 for any other value.
	static int32_t GetPositionIndex(uint32_t inCode);

	ulmo::VImage* GetKnobPicture(uint32_t inCode) const override;
	int16_t GetKnobWidth(uint32_t inCode) const override;
	int16_t GetKnobHeight(uint32_t inCode) const override;
	int16_t GetMaxKnobWidth() const override { return fMaxWidth; }
	int16_t GetMaxKnobHeight() const override { return fMaxHeight; }
	// True only when all eight load.
	bool LoadPictures() override;

private:
	ulmo::VString fFolder;
	std::array<ulmo::VRefPtr<ulmo::VImage>, 8> fPictures;
	std::array<int16_t, 8> fWidths{};
	std::array<int16_t, 8> fHeights{};
	int16_t fMaxWidth = 0;
	int16_t fMaxHeight = 0;
};

// The two shared sets, made on first use: the resize set on
// "Images/FormEditor/Handles/Bullet.png", the building set on "Images/FormEditor/Handles/".
VObjectResizeKnob_Base& GetResizeKnobs();
VObjectResizeKnob_Base& GetBuildingKnobs();
// Both sets destroyed with their pictures (made again on the next use).
void ReleaseSelectionKnobs();
bool AreSelectionKnobsMade();
