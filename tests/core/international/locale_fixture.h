#pragma once

#include "support/values.h"

#include <morvane/international.h>

#include <gtest/gtest.h>

// Puts the international tables back after each test.
class LocaleFixture : public testing::Test {
protected:
    ~LocaleFixture() override { tables = saved; }

    static void Locale(std::string_view key, std::string_view value)
    {
        Push(value, key);
        Mor$Locale(0);
    }

    IntlTables& tables = *Mor$isfinfo();
    const IntlTables saved = tables;
};
