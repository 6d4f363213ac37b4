#pragma once

#include <morvane/property.h>

// The target of SYSTEM{PROP:...}. What it stores is in systemSettings, where every layer can read it.
class SystemObject final : public oldproperty {
public:
    static SystemObject& Instance();

    bool SetProperty(int prop, const char* value) override;
    bool SetIndexProperty(int prop, int index, const char* value) override;
    bool GetProperty(int prop) const override;
    bool GetIndexProperty(int prop, int index) const override;
};
