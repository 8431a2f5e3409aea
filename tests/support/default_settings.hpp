// A test that starts and ends with the component settings at their defaults, since the core
// reads them as a global.
#pragma once

#include "core/model/elements.hpp"

#include <gtest/gtest.h>

class DefaultSettingsTest : public testing::Test {
protected:
    void SetUp() override { Settings = TComponentSettings{}; }
    void TearDown() override { Settings = TComponentSettings{}; }
};
