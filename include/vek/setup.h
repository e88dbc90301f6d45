// The records of one setup and one import. The host owns a SetupBlock, as a memory handle, from CreateSetup to
// DestroySetup; it holds the settings, and during an import also that import's names and working words. ImportParams
// is the host's own and need live only for one ImportFile call.
#ifndef VEK_SETUP_H
#define VEK_SETUP_H

#include <vek/io.h>
#include <vek/memory.h>
#include <vek/status.h>

#define VEK_SETUP_MAGIC 0xFFEEDDCCu

// The sizes of texts include their NUL.
enum {
  VEK_NAME_SIZE = 144,
  VEK_MAX_COLORS = 256,
  VEK_COLOR_NAME_SIZE = 17,
  VEK_MAX_FONTS = 32,
  VEK_FONT_NAME_SIZE = 65,
  VEK_HOST_STRINGS = 3
};

// Where the extent of the picture comes from.
enum { VEK_BOX_FROM_COMMENT = 5066, VEK_BOX_COMPUTE_IF_MISSING = 5067, VEK_BOX_COMPUTE_ALWAYS = 5068 };

typedef struct FilterOptions {
  UloIOProc io_proc;     // serves the input; null: it is read by name or from a memory handle
  uint32_t option_byte;  // stored for the host, never read
  uint8_t reserved8[16];
  uint32_t send_postscript;  // 1: the writer also gets the input's own text
  uint8_t reserved28[4];
  uint16_t box_mode;
  uint16_t option_flag;   // stored for the host, never read
  uint16_t device_fonts;  // 1: text is set in the writer's fonts
  uint8_t reserved38[2];
  uint16_t selected_page_count;  // 0: all pages
  uint8_t reserved42[2];
  int16_t* selected_pages;  // counted from 1; a block of the C heap
  uint8_t reserved48[4];
} FilterOptions;

typedef struct ImportParams {
  uint32_t reserved0;
  MemoryHandle setup;
  intptr_t writer_open_word;                   // handed to the writer when it opens
  const char* host_strings[VEK_HOST_STRINGS];  // handed to the writer; each may be null
  HostStatus* status;
  intptr_t io_instance;  // what FilterOptions.io_proc gets with ULOIO_OPEN
} ImportParams;

struct TobzHandle;

typedef struct SetupBlock {
  uint32_t magic;
  uint8_t reserved4[4];
  char input_name[VEK_NAME_SIZE];
  char driver_name[13];
  uint8_t reserved165[3];
  int32_t color_count;
  int32_t colors_used;                // 0 when the colours come from the file
  uint8_t colors[VEK_MAX_COLORS][3];  // red, green, blue
  char color_names[VEK_MAX_COLORS][VEK_COLOR_NAME_SIZE];
  int32_t font_count;
  char postscript_fonts[VEK_MAX_FONTS][VEK_FONT_NAME_SIZE];
  char device_fonts[VEK_MAX_FONTS][VEK_FONT_NAME_SIZE];
  char second_name[VEK_NAME_SIZE];  // the two names of ImportFile that go to the writer
  char first_name[VEK_NAME_SIZE];
  uint8_t reserved9748[16];
  char host_strings[VEK_HOST_STRINGS][VEK_NAME_SIZE];
  int32_t error;
  int32_t progress;  // percent
  uint8_t reserved10204[4];
  int32_t open_status[2];  // reported to the host when the writer opens
  struct TobzHandle* writer;
  uint8_t reserved10220[4];
  int32_t settings_word;             // cleared with the settings and for each import, never read
  char mode_name[VEK_NAME_SIZE];     // the profile's section for the current mode
  char profile_path[VEK_NAME_SIZE];  // empty without a profile; its folder is the interpreter's search path
  char color_table_source[10];
  uint8_t reserved10526[138];
  HostStatus* status;
  int32_t import_word;  // cleared for each import, never read
  uint8_t reserved10672[16];
  intptr_t writer_open_word;
  uint8_t reserved10692[4];
  ImportParams* params;
  FilterOptions options;
  uint8_t reserved10752[4];
} SetupBlock;

VEK_OFFSET(FilterOptions, option_byte, 4);
VEK_OFFSET(FilterOptions, send_postscript, 24);
VEK_OFFSET(FilterOptions, box_mode, 32);
VEK_OFFSET(FilterOptions, option_flag, 34);
VEK_OFFSET(FilterOptions, device_fonts, 36);
VEK_OFFSET(FilterOptions, selected_page_count, 40);
VEK_OFFSET(FilterOptions, selected_pages, 44);
VEK_SIZE(FilterOptions, 52);

VEK_OFFSET(ImportParams, setup, 4);
VEK_OFFSET(ImportParams, writer_open_word, 8);
VEK_OFFSET(ImportParams, host_strings, 12);
VEK_OFFSET(ImportParams, status, 24);
VEK_OFFSET(ImportParams, io_instance, 28);

VEK_OFFSET(SetupBlock, input_name, 8);
VEK_OFFSET(SetupBlock, driver_name, 152);
VEK_OFFSET(SetupBlock, color_count, 168);
VEK_OFFSET(SetupBlock, colors_used, 172);
VEK_OFFSET(SetupBlock, colors, 176);
VEK_OFFSET(SetupBlock, color_names, 944);
VEK_OFFSET(SetupBlock, font_count, 5296);
VEK_OFFSET(SetupBlock, postscript_fonts, 5300);
VEK_OFFSET(SetupBlock, device_fonts, 7380);
VEK_OFFSET(SetupBlock, second_name, 9460);
VEK_OFFSET(SetupBlock, first_name, 9604);
VEK_OFFSET(SetupBlock, host_strings, 9764);
VEK_OFFSET(SetupBlock, error, 10196);
VEK_OFFSET(SetupBlock, progress, 10200);
VEK_OFFSET(SetupBlock, open_status, 10208);
VEK_OFFSET(SetupBlock, writer, 10216);
VEK_OFFSET(SetupBlock, settings_word, 10224);
VEK_OFFSET(SetupBlock, mode_name, 10228);
VEK_OFFSET(SetupBlock, profile_path, 10372);
VEK_OFFSET(SetupBlock, color_table_source, 10516);
VEK_OFFSET(SetupBlock, status, 10664);
VEK_OFFSET(SetupBlock, import_word, 10668);
VEK_OFFSET(SetupBlock, writer_open_word, 10688);
VEK_OFFSET(SetupBlock, params, 10696);
VEK_OFFSET(SetupBlock, options, 10700);
VEK_SIZE(SetupBlock, 10756);

#endif
