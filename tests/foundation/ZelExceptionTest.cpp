/*
 * Checks that EZelError gives its message as UTF-8 bytes through what() and as a QString through
 * message().
 */
#include "foundation/ZelException.h"

#include <gtest/gtest.h>

using namespace ferrolin;

TEST(ZelException, CarriesTheUsersMessage)
{
    try {
        throw EZelError(QStringLiteral("Datei \u00e4 fehlt"));
    } catch (const std::exception &e) {
        // U+00E4 becomes the two bytes C3 A4.
        EXPECT_STREQ(e.what(), "Datei \xc3\xa4 fehlt");
        EXPECT_EQ(static_cast<const EZelError &>(e).message(), QStringLiteral("Datei \u00e4 fehlt"));
    }
}
