#include <gtest/gtest.h>
TEST(Tern, Placeholder) {}
