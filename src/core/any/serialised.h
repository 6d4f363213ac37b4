// The pieces that the serialised forms of several kinds of value have in common.
#pragma once

#include <morvane/ufo.h>
#include <morvane/vmem.h>

#include <oaidl.h>

#include <string>
#include <string_view>

std::string GetBytes(vmem& stream, unsigned count);

// A block is a 32-bit length followed by that many bytes.
void PutBlock(vmem& stream, std::string_view bytes);
std::string GetBlock(vmem& stream);

// The type byte, the declared size, and the value's text without its trailing blanks as a block.
void PutClippedText(vmem& stream, const Ufo& value, unsigned declaredSize);

// A BSTR travels as a block of these bytes; GetBString answers a new one.
std::string_view BStringBytes(BSTR text);
BSTR GetBString(vmem& stream);

// A VARIANT travels as a block of its image.
std::string VariantImage(const VARIANT& variant);
void GetVariant(vmem& stream, VARIANT& variant);
