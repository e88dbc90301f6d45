// The writer device's pages and pictures. Only the first page is known to exist before it is painted on or shown, so
// the pictures of all others begin late, and are then given the clip and the font in force.
#pragma once

#include "filter/device_state.h"
#include "graphics/device.h"

// Works out whether the host wants the current page.
void psdv_pagesel();

// Begins the picture of the current page. Answers 1 when the writer has failed, which aborts the import.
int psdv_pagebegin();

// Has the current page, which is selected, begin its picture unless it has. Answers as psdv_pagebegin does. Every mark
// asks, so it is inline.
inline int need_picture() { return device_state.picture_open ? 0 : psdv_pagebegin(); }

// Ends the open picture, if there is one.
void end_picture();

// Completes the current page and goes on to the next. Answers as psdv_pagebegin does.
int show_page();

// Sets the clip, now and for later pictures.
void set_clip(const ClipRequest& clip);

// Hands the writer the PostScript text of a one-page input. Answers 1 when that cannot be read to its end.
int SendRawEPSData();
