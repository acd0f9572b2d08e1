// Tests of src/app/RequestDecoder.cpp: query strings, form bodies, cookies,
// Basic credentials. The program's sources are not in the library, so the
// file under test is compiled in here.
#include "app/RequestDecoder.cpp"

#include <gtest/gtest.h>

namespace {

std::vector<FormField> Decode(std::string_view text)
{
    std::vector<FormField> fields;
    EXPECT_EQ(DecodeUrlEncoded(text, fields), DecodeStatus::Ok);
    return fields;
}

TEST(RequestDecoderTest, PercentEscapesBecomeBytes)
{
    EXPECT_EQ(DecodeFormComponent("a%20b%2Bc%3d%26"), "a b+c=&");
    EXPECT_EQ(DecodeFormComponent("%e2%82%ac"), "\xe2\x82\xac");
    EXPECT_EQ(DecodeFormComponent("%00x"), std::string("\0x", 2));
}

TEST(RequestDecoderTest, PlusIsABlank)
{
    EXPECT_EQ(DecodeFormComponent("two+words"), "two words");
    EXPECT_EQ(DecodeFormComponent("+lead"), " lead");
}

TEST(RequestDecoderTest, BrokenEscapesStayAsTheyAre)
{
    EXPECT_EQ(DecodeFormComponent("100%"), "100%");
    EXPECT_EQ(DecodeFormComponent("%4"), "%4");
    EXPECT_EQ(DecodeFormComponent("%zz1"), "%zz1");
    EXPECT_EQ(DecodeFormComponent("50%+off"), "50% off");
}

TEST(RequestDecoderTest, FieldsKeepTheirOrderAndRepeats)
{
    std::vector<FormField> fields = Decode("b=1&a=x&b=2&b=3");
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].Name, "b");
    EXPECT_EQ(fields[0].Value, "1");
    EXPECT_EQ(fields[1].Name, "a");
    EXPECT_EQ(fields[2].Value, "2");
    EXPECT_EQ(fields[3].Value, "3");
}

TEST(RequestDecoderTest, EmptyValuesAreKept)
{
    std::vector<FormField> fields = Decode("a=&b&c=3");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].Name, "a");
    EXPECT_EQ(fields[0].Value, "");
    EXPECT_EQ(fields[1].Name, "b");
    EXPECT_EQ(fields[1].Value, "");
    EXPECT_EQ(fields[2].Value, "3");
}

TEST(RequestDecoderTest, EmptyPiecesAndNamelessPairsAreSkipped)
{
    std::vector<FormField> fields = Decode("&&a=1&&=orphan&");
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].Name, "a");
}

TEST(RequestDecoderTest, OnlyTheFirstEqualsSplits)
{
    std::vector<FormField> fields = Decode("q=a=b");
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].Value, "a=b");
}

TEST(RequestDecoderTest, TypedLinkPairsKeepTheirMarks)
{
    std::vector<FormField> fields = Decode("_htmlfile=next.vxl&n.i=3&s.s=two+words");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].Value, "next.vxl");
    EXPECT_EQ(fields[1].Name, "n.i");
    EXPECT_EQ(fields[2].Name, "s.s");
    EXPECT_EQ(fields[2].Value, "two words");
}

TEST(RequestDecoderTest, FieldCountAtTheLimitIsAccepted)
{
    std::string text;
    for (std::size_t i = 0; i < kMaxFormFields; ++i)
        text += "f=1&";
    std::vector<FormField> fields;
    EXPECT_EQ(DecodeUrlEncoded(text, fields), DecodeStatus::Ok);
    EXPECT_EQ(fields.size(), kMaxFormFields);
}

TEST(RequestDecoderTest, FieldCountPastTheLimitIsRefused)
{
    std::string text;
    for (std::size_t i = 0; i <= kMaxFormFields; ++i)
        text += "f=1&";
    std::vector<FormField> fields;
    EXPECT_EQ(DecodeUrlEncoded(text, fields), DecodeStatus::TooManyFields);
}

TEST(RequestDecoderTest, MultipartBoundaryFromContentType)
{
    EXPECT_EQ(GetMultipartBoundary("multipart/form-data; boundary=----abc123"), "----abc123");
    EXPECT_EQ(GetMultipartBoundary("Multipart/Form-Data; charset=utf-8; boundary=\"q r\""), "q r");
    EXPECT_EQ(GetMultipartBoundary("application/x-www-form-urlencoded"), "");
    EXPECT_EQ(GetMultipartBoundary("multipart/form-data"), "");
}

const char kTwoPartsAndAFile[] =
    "preamble to ignore\r\n"
    "--XyZ\r\n"
    "Content-Disposition: form-data; name=\"title\"\r\n"
    "\r\n"
    "Hello, world\r\n"
    "--XyZ\r\n"
    "Content-Disposition: form-data; name=\"empty\"\r\n"
    "\r\n"
    "\r\n"
    "--XyZ\r\n"
    "Content-Disposition: form-data; name=\"upload\"; filename=\"C:\\\\docs\\\\notes;v2.txt\"\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "line 1\r\nline 2\r\n--not the boundary\r\n"
    "--XyZ--\r\n"
    "epilogue";

TEST(RequestDecoderTest, MultipartWithTwoFieldsAndAFile)
{
    std::vector<FormField> fields;
    ASSERT_EQ(DecodeMultipart(kTwoPartsAndAFile, "XyZ", fields), DecodeStatus::Ok);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].Name, "title");
    EXPECT_EQ(fields[0].Value, "Hello, world");
    EXPECT_FALSE(fields[0].IsFile);
    EXPECT_EQ(fields[1].Name, "empty");
    EXPECT_EQ(fields[1].Value, "");
    EXPECT_EQ(fields[2].Name, "upload");
    EXPECT_TRUE(fields[2].IsFile);
    EXPECT_EQ(fields[2].FileName, "notes;v2.txt");
    EXPECT_EQ(fields[2].ContentType, "text/plain");
    EXPECT_EQ(fields[2].Value, "line 1\r\nline 2\r\n--not the boundary");
}

TEST(RequestDecoderTest, MultipartKeepsBinaryBytes)
{
    std::string body = std::string("--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x.bin\"\r\n\r\n") +
                       std::string("\0\x01\xff\r\n", 5) + "\r\n--b--";
    std::vector<FormField> fields;
    ASSERT_EQ(DecodeMultipart(body, "b", fields), DecodeStatus::Ok);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].Value, std::string("\0\x01\xff\r\n", 5));
}

TEST(RequestDecoderTest, MultipartFileFieldWithoutAFileChosen)
{
    std::string body = "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"\"\r\n"
                       "Content-Type: application/octet-stream\r\n\r\n\r\n--b--\r\n";
    std::vector<FormField> fields;
    ASSERT_EQ(DecodeMultipart(body, "b", fields), DecodeStatus::Ok);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_TRUE(fields[0].IsFile);
    EXPECT_EQ(fields[0].FileName, "");
    EXPECT_EQ(fields[0].Value, "");
}

TEST(RequestDecoderTest, MultipartWithoutClosingDelimiterIsMalformed)
{
    std::string body = "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nvalue";
    std::vector<FormField> fields;
    EXPECT_EQ(DecodeMultipart(body, "b", fields), DecodeStatus::Malformed);
}

TEST(RequestDecoderTest, MultipartPartWithoutNameIsMalformed)
{
    std::string body = "--b\r\nContent-Type: text/plain\r\n\r\nvalue\r\n--b--";
    std::vector<FormField> fields;
    EXPECT_EQ(DecodeMultipart(body, "b", fields), DecodeStatus::Malformed);
}

TEST(RequestDecoderTest, MultipartWithOtherBoundaryIsMalformed)
{
    std::vector<FormField> fields;
    EXPECT_EQ(DecodeMultipart(kTwoPartsAndAFile, "other", fields), DecodeStatus::Malformed);
    EXPECT_EQ(DecodeMultipart(kTwoPartsAndAFile, "", fields), DecodeStatus::Malformed);
}

TEST(RequestDecoderTest, MultipartPartHeadersPastTheLimitAreMalformed)
{
    std::string padding(kMaxPartHeaderBytes, 'x');
    std::string body = "--b\r\nContent-Disposition: form-data; name=\"a\"\r\nX-Pad: " + padding +
                       "\r\n\r\nvalue\r\n--b--";
    std::vector<FormField> fields;
    EXPECT_EQ(DecodeMultipart(body, "b", fields), DecodeStatus::Malformed);
}

TEST(RequestDecoderTest, MultipartPartCountPastTheLimitIsRefused)
{
    std::string body;
    for (std::size_t i = 0; i <= kMaxFormFields; ++i)
        body += "--b\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n1\r\n";
    body += "--b--";
    std::vector<FormField> fields;
    EXPECT_EQ(DecodeMultipart(body, "b", fields), DecodeStatus::TooManyFields);
}

TEST(RequestDecoderTest, CookieFoundAmongOthers)
{
    std::string value;
    ASSERT_TRUE(FindCookie("theme=dark; http_session_id=12345; lang=de", "http_session_id", value));
    EXPECT_EQ(value, "12345");
    ASSERT_TRUE(FindCookie("http_session_id=\"77\"", "http_session_id", value));
    EXPECT_EQ(value, "77");
    EXPECT_FALSE(FindCookie("x_http_session_id=1; other=2", "http_session_id", value));
    EXPECT_FALSE(FindCookie("", "http_session_id", value));
}

TEST(RequestDecoderTest, SessionNumbersAreUnsigned32Bit)
{
    unsigned value = 0;
    EXPECT_TRUE(ParseUnsigned32("4294967295", value));
    EXPECT_EQ(value, 4294967295u);
    EXPECT_FALSE(ParseUnsigned32("4294967296", value));
    EXPECT_FALSE(ParseUnsigned32("-1", value));
    EXPECT_FALSE(ParseUnsigned32("12a", value));
    EXPECT_FALSE(ParseUnsigned32("", value));
}

TEST(RequestDecoderTest, BasicCredentialsAreDecoded)
{
    std::string user, password;
    // "alice:open:sesame"
    ASSERT_TRUE(DecodeBasicAuthorization("Basic YWxpY2U6b3BlbjpzZXNhbWU=", user, password));
    EXPECT_EQ(user, "alice");
    EXPECT_EQ(password, "open:sesame");
    EXPECT_FALSE(DecodeBasicAuthorization("Bearer abc", user, password));
    EXPECT_FALSE(DecodeBasicAuthorization("Basic !!!", user, password));
    EXPECT_FALSE(DecodeBasicAuthorization("Basic YWxpY2U=", user, password));  // no colon
}

}  // namespace
