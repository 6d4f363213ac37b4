// Windows functions that not every supported version has. Each pointer is null where the function is missing.
#pragma once

#include <windows.h>

// The address of a function in a module that may be null, as a pointer of the right type.
template <typename Function>
void BindFunction(Function*& pointer, HMODULE module, const char* name)
{
    pointer = module ? reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

struct BlendFunctions {
    decltype(&::AlphaBlend) AlphaBlend;
    decltype(&::TransparentBlt) TransparentBlt;
    decltype(&::GradientFill) GradientFill;
};

const BlendFunctions& MsImg();
bool MsImgLoaded();

struct TouchFunctions {
    decltype(&::CloseGestureInfoHandle) CloseGestureInfoHandle;
    decltype(&::GetGestureInfo) GetGestureInfo;
    decltype(&::GetGestureConfig) GetGestureConfig;
    decltype(&::SetGestureConfig) SetGestureConfig;
    decltype(&::PhysicalToLogicalPoint) PhysicalToLogicalPoint;

    decltype(&::GetPointerInfo) GetPointerInfo;
    decltype(&::GetPointerPenInfo) GetPointerPenInfo;
    decltype(&::GetPointerTouchInfo) GetPointerTouchInfo;
    decltype(&::GetPointerFrameInfo) GetPointerFrameInfo;
    decltype(&::GetPointerInfoHistory) GetPointerInfoHistory;
    decltype(&::GetPointerType) GetPointerType;
    decltype(&::IsMouseInPointerEnabled) IsMousePointerEnabled;
    decltype(&::EnableMouseInPointer) EnableMouseInPointer;
    decltype(&::RegisterPointerInputTarget) RegisterPointerInputTarget;
};

// Gestures are bound from Windows 7 on, pointers from Windows 8 on.
TouchFunctions& Touch();
