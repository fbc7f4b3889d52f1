/*
 * Calls the static functions of TMultipartParser on byte strings: first single header values, then
 * whole bodies. The main body has a preamble, two parts and an epilogue, so text outside the
 * markers must be skipped and binary content kept intact. Two bodies without parts check that the
 * reasons are told apart.
 */
#include "platform/net/MultipartParser.h"

#include <gtest/gtest.h>

using namespace ferrolin;

TEST(MultipartParser, HeaderParameters)
{
    const QByteArray value = "form-data; name=\"field \\\"one\\\"\"; filename=report.csv; empty=\"\"";
    // The "-" stands for an absent parameter, so the present but empty one below compares as empty
    // and not as missing.
    EXPECT_EQ(TMultipartParser::HeaderParameter(value, "name").value_or("-"), QByteArray("field \"one\""));
    // Parameter names match in either case, and the value may come without quotes.
    EXPECT_EQ(TMultipartParser::HeaderParameter(value, "FILENAME").value_or("-"), QByteArray("report.csv"));
    EXPECT_EQ(TMultipartParser::HeaderParameter(value, "empty").value_or("-"), QByteArray());
    EXPECT_FALSE(TMultipartParser::HeaderParameter(value, "missing"));
    // A semicolon inside quotes belongs to the value and does not end it.
    EXPECT_EQ(
        TMultipartParser::HeaderParameter("multipart/form-data; boundary=\"a;b\"", "boundary").value_or("-"),
        QByteArray("a;b"));
    EXPECT_EQ(TMultipartParser::MediaType(" Multipart/Form-Data ; boundary=x"),
              QByteArray("multipart/form-data"));
}

TEST(MultipartParser, PartsPreambleAndMalformedBodies)
{
    // The second content holds a zero byte, so its length of 14 is given: 12 bytes of data and the
    // line break before the marker.
    const QByteArray body = QByteArray("preamble line\r\n"
                                       "--XyZ\r\n"
                                       "Content-Disposition: form-data; name=\"a\"\r\n"
                                       "\r\n"
                                       "1\r\n"
                                       "--XyZ\r\n"
                                       "Content-Disposition: form-data; name=\"upload\";\r\n"
                                       "  filename=\"data.bin\"\r\n"
                                       "Content-Type: application/octet-stream\r\n"
                                       "\r\n") +
                            QByteArray("line\r\n\x00\xff end\r\n", 14) +
                            "--XyZ--\r\n"
                            "epilogue";
    std::vector<TMultipartPart> parts;
    ASSERT_EQ(TMultipartParser::Parse(body, "XyZ", parts), TMultipartParser::TResult::Parts);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].Parameter("name"), QByteArray("a"));
    EXPECT_EQ(parts[0].Content, QByteArray("1"));
    // The file name stands on a folded line, which must be joined to its header.
    EXPECT_EQ(parts[1].Parameter("filename"), QByteArray("data.bin"));
    // The inner line break stays; only the last one, part of the marker, is dropped, which leaves
    // 12 of the 14 bytes.
    EXPECT_EQ(parts[1].Content, QByteArray("line\r\n\x00\xff end", 12));

    EXPECT_EQ(TMultipartParser::Parse("no markers here", "XyZ", parts),
              TMultipartParser::TResult::NoBoundary);
    // A closing marker with no part before it is a result of its own, distinct from a body without
    // markers.
    EXPECT_EQ(TMultipartParser::Parse("--XyZ--\r\n", "XyZ", parts), TMultipartParser::TResult::ClosedFirst);
}
