/*
 * Turns recorded ulmo::VDrawCall entries into Cairo and Pango calls inside a benchmark loop.
 * ReplayEachIteration keeps one CairoReplay and one ARGB32 page for the whole run, so fonts and
 * images made in the first pass are reused by later ones. Play sets clip, matrix and color anew
 * for each call before matching its operation by name, and a name that matches no branch draws
 * nothing.
 */
#pragma once

// The plain program the painter benchmarks compare with: each recorded draw call of a
// recording graphic context played straight to Cairo and Pango.

#include "platform/paint/VGraphicContext.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CairoReplay {
public:
	CairoReplay()
	{
		fFontOptions = cairo_font_options_create();
		// Without hinting, glyph shapes and advances are not snapped to the pixel grid, so text
		// scales evenly with the transform.
		cairo_font_options_set_hint_style(fFontOptions, CAIRO_HINT_STYLE_NONE);
		cairo_font_options_set_hint_metrics(fFontOptions, CAIRO_HINT_METRICS_OFF);
		cairo_font_options_set_antialias(fFontOptions, CAIRO_ANTIALIAS_GRAY);
	}
	~CairoReplay()
	{
		for (auto& [size, font] : fFonts)
			pango_font_description_free(font);
		for (auto& [size, image] : fImages)
			cairo_surface_destroy(image);
		cairo_font_options_destroy(fFontOptions);
	}
	void Play(cairo_t* inCairo, const std::vector<ulmo::VDrawCall>& inCalls)
	{
		PangoContext* pango = pango_cairo_create_context(inCairo);
		pango_cairo_context_set_resolution(pango, 72);
		pango_cairo_context_set_font_options(pango, fFontOptions);
		PangoLayout* layout = pango_layout_new(pango);
		for (const ulmo::VDrawCall& call : inCalls) {
			const std::vector<double>& a = call.fArguments;
			// Clip leaves the identity matrix behind, so it has to run before the call's own
			// transform is set.
			Clip(inCairo, call);
			cairo_matrix_t matrix;
			cairo_matrix_init(&matrix, call.fTransform.fXX, call.fTransform.fYX, call.fTransform.fXY, call.fTransform.fYY, call.fTransform.fX0, call.fTransform.fY0);
			cairo_set_matrix(inCairo, &matrix);
			cairo_set_source_rgba(inCairo, call.fColor.fRed / 255.0, call.fColor.fGreen / 255.0, call.fColor.fBlue / 255.0, call.fColor.fAlpha / 255.0);
			// A point left by an earlier call, such as DrawText's move, would otherwise join the
			// next polygon, whose first line_to relies on an empty path to act as a move.
			cairo_new_path(inCairo);
			const std::string& op = call.fOperation;
			if (op == "FillRect" || op == "EraseRect") {
				cairo_rectangle(inCairo, a[0], a[1], a[2] - a[0], a[3] - a[1]);
				// SOURCE replaces the pixels, alpha included, where OVER would blend a translucent
				// color; OVER is put back because nothing else resets the operator.
				if (op == "EraseRect")
					cairo_set_operator(inCairo, CAIRO_OPERATOR_SOURCE);
				cairo_fill(inCairo);
				cairo_set_operator(inCairo, CAIRO_OPERATOR_OVER);
			} else if (op == "FrameRect") {
				// The path moves in by half the pen so that the ink stays inside: a 0 to 10 side
				// with pen 2 is stroked from 1 to 9.
				const double inset = std::max(a[4], 1.0) / 2;
				cairo_rectangle(inCairo, a[0] + inset, a[1] + inset, std::max(a[2] - a[0] - 2 * inset, 0.0), std::max(a[3] - a[1] - 2 * inset, 0.0));
				Stroke(inCairo, a[4]);
			} else if (op == "FillOval" || op == "FrameOval") {
				const double inset = op == "FrameOval" ? std::max(a[4], 1.0) / 2 : 0;
				// A unit circle is stretched to the radii: 0, 0, 20, 10 gives center 10, 5 and
				// radii 10 and 5. The restore keeps the path but drops the scale, so the pen is
				// not stretched.
				cairo_save(inCairo);
				cairo_translate(inCairo, (a[0] + a[2]) / 2, (a[1] + a[3]) / 2);
				cairo_scale(inCairo, (a[2] - a[0]) / 2 - inset, (a[3] - a[1]) / 2 - inset);
				cairo_arc(inCairo, 0, 0, 1, 0, 2 * M_PI);
				cairo_restore(inCairo);
				if (op == "FillOval")
					cairo_fill(inCairo);
				else
					Stroke(inCairo, a[4]);
			} else if (op == "DrawLine") {
				cairo_move_to(inCairo, a[0], a[1]);
				cairo_line_to(inCairo, a[2], a[3]);
				Stroke(inCairo, a[4]);
			} else if (op == "FillPolygon" || op == "FramePolygon" || op == "FrameClosedPolygon") {
				for (size_t index = 0; index + 1 < a.size(); index += 2)
					cairo_line_to(inCairo, a[index], a[index + 1]);
				if (op == "FillPolygon") {
					cairo_close_path(inCairo);
					cairo_fill(inCairo);
				} else {
					if (op == "FrameClosedPolygon")
						cairo_close_path(inCairo);
					Stroke(inCairo, 1);
				}
			} else if (op == "DrawText") {
				// The layout must drop what it measured under the previous call's matrix.
				pango_cairo_update_context(inCairo, pango);
				pango_layout_context_changed(layout);
				pango_layout_set_font_description(layout, Font(a[2]));
				pango_layout_set_text(layout, call.fText.data(), int(call.fText.size()));
				// Pango places a layout by its top, while a[1] is the baseline: a baseline 12
				// units down and a[1] of 100 put the top at 88.
				cairo_move_to(inCairo, a[0], a[1] - double(pango_layout_get_baseline(layout)) / PANGO_SCALE);
				pango_cairo_show_layout(inCairo, layout);
			} else if (op == "DrawImage") {
				cairo_surface_t* image = Image(int(a[4]), int(a[5]));
				cairo_save(inCairo);
				cairo_translate(inCairo, a[0], a[1]);
				cairo_scale(inCairo, (a[2] - a[0]) / a[4], (a[3] - a[1]) / a[5]);
				cairo_set_source_surface(inCairo, image, 0, 0);
				// PAD repeats the edge pixels, so a scaled image does not fade into transparency
				// at its borders.
				cairo_pattern_set_extend(cairo_get_source(inCairo), CAIRO_EXTEND_PAD);
				cairo_rectangle(inCairo, 0, 0, a[4], a[5]);
				cairo_fill(inCairo);
				cairo_restore(inCairo);
			}
		}
		g_object_unref(layout);
		g_object_unref(pango);
	}

private:
	static void Stroke(cairo_t* inCairo, double inWidth)
	{
		double width = inWidth;
		// A width of 0 or less means one device pixel: under a scale of 2 the width becomes 0.5
		// user units.
		if (width <= 0) {
			double dx = 1, dy = 0;
			cairo_device_to_user_distance(inCairo, &dx, &dy);
			width = std::hypot(dx, dy);
		}
		cairo_set_line_width(inCairo, width);
		cairo_stroke(inCairo);
	}
	static void Clip(cairo_t* inCairo, const ulmo::VDrawCall& inCall)
	{
		// Cairo can only narrow a clip, so the previous one is lifted first. The rectangles are in
		// page coordinates and add up; a clipped call with none draws nothing.
		cairo_reset_clip(inCairo);
		if (!inCall.fClipped)
			return;
		cairo_identity_matrix(inCairo);
		cairo_new_path(inCairo);
		for (const ulmo::VRect& rect : inCall.fClip)
			cairo_rectangle(inCairo, rect.fLeft, rect.fTop, rect.GetWidth(), rect.GetHeight());
		cairo_clip(inCairo);
	}
	PangoFontDescription* Font(double inSize)
	{
		PangoFontDescription*& font = fFonts[inSize];
		if (font == nullptr) {
			font = pango_font_description_from_string("DejaVu Sans");
			// The absolute size is in user units, so the context's resolution does not affect it.
			pango_font_description_set_absolute_size(font, inSize * PANGO_SCALE);
		}
		return font;
	}
	cairo_surface_t* Image(int inWidth, int inHeight)
	{
		cairo_surface_t*& image = fImages[{ inWidth, inHeight }];
		// The image is never painted, so it stays transparent: only its size matters to the
		// replay.
		if (image == nullptr)
			image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(inWidth, 1), std::max(inHeight, 1));
		return image;
	}

	cairo_font_options_t* fFontOptions;
	std::map<double, PangoFontDescription*> fFonts;
	std::map<std::pair<int, int>, cairo_surface_t*> fImages;
};

// The calls played into a page of that size once an iteration of a benchmark's state, the
// number of calls its counter "calls".
template <class State>
void ReplayEachIteration(State& ioState, const std::vector<ulmo::VDrawCall>& inCalls, int inWidth, int inHeight)
{
	CairoReplay replay;
	cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, inWidth, inHeight);
	for (auto _ : ioState) {
		// A new context starts from default state, but the page keeps the pixels of earlier
		// passes.
		cairo_t* cr = cairo_create(page);
		replay.Play(cr, inCalls);
		cairo_destroy(cr);
	}
	ioState.counters["calls"] = double(inCalls.size());
	cairo_surface_destroy(page);
}
