#include "core/Dictionary.h"
#include <gtest/gtest.h>
TEST(Dictionary, Placeholder) { EXPECT_TRUE(Dictionary().isNull()); }
