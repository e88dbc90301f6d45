/*
 * Holds the words a host can read; xCreateSetup sets hInst and changes the identifier in place.
 */
#include "filter/module_data.h"

namespace {

// A writable array, because strupr overwrites it through szUL_Filter.
char identifier[] = "ul_vek";

}  // namespace

void* hInst = nullptr;
void* hDLLModule = nullptr;
char* szUL_Filter = identifier;
uint16_t UL_FilterVersion = 1;
uint32_t FileType = 2;
uint32_t nTitle = 5133;
void* lpCommon = nullptr;
void* hAppAnchorBlock = nullptr;
void* lpDlgInterp = nullptr;
