#pragma once

// The older toolkit's picture (oldulmo::VPicture): a shape whose bounds are where its data is
// drawn, by a display mode (1 natural, 2 centred, 3 tiled, 4 scaled to fit, 5 stretched, 6
// scaled to fit and centred), copied or, with transfer mode 8, transparent over white.

#include "oldtoolkit/graphics/VImageData.h"
#include "oldtoolkit/graphics/VShape.h"

#include <memory>

namespace oldulmo {

inline constexpr int16_t kTransparentTransfer = 8;

class VPicture : public VShape {
public:
	VPicture() = default;
	VPicture(std::unique_ptr<VImageData> inData, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, int16_t inDisplayMode)
		: VShape(inX, inY, inWidth, inHeight)
		, data(std::move(inData))
		, displayMode(inDisplayMode)
	{}

	std::unique_ptr<VImageData> data;
	int16_t displayMode = 1;
	int16_t transferMode = 0;
};

} // namespace oldulmo
