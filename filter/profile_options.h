// Filling a setup from its profile. The filter's section names the current mode, and the mode's section holds the
// settings:
//
//   [UL_VEK]
//   ~Mode=Report
//   Report=UL_VEK.2
//   [Report]
//   Driver=UL_VEK.2
//   BoundingBox=Auto
//   Color[000]=(10,44,20), "Olive"
//   Font[001]="Times-Roman", "Roman:Times Roman"
#pragma once

#include <vek/setup.h>

#include <string>

#include "runtime/export.h"

// The mode that the filter's section of the profile names; empty when it names none.
std::string current_mode_name(const SetupBlock& setup);

// Reads the settings of the setup's mode. Answers false when the mode has no driver.
bool xLoadProfile(SetupBlock& setup, bool fonts, bool colors);

// Read the colour table and the font map, each up to its first gap.
void xLoadColors(SetupBlock& setup);
void xLoadFontMap(SetupBlock& setup);

// Reads the box mode and the two switches; what the mode does not set gets its default.
void SetOptions(SetupBlock& setup);

// The settings of a setup that has no profile.
void xUseDefaultSettings(SetupBlock& setup);

// Switches to the mode whose driver has this number and answers 0. Without one it only stores the driver's name, and
// answers 1.
VEK_EXPORT int SetDriverMode(int32_t number, SetupBlock* setup);
