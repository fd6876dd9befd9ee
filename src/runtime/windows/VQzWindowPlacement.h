#pragma once

// Where a window goes on the screen: a horizontal and a vertical code (0 left or top,
// 1 centred, 2 right or bottom, 3 stretched, 8 keep; any other code is the default rule),
// the margins from the chosen edges and optional sizes.

#include <optional>

class VQzWindowPlacement {
public:
	static constexpr int kDefaultCode = 7;

	VQzWindowPlacement() = default;
	VQzWindowPlacement(int inHorizontal, int inVertical, float inHorizontalOffset, float inVerticalOffset)
	{
		Set(inHorizontal, inVertical, inHorizontalOffset, inVerticalOffset);
	}

	void Reset() { *this = VQzWindowPlacement(); }
	void Set(int inHorizontal, int inVertical, float inHorizontalOffset, float inVerticalOffset)
	{
		fHorizontal = inHorizontal;
		fVertical = inVertical;
		fHorizontalOffset = inHorizontalOffset;
		fVerticalOffset = inVerticalOffset;
	}
	int GetHorizontalCode() const { return fHorizontal; }
	int GetVerticalCode() const { return fVertical; }
	float GetHorizontalOffset() const { return fHorizontalOffset; }
	float GetVerticalOffset() const { return fVerticalOffset; }

	// A null pointer clears the value; the getters copy it out only when it is present.
	void SetWidth(const float* inWidth) { Store(fWidth, inWidth); }
	void SetHeight(const float* inHeight) { Store(fHeight, inHeight); }
	void SetMinWidth(const float* inWidth) { Store(fMinWidth, inWidth); }
	void SetMinHeight(const float* inHeight) { Store(fMinHeight, inHeight); }
	bool GetWidth(float& outWidth) const { return Load(fWidth, outWidth); }
	bool GetHeight(float& outHeight) const { return Load(fHeight, outHeight); }
	bool GetMinWidth(float& outWidth) const { return Load(fMinWidth, outWidth); }
	bool GetMinHeight(float& outHeight) const { return Load(fMinHeight, outHeight); }

private:
	static void Store(std::optional<float>& outValue, const float* inValue) { outValue = inValue ? std::optional<float>(*inValue) : std::nullopt; }
	static bool Load(const std::optional<float>& inValue, float& outValue)
	{
		if (inValue)
			outValue = *inValue;
		return inValue.has_value();
	}

	int fHorizontal = kDefaultCode;
	int fVertical = kDefaultCode;
	float fHorizontalOffset = 0;
	float fVerticalOffset = 0;
	std::optional<float> fWidth;
	std::optional<float> fHeight;
	std::optional<float> fMinWidth;
	std::optional<float> fMinHeight;
};
