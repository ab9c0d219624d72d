#include "archive/core/ab_stream.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "util/utf16_text.h"

namespace {

// A stream whose writes fail without a reason of the system's.
class RefusingStream : public TMemoryStream {
public:
    int32_t Write(const void*, int32_t) override { return -1; }
};

TEST(WriteBufferTest, AFileThatCannotTakeTheBytesIsNamedWithTheSystemsReason) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no always-full device like /dev/full to write to";
#else
    TFileStream full(u"/dev/full", TFileOpenMode::Create);
    try {
        full.WriteBuffer("picture", 7);
        FAIL() << "the write succeeded";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, ENOSPC);
        EXPECT_EQ(utf16ToUtf8(e.Message()),
                  "Cannot write file \"/dev/full\". No space left on device");
    }
#endif
}

TEST(WriteBufferTest, AFailureWithoutAReasonIsAStreamWriteError) {
    RefusingStream stream;
    try {
        stream.WriteBuffer("picture", 7);
        FAIL() << "the write succeeded";
    } catch (const EWriteError& e) {
        EXPECT_EQ(utf16ToUtf8(e.Message()), "Stream write error");
    }
}

}  // namespace
