// The writer device's images: bitmaps, sent in bands as their rows arrive, and masks that become a fill pattern.
//
// An image's data procedure is the document's own code, and may fail, show the page or begin another image. Nothing
// here relies on begin, rows and end coming in order.
#pragma once

#include "graphics/device.h"

// Answers 1 for an image that the writer cannot take, which the interpreter then draws as polygons.
int begin_image(const ImageRequest& request);

// Answers 1 for a row whose image is no longer the current one.
int add_image_row(const ImageRowRequest& request);

void end_image();

// Ends an image that is cut short, with the rows that it has.
void drop_image();

// Sends the rows that have been collected as one band.
void psdv_imgflush();

// Goes back to solid fills.
void reset_fill();
