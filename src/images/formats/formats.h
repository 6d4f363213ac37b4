// Each of these adds the extensions of one family of formats to the list.
#pragma once

#include <morvane/image.h>

void BmpRegister(graphicfilterlist& list);
void GifRegister(graphicfilterlist& list);
void PcxRegister(graphicfilterlist& list);
void JpegRegister(graphicfilterlist& list);
void PngRegister(graphicfilterlist& list);
void IconRegister(graphicfilterlist& list);
void EmfRegister(graphicfilterlist& list);
void WmfRegister(graphicfilterlist& list);
