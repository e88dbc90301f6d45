// The clip: a stack of levels in the graphics state, whose intersection is the region. Nothing is clipped here; the
// levels go to the device where it can take them, and the painting code cuts its own output where it cannot.
#pragma once

#include "graphics/gstate.h"

// Gives a graphics state the initial clip, without telling the device.
void reset_clip(GState& state);

// `initclip`.
int psclpini();

// `clippath`. Of several levels it gives the smallest, which is exact when that lies inside the others.
void psclippath();

// `clip` and `eoclip`.
int psclip(FillRule rule);

// Sends the current clip to the device, as far as the device can take it.
int pssetclip();

// The least clip mode that a device needs for the current clip.
DevClipMode pscliptype();

// Whether the interpreter has to clip by itself.
inline bool clip_is_emulated() { return pscliptype() > gxc->clip_mode; }

// A box that holds all of the clip; none when nothing is clipped. It may be empty.
std::optional<IntBox> clip_bounds();

// Whether a path is a rectangle along the axes; if so, `box` receives it.
VEK_EXPORT int psrectpath(const Path* path, IntBox* box);
