// The writer device's text. Each of these needs an open picture and a selected font.
#pragma once

#include "graphics/device.h"

// Sends the size, shape and direction of the selected font.
void psdv_textattr();

// Sends the selected font with its attributes and tables.
void send_font();

// Sends a string in as few pieces as put every character within a unit of where the interpreter's advance puts it.
void send_text(const TextRequest& request);
