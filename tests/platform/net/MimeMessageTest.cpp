#include "platform/net/MimeMessage.h"

#include <gtest/gtest.h>

using namespace ferrolin;

TEST(MimeMessage, Placeholder)
{
    SUCCEED();
}
